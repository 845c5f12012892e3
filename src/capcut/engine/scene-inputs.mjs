// Speech ownership shared by the page and the preparation engine: the speech
// tokens every comparison uses, the speech units and recording sections cut
// from a Blueprint, and the user's choices of recordings and pictures.
// Pure module: no platform APIs, nothing runs at import.

const CONTRACTIONS = {
  "that's": ['that', 'is'], "it's": ['it', 'is'], "there's": ['there', 'is'],
  "can't": ['can', 'not'], cannot: ['can', 'not'], "couldn't": ['could', 'not'],
  "won't": ['will', 'not'], "wouldn't": ['would', 'not'], "shouldn't": ['should', 'not'],
  "don't": ['do', 'not'], "doesn't": ['does', 'not'], "didn't": ['did', 'not'],
  "isn't": ['is', 'not'], "aren't": ['are', 'not'], "wasn't": ['was', 'not'],
  "weren't": ['were', 'not'], "haven't": ['have', 'not'], "hasn't": ['has', 'not'],
  "hadn't": ['had', 'not'], "mustn't": ['must', 'not'], "needn't": ['need', 'not'],
  "shan't": ['shall', 'not'], "i'm": ['i', 'am'], "you're": ['you', 'are'],
  "we're": ['we', 'are'], "they're": ['they', 'are'], "i've": ['i', 'have'],
  "you've": ['you', 'have'], "we've": ['we', 'have'], "they've": ['they', 'have'],
  "i'll": ['i', 'will'], "you'll": ['you', 'will'], "we'll": ['we', 'will'],
  "they'll": ['they', 'will'],
};

// Two-word spellings of the contractions; a scene cut never separates them.
const CONTRACTED_PHRASES = new Set(Object.values(CONTRACTIONS).map((pair) => pair.join(' ')));

const RAW_TOKEN = /[\p{L}\p{N}]+(?:'[\p{L}\p{N}]+)*/gu;
const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

/** Reads a number the way every engine input is read: numbers as they are,
 * decimal text as its value (blank text as 0), null and false as 0, true as
 * 1; anything else is NaN so that every comparison with it fails. */
export function num(value) {
  if (typeof value === 'number') return value;
  if (value === null || value === false) return 0;
  if (value === true) return 1;
  if (typeof value === 'string') {
    const text = value.trim();
    if (text === '') return 0;
    return DECIMAL.test(text) ? Number(text) : NaN;
  }
  return NaN;
}

/** The lower-case word tokens of a text, before contractions are expanded. */
export function rawTokens(text) {
  const normal = String(text ?? '').normalize('NFKC').toLowerCase().replace(/\u2019/g, "'");
  return normal.match(RAW_TOKEN) ?? [];
}

export function speechTokens(text) {
  const out = [];
  for (const raw of rawTokens(text)) {
    const pair = CONTRACTIONS[raw];
    if (pair) out.push(pair[0], pair[1]);
    else out.push(raw);
  }
  return out;
}

export const isBlank = (value) => typeof value !== 'string' || value.trim() === '';
const words = (text) => String(text ?? '').trim().split(/\s+/u).filter(Boolean);
const present = (value) => value !== undefined && value !== null;
export const asList = (value) => (Array.isArray(value) ? value : []);
export const asObject = (value) => (value && typeof value === 'object' && !Array.isArray(value) ? value : {});

/** The narration passages of a Blueprint: the non-blank audio timeline, or
 * one passage per spoken scene when the timeline has none. */
export function blueprintPassages(blueprint) {
  const timeline = asList(blueprint?.audio_timeline).filter((entry) => entry && !isBlank(entry.text));
  let passages = timeline;
  if (passages.length === 0) {
    passages = asList(blueprint?.scenes)
      .filter((scene) => scene && !isBlank(scene.spoken_text))
      .map((scene) => ({
        segment_id: `scene-${scene.scene_number}`,
        speaker_id: scene.speaker_id || 'narrator',
        text: scene.spoken_text,
        start_seconds: scene.start_seconds,
        end_seconds: scene.end_seconds,
        scene_number: scene.scene_number,
      }));
  }
  return passages.map((passage, index) => ({ passage, id: passageId(passage, index) }));
}

function passageId(passage, index) {
  if (present(passage.segment_id) && passage.segment_id !== '') return String(passage.segment_id);
  if (present(passage.audio_segment_id) && passage.audio_segment_id !== '') return String(passage.audio_segment_id);
  return `speech-${index}`;
}

const speakerOf = (passage) => (present(passage.speaker_id) && passage.speaker_id !== '' ? String(passage.speaker_id) : 'narrator');

export const roundHalfUp = (x) => Math.floor(x + 0.5);

function lastRaw(word) {
  const raws = rawTokens(word);
  return raws.length ? raws[raws.length - 1] : '';
}
function firstRaw(word) {
  const raws = rawTokens(word);
  return raws.length ? raws[0] : '';
}

export function sceneSpeechUnits(blueprint, state) {
  const plan = asObject(state);
  const config = asObject(plan.audio_config);
  if (config.mode === 'none') return [];
  const scenes = asList(blueprint?.scenes).filter((scene) => scene && typeof scene === 'object');
  const units = [];
  for (const { passage, id } of blueprintPassages(blueprint)) {
    const passageWords = words(passage.text);
    let start = num(passage.start_seconds);
    if (!Number.isFinite(start)) start = 0;
    let end = num(passage.end_seconds);
    if (!Number.isFinite(end) || end === 0) end = start + 1;

    let linked;
    if (present(passage.scene_number) && passage.scene_number !== '') {
      const number = num(passage.scene_number);
      linked = scenes.filter((scene) => num(scene.scene_number) === number);
    } else {
      linked = scenes.filter((scene) => {
        const ids = asList(scene.audio_segment_ids);
        if (ids.length > 0) return ids.some((x) => String(x) === id);
        return num(scene.start_seconds) < end && num(scene.end_seconds) > start;
      });
    }
    if (linked.length === 0) {
      throw new Error('A speech passage has no linked visual scene. Review the guide before preparation.');
    }
    const weights = linked.map((scene) => {
      const overlap = Math.min(end, num(scene.end_seconds)) - Math.max(start, num(scene.start_seconds));
      return overlap > 0.001 ? overlap : 0.001;
    });
    const total = weights.reduce((a, b) => a + b, 0);
    let running = 0;
    let pieceStart = 0;
    let tokenCount = 0;
    linked.forEach((scene, k) => {
      running += weights[k];
      let pieceEnd;
      if (k === linked.length - 1) {
        pieceEnd = passageWords.length;
      } else {
        pieceEnd = roundHalfUp((passageWords.length * running) / total);
        pieceEnd = Math.min(Math.max(pieceEnd, pieceStart), passageWords.length);
        while (
          pieceEnd > pieceStart && pieceEnd < passageWords.length &&
          CONTRACTED_PHRASES.has(`${lastRaw(passageWords[pieceEnd - 1])} ${firstRaw(passageWords[pieceEnd])}`)
        ) {
          pieceEnd += 1;
        }
      }
      const pieceWords = passageWords.slice(pieceStart, pieceEnd);
      const text = pieceWords.join(' ');
      const pieceTokens = speechTokens(text).length;
      units.push({
        key: `${id}:${scene.scene_number}`,
        segment_id: id,
        speaker_id: speakerOf(passage),
        delivery_mode: typeof passage.delivery_mode === 'string' ? passage.delivery_mode : '',
        scene_number: num(scene.scene_number),
        section_id: null,
        text,
        token_start: tokenCount,
        token_end: tokenCount + pieceTokens,
        word_offset: pieceStart,
        passage_text: passage.text,
        planned_start: Math.max(start, num(scene.start_seconds)),
        planned_duration: weights[k],
      });
      tokenCount += pieceTokens;
      pieceStart = pieceEnd;
    });
  }

  const sections = blueprintRecordingSections(blueprint);
  const bySpeaker = new Map();
  for (const section of sections) {
    if (!bySpeaker.has(section.speaker_id)) bySpeaker.set(section.speaker_id, []);
    bySpeaker.get(section.speaker_id).push({ id: section.section_id, length: words(section.script).length });
  }
  const cursors = new Map();
  const cut = [];
  for (const unit of units) {
    const unitWords = words(unit.text);
    if (unitWords.length === 0) {
      cut.push(unit);
      continue;
    }
    const list = bySpeaker.get(unit.speaker_id) ?? [];
    const cursor = cursors.get(unit.speaker_id) ?? { index: 0, used: 0 };
    cursors.set(unit.speaker_id, cursor);
    const share = unit.planned_duration / unitWords.length;
    let offset = 0;
    while (offset < unitWords.length) {
      if (cursor.index >= list.length) throw new Error('Recording sections do not match the speaker script.');
      const section = list[cursor.index];
      const take = Math.min(unitWords.length - offset, section.length - cursor.used);
      if (take <= 0) throw new Error('Invalid recording section boundary.');
      cut.push({
        ...unit,
        key: `${unit.key}:${section.id}:${offset}`,
        section_id: section.id,
        text: unitWords.slice(offset, offset + take).join(' '),
        planned_start: unit.planned_start + offset * share,
        planned_duration: take * share,
      });
      offset += take;
      cursor.used += take;
      if (cursor.used >= section.length) {
        cursor.index += 1;
        cursor.used = 0;
      }
    }
  }

  const delivery = asObject(config.delivery);
  const cast = asList(blueprint?.cast);
  for (const unit of cut) {
    const configured = delivery[unit.segment_id];
    if (typeof configured === 'string' && configured !== '') unit.delivery_mode = configured;
    else if (config.mode === 'voiceover') unit.delivery_mode = 'voiceover';
    else if (config.mode === 'camera') unit.delivery_mode = 'on_camera';
    else if (unit.delivery_mode !== '') { /* the passage's own mode stays */ }
    else if (cast.some((c) => c && String(c.character_id) === unit.speaker_id && c.presence_type === 'voice_only')) unit.delivery_mode = 'voiceover';
    else unit.delivery_mode = 'on_camera';
  }
  return cut;
}

const SENTENCE_END = /[.!?]+["\u201D\u2019')\]]*(?=\s|$)/gu;
const ABBREVIATION = /(?:^|[^\p{L}\p{N}])(?:mr|mrs|ms|dr|prof|sr|jr|st|vs|\p{L})\.$/iu;
const LATIN_ABBREVIATION = /(?:^|[^\p{L}\p{N}])(?:e\.g|i\.e)\.$/iu;
const ENDS_SENTENCE = /[.!?]+["\u201D\u2019')\]]*$/u;
const round3 = (x) => Math.round(x * 1000) / 1000;
const round1 = (x) => Math.round(x * 10) / 10;

export function blueprintRecordingSections(blueprint) {
  const scenes = asList(blueprint?.scenes).filter((scene) => scene && typeof scene === 'object');
  const turns = [];
  for (const { passage, id } of blueprintPassages(blueprint)) {
    const speaker = speakerOf(passage);
    const text = String(passage.text).replace(/\s+/gu, ' ').trim();
    let turn = turns[turns.length - 1];
    if (!turn || turn.speaker !== speaker || passage.recording_break === true) {
      turn = { speaker, text: '', ranges: [] };
      turns.push(turn);
    }
    if (turn.text !== '') turn.text += ' ';
    const from = turn.text.length;
    turn.text += text;
    turn.ranges.push({ from, to: turn.text.length, id, passage });
  }

  const counters = new Map();
  const sections = [];
  for (const turn of turns) {
    const pieces = [];
    let previous = 0;
    for (const match of turn.text.matchAll(SENTENCE_END)) {
      const upToMark = turn.text.slice(0, match.index + 1);
      if (match[0][0] === '.' && (ABBREVIATION.test(upToMark) || LATIN_ABBREVIATION.test(upToMark))) continue;
      const cutAt = match.index + match[0].length;
      pieces.push([previous, cutAt]);
      previous = cutAt;
    }
    if (previous < turn.text.length) pieces.push([previous, turn.text.length]);
    for (let [from, to] of pieces) {
      const raw = turn.text.slice(from, to);
      const script = raw.trim();
      if (script === '') continue;
      from += raw.length - raw.trimStart().length;
      to = from + script.length;
      let estStart = null;
      let estEnd = null;
      const ids = [];
      const sceneNumbers = [];
      for (const range of turn.ranges) {
        if (!(range.from < to && range.to > from)) continue;
        if (!ids.includes(range.id)) ids.push(range.id);
        if (present(range.passage.scene_number)) sceneNumbers.push(num(range.passage.scene_number));
        const ps = num(range.passage.start_seconds);
        const pe = num(range.passage.end_seconds);
        if (!(Number.isFinite(ps) && Number.isFinite(pe) && pe > ps && range.to > range.from)) continue;
        const span = range.to - range.from;
        const clamp = (t) => Math.min(pe, Math.max(ps, t));
        const a = clamp(ps + ((Math.max(from, range.from) - range.from) / span) * (pe - ps));
        const b = clamp(ps + ((Math.min(to, range.to) - range.from) / span) * (pe - ps));
        estStart = estStart === null ? a : Math.min(estStart, a);
        estEnd = estEnd === null ? b : Math.max(estEnd, b);
      }
      let visual;
      if (estStart !== null) {
        visual = scenes
          .filter((scene) => num(scene.start_seconds) < estEnd && num(scene.end_seconds) > estStart)
          .map((scene) => num(scene.scene_number));
      } else {
        visual = scenes.filter((scene) => sceneNumbers.includes(num(scene.scene_number))).map((scene) => num(scene.scene_number));
      }
      const number = (counters.get(turn.speaker) ?? 0) + 1;
      counters.set(turn.speaker, number);
      const start = estStart === null ? null : round3(estStart);
      const end = estEnd === null ? null : round3(estEnd);
      sections.push({
        speaker_id: turn.speaker,
        section_number: number,
        section_id: `${turn.speaker}:section-${number}`,
        visual_scene_numbers: visual,
        audio_segment_ids: ids,
        estimated_start_seconds: start,
        estimated_end_seconds: end,
        allotted_duration_seconds: start === null ? null : round1(end - start),
        script,
        ends_at_sentence_boundary: ENDS_SENTENCE.test(script),
      });
    }
  }
  return sections;
}

export function speechSelection(state, speakerId, sceneNumber, sectionId, unitKey) {
  const plan = asObject(state);
  const units = asObject(plan.unit_sources);
  if (present(unitKey) && present(units[unitKey])) return units[unitKey];
  const speaker = asObject(asObject(plan.speakers)[speakerId]);
  const sections = asObject(speaker.sections);
  if (present(sectionId) && present(sections[sectionId])) return sections[sectionId];
  const scenes = asObject(speaker.scenes);
  if (present(scenes[sceneNumber])) return scenes[sceneNumber];
  if (speaker.full_asset) return { asset_uuid: speaker.full_asset, full: true };
  if (speaker.placeholder === true) return { placeholder: true };
  return {};
}

/** The speaker's picture recording for a unit: section, then scene, then the
 * speaker's whole recording. */
export function recordingSelection(state, speakerId, sceneNumber, sectionId) {
  const entry = asObject(asObject(asObject(state).recordings)[speakerId]);
  const sections = asObject(entry.sections);
  if (present(sectionId) && present(sections[sectionId])) return sections[sectionId];
  const scenes = asObject(entry.scenes);
  if (present(scenes[sceneNumber])) return scenes[sceneNumber];
  if (entry.full_asset) return { asset_uuid: entry.full_asset, full: true };
  return {};
}

export function activeSceneAssets(state, blueprint) {
  const plan = asObject(state);
  const ids = [];
  const speechIds = [];
  const add = (list, id) => { if (id && !list.includes(id)) list.push(id); };
  const units = sceneSpeechUnits(blueprint, plan);
  for (const unit of units) {
    const choice = speechSelection(plan, unit.speaker_id, unit.scene_number, unit.section_id, unit.key);
    add(ids, choice.asset_uuid);
    if (!isBlank(unit.text)) add(speechIds, choice.asset_uuid);
  }
  const assets = asObject(plan.assets);
  for (const unit of units) {
    const picture = recordingSelection(plan, unit.speaker_id, unit.scene_number, unit.section_id).asset_uuid;
    add(ids, picture);
    if (picture && asObject(assets[picture]).has_audio !== false) add(speechIds, picture);
  }
  add(ids, plan.full_visual_asset);
  for (const visual of Object.values(asObject(plan.visuals))) add(ids, asObject(visual).asset_uuid);
  return { ids, speechIds };
}

export function sceneInputReadiness(state, blueprint) {
  const missing = [];
  let placeholders = 0;
  for (const unit of sceneSpeechUnits(blueprint, state)) {
    const choice = speechSelection(state, unit.speaker_id, unit.scene_number, unit.section_id, unit.key);
    if (choice.placeholder === true) placeholders += 1;
    if (!isBlank(unit.text) && !choice.asset_uuid && choice.placeholder !== true) missing.push(unit);
  }
  return { ready: missing.length === 0, missing, placeholders };
}

export function ensureSceneInputs(guide, speakerModel) {
  const existing = guide?.scene_workspace;
  if (existing && existing.version === 1) return existing;
  const workspace = { version: 1, active: false, speakers: {}, visuals: {}, assets: {}, ui: { filter: 'all', panel: 'build' } };
  const uploaded = asList(guide?.workflow_ui?.uploaded_audio);
  const capcutAssets = asList(guide?.capcut?.assets);
  for (const speaker of asList(speakerModel?.speakers)) {
    const entry = uploaded.find((item) => item && item.speaker_id === speaker.id) ?? capcutAssets[0];
    workspace.speakers[speaker.id] = { full_asset: entry?.asset_uuid ?? null, scenes: {} };
    if (entry?.asset_uuid) workspace.assets[entry.asset_uuid] = entry;
  }
  for (const asset of capcutAssets) if (asset?.asset_uuid) workspace.assets[asset.asset_uuid] = asset;
  guide.scene_workspace = workspace;
  return workspace;
}

function storeAsset(state, asset) {
  state.assets = asObject(state.assets);
  state.assets[asset.asset_uuid] = asset;
}

function speakerEntry(state, speakerId) {
  state.speakers = asObject(state.speakers);
  if (!state.speakers[speakerId]) state.speakers[speakerId] = { full_asset: null, scenes: {} };
  const entry = state.speakers[speakerId];
  entry.scenes = asObject(entry.scenes);
  return entry;
}

export function replaceFullSpeech(state, speakerId, asset) {
  if (!asset?.asset_uuid || !asset.has_audio) throw new Error('Choose a recording with spoken audio.');
  state.speakers = asObject(state.speakers);
  const hadEntry = Boolean(state.speakers[speakerId]);
  const previous = state.speakers[speakerId]?.full_asset ?? null;
  if (asset.has_video) {
    state.full_visual_asset = asset.asset_uuid;
    for (const visual of Object.values(asObject(state.visuals))) {
      if (!visual || visual.kind !== 'recording') continue;
      if (hadEntry ? (previous && visual.asset_uuid === previous) : !visual.asset_uuid) visual.asset_uuid = asset.asset_uuid;
    }
  } else if (previous && state.full_visual_asset === previous) {
    state.full_visual_asset = null;
  }
  storeAsset(state, asset);
  state.speakers[speakerId] = { full_asset: asset.asset_uuid, scenes: {} };
  state.active = true;
}

export function replaceSceneSpeech(state, speakerId, sceneNumber, asset) {
  if (!asset?.asset_uuid || !asset.has_audio) throw new Error('Choose a recording with spoken audio.');
  storeAsset(state, asset);
  speakerEntry(state, speakerId).scenes[sceneNumber] = { asset_uuid: asset.asset_uuid };
  state.active = true;
}

export function speechPlaceholder(state, speakerId, sceneNumber) {
  state.speakers = asObject(state.speakers);
  if (!present(sceneNumber)) state.speakers[speakerId] = { full_asset: null, placeholder: true, scenes: {} };
  else speakerEntry(state, speakerId).scenes[sceneNumber] = { placeholder: true };
  state.active = true;
}

export function visualSelection(state, sceneNumber, kind, asset) {
  if (asset) storeAsset(state, asset);
  state.visuals = asObject(state.visuals);
  state.visuals[sceneNumber] = asset ? { kind, asset_uuid: asset.asset_uuid } : { kind };
  state.active = true;
}

export function canonicalSceneInputs(state) {
  const plan = asObject(state);
  return {
    version: 1,
    active: true,
    speakers: plan.speakers ?? {},
    visuals: plan.visuals ?? {},
    full_visual_asset: plan.full_visual_asset ?? null,
    recordings: plan.recordings ?? {},
    allow_uncertain: plan.allow_uncertain === true,
    music: plan.music ?? null,
    audio_config: plan.audio_config ?? null,
    unit_sources: plan.unit_sources ?? {},
    motion_prompts: plan.motion_prompts ?? {},
  };
}

export function fillMissingSpeech(state, blueprint) {
  state.allow_uncertain = true;
  for (const key of ['recordings', 'visuals', 'assets', 'ui']) if (!state[key]) state[key] = {};
  for (const unit of sceneSpeechUnits(blueprint, state)) {
    if (isBlank(unit.text)) continue;
    const choice = speechSelection(state, unit.speaker_id, unit.scene_number);
    if (choice.asset_uuid || choice.placeholder === true) continue;
    speakerEntry(state, unit.speaker_id).scenes[unit.scene_number] = { placeholder: true, automatic: true };
  }
  return state;
}

function recordingsEntry(state, speakerId) {
  state.recordings = asObject(state.recordings);
  if (!state.recordings[speakerId]) state.recordings[speakerId] = { full_asset: null, scenes: {} };
  const entry = state.recordings[speakerId];
  entry.scenes = asObject(entry.scenes);
  return entry;
}

export function assignRecording(state, speakerId, asset, scene, useAudio = true) {
  if (!asset?.asset_uuid || !asset.has_video) throw new Error('Choose a video recording.');
  state.recordings = asObject(state.recordings);
  storeAsset(state, asset);
  if (Array.isArray(scene)) {
    const numbers = [];
    for (const value of scene) {
      const n = num(value);
      if (!numbers.includes(n)) numbers.push(n);
    }
    if (numbers.length === 0 || numbers.some((n) => !Number.isInteger(n) || n < 1)) {
      throw new Error('Recording section scenes are invalid.');
    }
    if (useAudio && !asset.has_audio) throw new Error('This video has no audio. Keep the existing audio instead.');
    const choice = { asset_uuid: asset.asset_uuid, section_id: `${speakerId}:${numbers.join('-')}`, scene_numbers: numbers };
    for (const n of numbers) {
      recordingsEntry(state, speakerId).scenes[n] = structuredCopy(choice);
      if (useAudio) speakerEntry(state, speakerId).scenes[n] = structuredCopy(choice);
    }
    state.active = true;
    return;
  }
  const single = present(scene);
  if (!single) state.recordings[speakerId] = { full_asset: asset.asset_uuid, scenes: {} };
  else recordingsEntry(state, speakerId).scenes[scene] = { asset_uuid: asset.asset_uuid };
  if (useAudio) {
    if (!asset.has_audio) throw new Error('This video has no audio. Keep the existing audio instead.');
    if (!single) {
      const before = state.full_visual_asset ?? null;
      replaceFullSpeech(state, speakerId, asset);
      state.full_visual_asset = before === asset.asset_uuid ? null : before;
    } else {
      replaceSceneSpeech(state, speakerId, scene, asset);
    }
  }
  state.active = true;
}

export function assignSpeechSection(state, speakerId, sectionId, asset, options = {}) {
  const video = options.video ?? false;
  const useAudio = options.useAudio ?? true;
  if (!asset?.asset_uuid || (video && !asset.has_video) || (useAudio && !asset.has_audio)) {
    throw new Error('Choose a valid recording with the required audio and video.');
  }
  storeAsset(state, asset);
  const choice = { asset_uuid: asset.asset_uuid, section_id: sectionId };
  if (video) {
    const entry = recordingsEntry(state, speakerId);
    entry.sections = asObject(entry.sections);
    entry.sections[sectionId] = { ...choice };
  }
  if (useAudio) {
    const entry = speakerEntry(state, speakerId);
    entry.sections = asObject(entry.sections);
    entry.sections[sectionId] = { ...choice };
  }
  state.active = true;
}

/** One take supplies complete passages: every unit it covers gets the whole take, so a
 * passage that crosses picture cuts is read once. */
export function assignPassageRecording(state, units, asset) {
  const list = asList(units);
  if (!asset?.asset_uuid || asset.has_audio !== true || !(num(asset.duration_seconds) > 0) || list.length === 0) {
    throw new Error('Choose a usable speech recording and a complete passage.');
  }
  storeAsset(state, asset);
  state.unit_sources = asObject(state.unit_sources);
  for (const unit of list) {
    state.unit_sources[unit.key] = { asset_uuid: asset.asset_uuid, full: true, source: 'recorded_audio' };
  }
  state.active = true;
}

/** A stretch of a recording, in seconds, supplies the units. A recording of unknown length
 * accepts no range: its end could not be checked. */
export function assignRecordingRange(state, units, asset, start, end) {
  const from = Number(start);
  const to = Number(end);
  if (!asset?.asset_uuid || asset.has_audio !== true || !Number.isFinite(from) || !Number.isFinite(to) ||
      from < 0 || !(to > from) || !(to <= num(asset.duration_seconds))) {
    throw new Error('Choose a start and end within this recording.');
  }
  const list = asList(units);
  if (list.length === 0) throw new Error('Choose a scene with speech.');
  storeAsset(state, asset);
  state.unit_sources = asObject(state.unit_sources);
  for (const unit of list) {
    state.unit_sources[unit.key] = { asset_uuid: asset.asset_uuid, range_start: from, range_end: to, source: 'recorded_audio' };
  }
  state.active = true;
}

export function structuredCopy(value) {
  return JSON.parse(JSON.stringify(value));
}

const READING_BOUNDARY = /[.!?]["\u201D\u2019')\]]*(?=\s+[A-Z0-9"\u201C'(])/g;
const READING_ABBREVIATION = /(?:^|[^\p{L}\p{N}])(?:Mr|Mrs|Ms|Dr|Prof|Sr|Jr|St|vs|[A-Z]|e\.g|i\.e)$/u;

export function readingScript(pieces = []) {
  const clean = asList(pieces).map((p) => String(p ?? '').replace(/\s+/gu, ' ').trim()).filter((p) => p !== '');
  if (clean.length === 0) return '';
  let text = '';
  const targets = [];
  for (const piece of clean) {
    if (text !== '') {
      targets.push(text.length);
      text += ' ';
    }
    text += piece;
  }
  const boundaries = [];
  for (const match of text.matchAll(READING_BOUNDARY)) {
    if (match[0][0] === '.' && READING_ABBREVIATION.test(text.slice(0, match.index))) continue;
    boundaries.push(match.index + match[0].length);
  }
  const breaks = new Set();
  if (boundaries.length) {
    for (const target of targets) {
      let best = boundaries[0];
      for (const b of boundaries) if (Math.abs(b - target) < Math.abs(best - target)) best = b;
      breaks.add(best);
    }
  }
  const paragraphs = [];
  let from = 0;
  for (const at of [...breaks].sort((a, b) => a - b)) {
    paragraphs.push(text.slice(from, at));
    from = at;
  }
  paragraphs.push(text.slice(from));
  return paragraphs.map((p) => p.trim()).filter((p) => p !== '').join('\n\n');
}

export function recordingSections(rows = []) {
  const groups = [];
  for (const row of asList(rows)) {
    if (!row || isBlank(row.text)) continue;
    let group = groups[groups.length - 1];
    const last = group?.rows[group.rows.length - 1];
    const continues = last &&
      num(last.scene_number) === num(row.scene_number) - 1 &&
      row.recording_break !== true &&
      (last.speaker_id === row.speaker_id || !last.speaker_id || !row.speaker_id);
    if (!continues) {
      group = { ...row, rows: [], scene_numbers: [], units: [], text: '', target: 0, matched: true };
      groups.push(group);
    }
    group.rows.push(row);
    group.scene_numbers.push(row.scene_number);
    if (Array.isArray(row.units)) group.units.push(...row.units);
    group.text = group.text === '' ? row.text : `${group.text} ${row.text}`;
    group.target += Number.isFinite(num(row.target)) ? num(row.target) : 0;
    group.matched = group.matched && row.matched === true;
  }
  return groups;
}

/** Carries the speech choices of a workspace over a confirmed script revision: units of
 * the affected scenes must be recorded again, units whose wording did not change keep
 * their recordings under their new keys, and footage sections follow their unchanged
 * scripts. The state before the revision is archived. Without a workspace nothing
 * changes. */
export function applyScriptRevision(workspace, previous, revised, affected) {
  if (!workspace || typeof workspace !== 'object') return;
  const affectedNumbers = asList(affected).map((n) => Number(n));
  const oldUnits = sceneSpeechUnits(previous, workspace);
  const newUnits = sceneSpeechUnits(revised, workspace);

  if (!workspace.unit_sources || typeof workspace.unit_sources !== 'object' || Array.isArray(workspace.unit_sources)) {
    workspace.unit_sources = {};
  }
  const snapshot = structuredCopy(workspace.unit_sources);
  if (!Array.isArray(workspace.script_revision_archive)) workspace.script_revision_archive = [];
  workspace.script_revision_archive.push({
    at: new Date().toISOString(),
    unit_sources: structuredCopy(snapshot),
    speakers: structuredCopy(workspace.speakers ?? {}),
    recordings: structuredCopy(workspace.recordings ?? {}),
  });

  // Old choices are read as they stood before this revision wrote any new key.
  const before = { ...workspace, unit_sources: snapshot };
  const noted = [];
  for (const unit of newUnits) {
    if (affectedNumbers.includes(unit.scene_number)) {
      workspace.unit_sources[unit.key] = { placeholder: true, revision_required: true };
      noted.push(unit.scene_number);
      continue;
    }
    const old = oldUnits.find((candidate) => candidate.segment_id === unit.segment_id &&
      candidate.scene_number === unit.scene_number && candidate.text === unit.text);
    if (!old) continue;
    const source = present(snapshot[old.key])
      ? snapshot[old.key]
      : speechSelection(before, old.speaker_id, old.scene_number, old.section_id, old.key);
    if (source && (source.asset_uuid || source.placeholder === true)) {
      workspace.unit_sources[unit.key] = structuredCopy(source);
    }
  }

  const oldSections = blueprintRecordingSections(previous);
  const newSections = blueprintRecordingSections(revised);
  for (const [speakerId, binding] of Object.entries(asObject(workspace.recordings))) {
    if (!binding || typeof binding !== 'object' || !binding.sections || typeof binding.sections !== 'object') continue;
    const sections = {};
    for (const section of newSections.filter((item) => item.speaker_id === speakerId)) {
      const match = oldSections.find((item) => item.speaker_id === speakerId && item.script === section.script);
      if (match && present(binding.sections[match.section_id])) {
        sections[section.section_id] = structuredCopy(binding.sections[match.section_id]);
      }
    }
    binding.sections = sections;
  }

  const scenes = [];
  for (const n of [...asList(workspace.script_revision_scenes).filter((n) => !affectedNumbers.includes(Number(n))), ...noted]) {
    if (!scenes.includes(n)) scenes.push(n);
  }
  workspace.script_revision_scenes = scenes;
  workspace.processing_pending = true;
  workspace.last_notice = `Script revision applied. Re-record or replace speech for scenes ${affectedNumbers.join(', ')}. Existing files remain saved.`;
}

/** Whether two script drafts have the same wording: the same turns (id, speaker, text)
 * and the same spoken call to action. A missing draft is never the same. */
export function sameScriptDraft(a, b) {
  if (!a || !b) return false;
  const wording = (draft) => JSON.stringify(asList(draft.turns).map((turn) => [turn?.id, turn?.speaker_id, turn?.text]));
  return wording(a) === wording(b) && (a.cta_spoken_text ?? '') === (b.cta_spoken_text ?? '');
}
