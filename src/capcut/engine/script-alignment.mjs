// Aligning the user's recordings to the script: the token search, the plain
// alignment of scenes to one transcript stream each, the linked narration
// segments of an audio timeline, and the scene inputs of an active media plan.
// No file or process is touched here.

import {
  num, speechTokens, sceneSpeechUnits, speechSelection, asList, asObject, isBlank,
  structuredCopy as copy,
} from './scene-inputs.mjs';
import { planRecordings } from './recording-alignment.mjs';
import { scenePlan } from './capcut-planning.mjs';

export const tokens = speechTokens;

const MISSING_SPEECH = 'No complete consecutive speech match. Check the recording or transcription.';

// ---------------------------------------------------------------- search

/** First occurrence of the token list at or after `from` (Knuth–Morris–Pratt). */
export function find(stream, list, from = 0) {
  const m = list.length;
  if (m === 0) return -1;
  const prefix = new Int32Array(m);
  for (let i = 1, k = 0; i < m; i += 1) {
    while (k > 0 && list[i] !== list[k]) k = prefix[k - 1];
    if (list[i] === list[k]) k += 1;
    prefix[i] = k;
  }
  for (let i = Math.max(0, from), k = 0; i < stream.length; i += 1) {
    const token = stream[i].token;
    while (k > 0 && token !== list[k]) k = prefix[k - 1];
    if (token === list[k]) k += 1;
    if (k === m) return i - m + 1;
  }
  return -1;
}

const LETTERS = /^\p{L}+$/u;

export function spellingVariant(a, b) {
  const x = [...a];
  const y = [...b];
  if (x.length < 5 || y.length < 5 || !LETTERS.test(a) || !LETTERS.test(b)) return false;
  if (Math.abs(x.length - y.length) > 1) return false;
  if (x.length === y.length) {
    let differences = 0;
    for (let i = 0; i < x.length; i += 1) if (x[i] !== y[i]) differences += 1;
    return differences === 1;
  }
  const [longer, shorter] = x.length > y.length ? [x, y] : [y, x];
  let skipped = false;
  for (let i = 0, j = 0; i < longer.length; i += 1) {
    if (j < shorter.length && longer[i] === shorter[j]) {
      j += 1;
    } else {
      if (skipped) return false;
      skipped = true;
    }
  }
  return true;
}

export function findSpeech(stream, list, from = 0) {
  const exact = find(stream, list, from);
  if (exact >= 0) return exact;
  const n = list.length;
  if (n < 12) return -1;
  const budget = Math.min(3, Math.max(1, Math.floor(n * 0.03)));
  let accepted = -1;
  for (let p = Math.max(0, from); p + n <= stream.length; p += 1) {
    let changes = 0;
    let ok = true;
    for (let k = 0; k < n; k += 1) {
      const token = stream[p + k].token;
      if (token === list[k]) continue;
      changes += 1;
      if (changes > budget || !spellingVariant(list[k], token)) { ok = false; break; }
    }
    if (!ok) continue;
    if (accepted >= 0) return -1;
    accepted = p;
  }
  return accepted;
}

// ---------------------------------------------------------------- plain alignment

function tokenStream(source) {
  const stream = [];
  const duration = num(source?.duration);
  let previous = -Infinity;
  asList(source?.words).forEach((word, index) => {
    const start = num(word?.start);
    const end = num(word?.end);
    if (!Number.isFinite(start) || !Number.isFinite(end) || start < previous || end < start || end > duration + 0.5) {
      throw new Error('Invalid narration timestamps.');
    }
    previous = start;
    for (const token of speechTokens(word.word)) stream.push({ ...word, start, end, token, index });
  });
  return stream;
}

export function align(scenes, sources, mode) {
  if (!Array.isArray(scenes) || scenes.length === 0) throw new Error('The Blueprint has no production scenes.');
  const sourceList = asList(sources);
  const streams = sourceList.map(tokenStream);
  const cursors = sourceList.map(() => 0);
  const records = [];
  const missing = [];
  let running = 0;
  let lastChosen = null;
  scenes.forEach((scene, i) => {
    const expected = speechTokens(scene?.spoken_text);
    const record = copy(scene ?? {});
    if (expected.length === 0) {
      const duration = num(scene?.end_seconds) - num(scene?.start_seconds);
      if (!(Number.isFinite(duration) && duration > 0)) throw new Error(`Scene ${i + 1} needs a positive duration.`);
      record.source_index = null;
      record.source_start = 0;
      record.duration = duration;
    } else {
      const candidates = [];
      streams.forEach((stream, s) => {
        const p = find(stream, expected, cursors[s]);
        if (p < 0) return;
        cursors[s] = p + expected.length;
        const first = stream[p];
        const last = stream[p + expected.length - 1];
        const clipStart = Math.max(p > 0 ? stream[p - 1].end : 0, first.start - 0.08);
        const after = p + expected.length < stream.length ? stream[p + expected.length].start : num(sourceList[s].duration);
        const clipEnd = Math.min(after, last.end + 0.12);
        if (!(clipEnd > clipStart)) return;
        const duration = clipEnd - clipStart;
        const clamp = (t) => Math.min(duration, Math.max(0, t));
        const captionWords = [];
        let lastIndex = -1;
        for (let k = p; k < p + expected.length; k += 1) {
          const entry = stream[k];
          if (entry.index === lastIndex) continue;
          lastIndex = entry.index;
          captionWords.push({ word: String(entry.word ?? '').trim(), start: clamp(entry.start - clipStart), end: clamp(entry.end - clipStart) });
        }
        candidates.push({ source_index: s, source_start: clipStart, duration, caption_words: captionWords });
      });
      if (candidates.length === 0) {
        const number = scene?.scene_number;
        missing.push({ scene_number: number === undefined || number === null ? i + 1 : number, script: scene?.spoken_text, reason: MISSING_SPEECH });
        return;
      }
      const chosen = mode === 'record_myself'
        ? candidates.find((c) => c.source_index !== lastChosen) ?? candidates[0]
        : candidates[0];
      lastChosen = chosen.source_index;
      Object.assign(record, chosen);
    }
    record.start_seconds = running;
    running += record.duration;
    record.end_seconds = running;
    records.push(record);
  });
  return { status: missing.length ? 'needs_recording' : 'ready', scenes: records, missing, duration: running };
}

// ---------------------------------------------------------------- linked segments

const NEAR_CUT = 0.01 + 1e-9;

function segmentIdOf(passage) {
  if (passage.segment_id !== undefined && passage.segment_id !== null && passage.segment_id !== '') return String(passage.segment_id);
  if (passage.audio_segment_id !== undefined && passage.audio_segment_id !== null && passage.audio_segment_id !== '') return String(passage.audio_segment_id);
  return null;
}

export function alignAudioTimeline(blueprint, sources, mode) {
  const passages = asList(blueprint?.audio_timeline).filter((p) => p && !isBlank(p.text));
  const scenes = asList(blueprint?.scenes);
  if (passages.length === 0) return null;
  const counts = new Map();
  for (const scene of scenes) for (const id of asList(scene?.audio_segment_ids)) counts.set(String(id), (counts.get(String(id)) ?? 0) + 1);
  if (![...counts.values()].some((c) => c > 1)) return null;

  const ids = passages.map(segmentIdOf);
  for (const scene of scenes) {
    const links = asList(scene?.audio_segment_ids);
    if (links.length === 0 || links.some((id) => !ids.includes(String(id)))) {
      throw new Error('Scene/audio links need review before preparation. No project was changed.');
    }
  }
  const badNarration = 'The narration timeline has a gap or invalid timing. Review the Production Guide before preparation.';
  passages.forEach((p, k) => {
    const start = num(p.start_seconds);
    const end = num(p.end_seconds);
    if (!Number.isFinite(start) || !Number.isFinite(end) || !(end > start)) throw new Error(badNarration);
    if (k > 0 && Math.abs(start - num(passages[k - 1].end_seconds)) > NEAR_CUT) throw new Error(badNarration);
  });
  // A passage without a speech token has no recording to cut from; it is
  // refused rather than guessed as silence.
  if (passages.some((p) => speechTokens(p.text).length === 0)) {
    throw new Error('Scene/audio links need review before preparation. No project was changed.');
  }

  const aligned = align(passages.map((p, k) => ({
    scene_number: k + 1, spoken_text: p.text, start_seconds: p.start_seconds, end_seconds: p.end_seconds,
  })), sources, mode);
  if (aligned.status !== 'ready') {
    const missing = aligned.missing.map((entry) => {
      const id = ids[entry.scene_number - 1];
      const scene = scenes.find((s) => asList(s?.audio_segment_ids).some((x) => String(x) === id));
      return { ...entry, scene_number: scene ? scene.scene_number : entry.scene_number };
    });
    return { status: 'needs_recording', scenes: [], missing, duration: aligned.duration };
  }

  const clips = aligned.scenes;
  const sourceList = asList(sources);
  const L = clips[clips.length - 1];
  const E = num(passages[passages.length - 1].end_seconds);
  const P = num(scenes[scenes.length - 1]?.end_seconds);
  const available = num(sourceList[L.source_index]?.duration) - (L.source_start + L.duration);
  const tail = Math.max(0, Math.min(Math.max(0, P - E), available));
  const preparedEnd = L.end_seconds + tail;
  const firstStart = num(passages[0].start_seconds);
  const map = (t) => {
    if (t <= firstStart) return 0;
    if (t >= E) return Math.min(preparedEnd, L.end_seconds + (t - E));
    for (let k = 0; k < passages.length; k += 1) {
      const ps = num(passages[k].start_seconds);
      const pe = num(passages[k].end_seconds);
      if (pe >= t) return clips[k].start_seconds + ((t - ps) / (pe - ps)) * clips[k].duration;
    }
    return preparedEnd;
  };

  const records = [];
  let running = 0;
  scenes.forEach((scene, index) => {
    const start = num(scene?.start_seconds);
    const end = num(scene?.end_seconds);
    if (!Number.isFinite(start) || !Number.isFinite(end) || !(end > start) ||
      (index > 0 && Math.abs(start - num(scenes[index - 1].end_seconds)) > NEAR_CUT)) {
      throw new Error('Visual scene timing needs review before preparation.');
    }
    const a = map(start);
    const b = map(end);
    if (!(b - a > 0)) throw new Error(`Scene ${scene.scene_number} has no duration after narration alignment.`);
    const duration = b - a;
    const parts = [];
    const narration = [];
    const captions = [];
    clips.forEach((clip, g) => {
      const shareStart = Math.max(a, clip.start_seconds);
      const shareEnd = Math.min(b, clip.end_seconds + (g === clips.length - 1 ? tail : 0));
      if (shareEnd - shareStart <= 0.0000001) return;
      const passage = passages[g];
      parts.push({ source_index: clip.source_index, source_start: clip.source_start + (shareStart - clip.start_seconds), duration: shareEnd - shareStart });
      narration.push({
        segment_id: ids[g], text: passage.text, speaker_id: passage.speaker_id ?? null, delivery_mode: passage.delivery_mode ?? null,
        start_seconds: clip.start_seconds, end_seconds: clip.end_seconds,
      });
      let before = null;
      for (const word of asList(clip.caption_words)) {
        const same = before && before.word === word.word && before.start === word.start && before.end === word.end;
        before = word;
        if (same) continue;
        const ws = clip.start_seconds + word.start;
        const we = clip.start_seconds + word.end;
        const middle = (ws + we) / 2;
        if (middle >= a && middle < b) captions.push({ word: word.word, start: Math.max(0, ws - a), end: Math.min(duration, we - a) });
      }
    });
    if (parts.length === 0) throw new Error(`Scene ${scene.scene_number} has no matched recording interval.`);
    const record = copy(scene);
    record.source_index = parts[0].source_index;
    record.source_start = parts[0].source_start;
    record.source_parts = parts;
    record.duration = duration;
    record.start_seconds = running;
    running += duration;
    record.end_seconds = running;
    record.caption_words = captions;
    record.caption_text = captions.map((w) => w.word).join(' ');
    record.narration_segments = narration;
    record.narration_text = narration.map((n) => n.text).join(' ');
    record.narration_continues = narration[0].start_seconds < a - 0.001;
    records.push(record);
  });
  return { status: 'ready', scenes: records, missing: [], duration: running, audio_alignment: 'linked_segments_v1' };
}

// ---------------------------------------------------------------- scene inputs

export function guideEntry(guide, number) {
  return asList(guide?.scene_plan).find((entry) => entry && num(entry.scene_number) === number) ?? {};
}

export function alignSceneInputs(blueprint, sources, plan, mode, guide = {}) {
  const sourceList = asList(sources);
  const indexOf = (assetId) => {
    if (!assetId) return null;
    const index = sourceList.findIndex((s) => s && s.asset_uuid === assetId);
    return index < 0 ? null : index;
  };
  const hasVideo = (index) => index !== null && index !== undefined && sourceList[index]?.has_video === true;
  const units = sceneSpeechUnits(blueprint, plan);
  const speech = planRecordings(units.filter((u) => !isBlank(u.text)), sourceList, plan);
  const pictures = planRecordings(units, sourceList, plan, { recordings: true });
  const placeholders = {};
  for (const unit of units) {
    if (isBlank(unit.text)) continue;
    const choice = speechSelection(plan, unit.speaker_id, unit.scene_number, unit.section_id, unit.key);
    if (choice.asset_uuid) continue;
    placeholders[unit.key] = {
      placeholder: true, duration: unit.planned_duration, source_index: null, caption_words: [], text: unit.text,
      speaker_id: unit.speaker_id, segment_id: unit.segment_id, planned_start: unit.planned_start,
      planned_duration: unit.planned_duration, delivery_mode: unit.delivery_mode,
    };
  }
  const fullVisual = indexOf(plan?.full_visual_asset);
  const visuals = asObject(plan?.visuals);
  const cast = asList(blueprint?.cast);
  const records = [];
  let running = 0;
  let anyPlaceholder = false;

  asList(blueprint?.scenes).forEach((scene, position) => {
    let number = num(scene?.scene_number);
    if (!Number.isFinite(number) || number === 0) number = position + 1;
    const sceneUnits = units.filter((u) => u.scene_number === number);
    const parts = sceneUnits
      .map((u, order) => ({ part: speech.parts[u.key] ?? placeholders[u.key], order }))
      .filter((x) => x.part)
      .sort((a, b) => (a.part.planned_start - b.part.planned_start) || (a.order - b.order))
      .map((x) => ({ ...x.part }));
    const plannedStart = num(scene?.start_seconds);
    const plannedLength = num(scene?.end_seconds) - plannedStart;
    if (!(Number.isFinite(plannedLength) && plannedLength > 0)) throw new Error(`Scene ${number} needs a positive timing target.`);

    let offset = 0;
    let cursor = plannedStart;
    const recorded = parts.some((p) => !p.placeholder);
    for (const part of parts) {
      if (part.placeholder && part.planned_start - cursor > 0) offset += part.planned_start - cursor;
      part.target_start = offset;
      offset += part.duration;
      cursor = Math.max(cursor, part.planned_start + part.planned_duration);
    }
    if (!recorded && num(scene.end_seconds) - cursor > 0) offset += num(scene.end_seconds) - cursor;

    const choice = asObject(visuals[number] ?? visuals[String(number)]);
    const choiceIndex = indexOf(choice.asset_uuid);
    let duration;
    if (hasVideo(choiceIndex) && !recorded) duration = num(sourceList[choiceIndex].duration);
    else duration = offset !== 0 ? offset : plannedLength;
    for (const part of parts) if (part.placeholder) part.duration = Math.max(0, Math.min(part.duration, duration - part.target_start));
    const captionWords = parts.flatMap((part) => part.caption_words.map((w) => ({ word: w.word, start: w.start + part.target_start, end: w.end + part.target_start })));

    // The picture.
    const classification = scenePlan(scene, guideEntry(guide, number), mode);
    const choiceKind = choice.kind === undefined || choice.kind === null || choice.kind === '' ? 'auto' : choice.kind;
    let kind = choiceKind;
    let visualIndex = choiceIndex;
    if (kind === 'recording' && visualIndex === null) visualIndex = fullVisual;
    if (kind === 'auto') {
      if (classification.requiresPlaceholder) {
        kind = classification.footageSource;
      } else {
        visualIndex = fullVisual ?? parts.find((p) => hasVideo(p.source_index))?.source_index ?? null;
        kind = visualIndex !== null ? 'recording' : 'placeholder';
      }
    }
    let candidate = null;
    if (choiceKind === 'auto' || kind === 'recording') {
      for (const unit of sceneUnits) {
        const picture = pictures.parts[unit.key];
        if (picture && hasVideo(picture.source_index)) {
          candidate = { source_index: picture.source_index, source_start: picture.source_start, is_image: false, lead_silence: 0 };
          break;
        }
      }
    }
    if (candidate && classification.visualRole === 'creator' && !classification.requiresPlaceholder && choiceKind === 'auto') {
      kind = 'recording';
      visualIndex = candidate.source_index;
    }
    if (classification.visualRole !== 'creator' && choiceKind === 'auto' && !choice.asset_uuid) {
      kind = classification.footageSource === 'assemble' ? 'assemble' : 'placeholder';
      visualIndex = null;
    }
    let visualInput = null;
    if (candidate && kind === 'recording' && !choice.asset_uuid) {
      visualInput = candidate;
    } else if (kind === 'upload' || kind === 'recording') {
      if (kind === 'recording' && visualIndex === null) visualIndex = parts.find((p) => hasVideo(p.source_index))?.source_index ?? null;
      if (visualIndex === null) throw new Error(`Scene ${number}: select a video/image or choose a visual placeholder.`);
      const source = sourceList[visualIndex];
      if (source.has_video !== true && source.has_image !== true) throw new Error(`Scene ${number}: the selected visual is audio-only.`);
      const audio = parts.find((p) => !p.placeholder && p.source_index === visualIndex);
      let sourceStart;
      if (audio) sourceStart = audio.source_start;
      else if (visualIndex === fullVisual) sourceStart = running;
      else sourceStart = Number.isFinite(num(choice.source_start)) ? num(choice.source_start) : 0;
      visualInput = { source_index: visualIndex, source_start: sourceStart, is_image: source.has_image === true, lead_silence: audio ? audio.target_start : 0 };
    }

    // The creator's footage under the scene, for the continuous recording.
    const recordingParts = [];
    if (mode === 'record_myself') {
      for (const unit of sceneUnits) {
        const sound = parts.find((p) => !p.placeholder && p.unit_key === unit.key);
        const picture = pictures.parts[unit.key];
        let footage;
        if (sound && choice.asset_uuid && sourceList[sound.source_index]?.asset_uuid === choice.asset_uuid && hasVideo(sound.source_index)) footage = sound;
        else footage = picture ?? sound;
        if (!footage || !hasVideo(footage.source_index)) continue;
        const recordingsEntry = asObject(asObject(plan?.recordings)[unit.speaker_id]);
        const visiblePerson = cast.some((c) => c && String(c.character_id) === unit.speaker_id && c.presence_type === 'visible_person');
        if (!picture && Object.keys(recordingsEntry).length === 0 && !visiblePerson) continue;
        const target = sound ? sound.target_start : 0;
        const length = Math.min(sound ? sound.duration : footage.duration, duration - target);
        if (length > 0) {
          recordingParts.push({ source_index: footage.source_index, source_start: footage.source_start, target_start: target, duration: length, source_duration: footage.duration });
        }
      }
    }

    const firstSourced = parts.find((p) => p.source_index !== null && p.source_index !== undefined);
    const hasPlaceholder = parts.some((p) => p.placeholder);
    anyPlaceholder = anyPlaceholder || hasPlaceholder;
    const record = copy(scene ?? {});
    record.recording_parts = recordingParts;
    record.scene_number = number;
    record.start_seconds = running;
    record.end_seconds = running + duration;
    record.duration = duration;
    record.source_index = firstSourced ? firstSourced.source_index : null;
    record.source_start = firstSourced ? firstSourced.source_start : 0;
    record.audio_parts = parts;
    record.visual_input = visualInput;
    record.visual_kind = kind;
    record.caption_words = captionWords;
    record.caption_text = captionWords.map((w) => w.word).join(' ');
    record.narration_segments = parts.map((p) => ({
      segment_id: p.segment_id, speaker_id: p.speaker_id, text: p.text, delivery_mode: p.delivery_mode,
      start_seconds: running + p.target_start, end_seconds: running + p.target_start + p.duration,
    }));
    record.narration_text = parts.map((p) => p.text).join(' ');
    record.has_audio_placeholder = hasPlaceholder;
    record.audio_warnings = speech.warnings.filter((w) => w.scene_number === number);
    record.narration_continues = false;
    running += duration;
    records.push(record);
  });

  const review = [];
  for (const id of [...speech.review_source_ids, ...pictures.review_source_ids]) if (!review.includes(id)) review.push(id);
  return {
    status: 'ready', scenes: records, missing: [], duration: running, audio_alignment: 'recording_assignments_v3',
    review_source_ids: review, warnings: speech.warnings, has_audio_placeholders: anyPlaceholder,
  };
}
