// The preparation engine: aligns the user's recordings to the script, renders
// clips, captions and placeholders with ffmpeg and writes a CapCut draft into
// the job folder. Run as a program it performs one build:
//   engine.mjs <input.json> <job folder>
// Loaded as a module it only offers its operations.

import {
  num, speechTokens, sceneSpeechUnits, speechSelection, asList, asObject, isBlank, roundHalfUp,
  structuredCopy as copy,
} from './scene-inputs.mjs';
import { planRecordings, captionSpellings } from './recording-alignment.mjs';
import { scenePlan } from './capcut-planning.mjs';
import { wrapText, captionGroups, plannedTextEvents } from './text-layout.mjs';
import { recordingLayers } from './recording-layers.mjs';

export const tokens = speechTokens;

const MISSING_SPEECH = 'No complete consecutive speech match. Check the recording or transcription.';
const UNLINKED_SHOT = 'This recorded shot has no linked narration timing. Review its scene/audio links before preparation.';
const CAPTION_WARNING = 'Review speech captions against the recording in CapCut. Name spellings use approved-script hints; other wording differences remain as transcribed. The recording and word timing are unchanged.';

const micros = (seconds) => roundHalfUp(seconds * 1_000_000);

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

function guideEntry(guide, number) {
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

// ---------------------------------------------------------------- files and tools

function join(...parts) {
  return parts.filter((p) => p !== '').join('/').replace(/\/{2,}/g, '/');
}
const baseName = (path) => path.split(/[\\/]/).pop();
const dirName = (path) => {
  const index = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return index < 0 ? '.' : path.slice(0, index) || '/';
};

export function save(path, value) {
  Deno.mkdirSync(dirName(path), { recursive: true });
  Deno.writeTextFileSync(path, JSON.stringify(value, null, 2));
}

function readJson(path) {
  return JSON.parse(Deno.readTextFileSync(path));
}

function exists(path) {
  try {
    Deno.statSync(path);
    return true;
  } catch {
    return false;
  }
}

function fileSize(path) {
  try {
    return Deno.statSync(path).size;
  } catch {
    return -1;
  }
}

function progress(message) {
  writeAll(Deno.stdout, `${JSON.stringify({ event: 'progress', message })}\n`);
}

function writeAll(stream, text) {
  const bytes = new TextEncoder().encode(text);
  for (let written = 0; written < bytes.length;) written += stream.writeSync(bytes.subarray(written));
}

/** The engine's environment minus loader overrides: the runtime refuses to
 * start a named executable while such variables are set. */
function childEnvironment() {
  const env = {};
  for (const [name, value] of Object.entries(Deno.env.toObject())) {
    if (/^(LD_|DYLD_)/i.test(name)) continue;
    env[name] = value;
  }
  return env;
}

const decoder = new TextDecoder();

/** Numbers as plain decimal text in their shortest round-trip digits; ffmpeg
 * reads no exponent form, which very small or large numbers would get. */
export function argumentText(value) {
  if (typeof value !== 'number') return String(value);
  const text = String(value);
  const match = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!match) return text;
  const [, sign, lead, rest = '', exponentText] = match;
  const digits = lead + rest;
  const exponent = Number(exponentText);
  if (exponent < 0) return `${sign}0.${'0'.repeat(-exponent - 1)}${digits}`;
  return `${sign}${digits}${'0'.repeat(Math.max(0, exponent - rest.length))}`;
}

class MediaTools {
  constructor(input, jobDir) {
    this.ffmpeg = String(input.ffmpeg ?? '');
    this.jobDir = jobDir;
    this.logPath = join(jobDir, 'media-processing.log');
    this.renders = new Map();
    this.env = childEnvironment();
    this.ffprobe = null;
    if (typeof input.ffprobe === 'string' && input.ffprobe !== '') {
      this.ffprobe = input.ffprobe;
    } else if (baseName(this.ffmpeg).startsWith('ffmpeg')) {
      const guess = join(dirName(this.ffmpeg), this.ffmpeg.endsWith('.exe') ? 'ffprobe.exe' : 'ffprobe');
      if (exists(guess)) this.ffprobe = guess;
    }
  }

  log(entry) {
    Deno.writeTextFileSync(this.logPath, `${JSON.stringify(entry)}\n`, { append: true });
  }

  run(executable, args, captureStdout) {
    try {
      const output = new Deno.Command(executable, {
        args, cwd: this.jobDir, stdin: 'null', stdout: captureStdout ? 'piped' : 'null', stderr: 'piped',
        env: this.env, clearEnv: true,
      }).outputSync();
      return {
        code: output.code, signal: output.signal ?? null, launchError: '',
        stdout: captureStdout ? decoder.decode(output.stdout) : '', stderr: decoder.decode(output.stderr),
      };
    } catch (error) {
      return { code: null, signal: null, launchError: String(error?.message ?? error), stdout: '', stderr: '' };
    }
  }

  ff(renderArgs, repeat = false) {
    const args = ['-v', 'warning', '-nostdin', '-y', ...renderArgs.map(argumentText)];
    this.log({ event: 'start', executable: this.ffmpeg, args });
    const result = this.run(this.ffmpeg, args, false);
    this.log({ event: 'exit', code: result.code, signal: result.signal, launch_error: result.launchError, stderr: result.stderr.slice(-16000) });
    if (result.launchError !== '' || result.code !== 0) {
      const exit = result.code === null ? 'unavailable' : `${result.code} (0x${(result.code >>> 0).toString(16).toUpperCase()})`;
      const signal = result.signal ? `; signal ${result.signal}` : '';
      const detail = [result.launchError, result.stderr.trim(), 'FFmpeg exited without an error message.'].find((t) => t !== '');
      throw new Error(`Local media processing failed; exit ${exit}${signal}: ${detail.slice(-2400)} Full details: ${this.logPath}`);
    }
    const output = String(renderArgs[renderArgs.length - 1]);
    this.renders.set(output, renderArgs);
    if (/\.(mp4|wav|jpg)$/i.test(output) && fileSize(output) < 128) {
      this.log({ event: 'empty_output', path: output, retried: repeat });
      if (repeat) {
        throw new Error(`Local processing produced an empty media file: ${baseName(output)}. Prepare the project again. Full details: ${this.logPath}`);
      }
      progress('Retrying an incomplete local media file…');
      this.ff(renderArgs, true);
    }
  }

  /** Returns null when the file holds the stream kind at the expected length,
   * else the reason it failed. */
  inspect(file, kind, expected) {
    const result = this.run(this.ffprobe, ['-v', 'error', '-show_format', '-show_streams', '-of', 'json', file], true);
    if (result.launchError !== '') return result.launchError;
    if (result.code !== 0) return result.stderr !== '' ? result.stderr : 'The clip could not be opened.';
    let probe;
    try {
      probe = JSON.parse(result.stdout);
    } catch {
      return 'The clip could not be opened.';
    }
    const duration = num(probe?.format?.duration);
    const streams = asList(probe?.streams);
    if (!Number.isFinite(duration) || !(duration > 0) || Math.abs(duration - expected) > 0.15 ||
      !streams.some((s) => s && s.codec_type === kind)) {
      return 'Incomplete media stream or incorrect duration.';
    }
    return null;
  }

  check(file, kind, expected) {
    const reason = this.inspect(file, kind, expected);
    if (reason === null) return;
    const render = this.renders.get(file);
    if (!render) throw new Error(`Prepared media could not be validated: ${baseName(file)}`);
    this.log({ event: 'repair_output', path: file, reason });
    this.ff(render, true);
    const again = this.inspect(file, kind, expected);
    if (again !== null) throw new Error(`Prepared media validation failed for ${baseName(file)}. Prepare the project again. ${again}`);
  }
}

// ---------------------------------------------------------------- draft

const CANVASES = { '9:16': [1080, 1920], '16:9': [1920, 1080], '1:1': [1080, 1080] };

const newId = () => crypto.randomUUID().toUpperCase();
const uniqueId = () => crypto.randomUUID().replace(/-/g, '');

class Draft {
  constructor(jobDir, ratio) {
    const templates = join(jobDir, 'templates');
    this.sample = readJson(join(templates, 'sample.json'));
    this.textTemplate = readJson(join(templates, 'text.json'));
    const empty = readJson(join(templates, 'empty.json'));
    this.now = Date.now() * 1000;
    this.nowSeconds = Math.floor(this.now / 1_000_000);
    this.projectId = newId();
    this.timelineId = newId();
    this.projectRecordId = newId();
    this.name = `Kelvaro ${this.projectId.slice(0, 8)}`;
    this.ratio = ratio;
    [this.width, this.height] = CANVASES[ratio];
    this.entries = [];
    const draft = empty;
    draft.id = this.timelineId;
    draft.name = this.name;
    draft.create_time = 0;
    draft.update_time = 0;
    draft.path = '';
    draft.fps = 30;
    draft.canvas_config = { ...asObject(draft.canvas_config), ratio, width: this.width, height: this.height };
    draft.tracks = [];
    for (const key of Object.keys(asObject(draft.materials))) if (Array.isArray(draft.materials[key])) draft.materials[key] = [];
    this.content = draft;
    const sampleTracks = asList(this.sample.tracks);
    this.videoSegmentTemplate = sampleTracks[2].segments[0];
    this.audioSegmentTemplate = sampleTracks[3].segments[0];
    this.videoMaterialTemplate = this.sample.materials.videos[1];
    this.audioMaterialTemplate = this.sample.materials.audios[0];
  }

  track(type, name) {
    const track = { id: newId(), type, name, segments: [], flag: 0, attribute: 0, is_default_name: false };
    this.content.tracks.push(track);
    return track;
  }

  material(fileName, kind, duration, width = 0, height = 0) {
    const material = copy(kind === 'video' ? this.videoMaterialTemplate : this.audioMaterialTemplate);
    material.id = newId();
    material.unique_id = uniqueId();
    material.path = `__PROJECT_FOLDER__/Media/${fileName}`;
    material.material_name = fileName;
    material.name = fileName;
    material.duration = duration;
    material.local_material_id = newId();
    material.has_audio = false;
    material.width = width;
    material.height = height;
    if (kind === 'audio') {
      material.type = 'extract_music';
      material.music_id = newId();
    }
    this.content.materials[kind === 'video' ? 'videos' : 'audios'].push(material);
    this.entries.push({
      ai_group_type: '', create_time: this.nowSeconds, duration, enter_from: 0, extra_info: fileName,
      file_Path: material.path, height, id: material.local_material_id, import_time: this.nowSeconds,
      import_time_ms: this.now, item_source: 1, material_color_tag: '', md5: '',
      metetype: kind === 'video' ? 'video' : 'music', roughcut_time_range: { start: 0, duration },
      sub_time_range: { start: -1, duration: -1 }, type: 0, width,
    });
    return material;
  }

  segment(track, material, start, duration, kind) {
    const template = kind === 'video' ? this.videoSegmentTemplate : this.audioSegmentTemplate;
    const segment = copy(template);
    segment.id = newId();
    segment.material_id = material.id;
    segment.source_timerange = { start: 0, duration };
    segment.target_timerange = { start, duration };
    segment.volume = kind === 'video' ? 0 : 1;
    segment.render_index = 0;
    segment.track_render_index = 0;
    this.dependencies(template, segment);
    track.segments.push(segment);
    return segment;
  }

  dependencies(template, segment) {
    segment.extra_material_refs = [];
    const lists = asObject(this.sample.materials);
    for (const ref of asList(template.extra_material_refs)) {
      for (const [listName, list] of Object.entries(lists)) {
        const found = asList(list).find((m) => m && m.id === ref);
        if (!found) continue;
        const material = copy(found);
        material.id = newId();
        if (listName === 'audio_fades') {
          material.fade_in_duration = 0;
          material.fade_out_duration = 0;
        }
        if (!Array.isArray(this.content.materials[listName])) this.content.materials[listName] = [];
        this.content.materials[listName].push(material);
        segment.extra_material_refs.push(material.id);
        break;
      }
    }
  }

  text(track, text, start, duration, cardKind) {
    if (!(duration > 0) || isBlank(text)) return;
    const caption = cardKind === 'caption';
    const wrapped = wrapText(text, caption ? 30 : 32).join('\n');
    const material = copy(this.textTemplate.material);
    const content = JSON.parse(material.content);
    for (const style of asList(content.styles)) {
      style.fill = { alpha: 1, content: { render_type: 'solid', solid: { alpha: 1, color: [1, 1, 1] } } };
      style.range = [0, [...wrapped].length];
      style.size = caption ? 10 : 12;
      style.bold = true;
      style.italic = false;
      style.underline = false;
      style.strokes = [{ content: { solid: { alpha: 1, color: [0, 0, 0] } }, width: 0.065 }];
    }
    content.text = wrapped;
    material.id = newId();
    material.content = JSON.stringify(content);
    material.alignment = 1;
    material.line_spacing = 0.06;
    material.line_feed = 1;
    material.line_max_width = 0.8;
    material.force_apply_line_max_width = true;
    const speed = { id: newId(), type: 'speed', mode: 0, speed: 1, curve_speed: null };
    const segment = copy(this.textTemplate.segment);
    segment.id = newId();
    segment.material_id = material.id;
    segment.target_timerange = { start, duration };
    segment.extra_material_refs = [speed.id];
    segment.group_id = '';
    segment.render_index = caption ? 14000 : 15000;
    segment.clip = asObject(segment.clip);
    segment.clip.transform = { x: 0, y: caption ? -0.62 : 0.6 };
    segment.clip.scale = { x: 1, y: 1 };
    this.content.materials.texts.push(material);
    this.content.materials.speeds.push(speed);
    track.segments.push(segment);
  }
}

function canvasRatio(blueprint) {
  const ratio = blueprint?.aspect_ratio || blueprint?.creative_direction?.aspect_ratio || '9:16';
  return Object.hasOwn(CANVASES, ratio) ? ratio : '9:16';
}

// ---------------------------------------------------------------- build

const pad3 = (n) => String(n).padStart(3, '0');
const fileSafe = (text) => String(text).replace(/[^A-Za-z0-9_-]/g, '_');
const SCENE_PROMPT = /^Scene \d+ · [\d.]+ seconds/;

function firstText(...values) {
  return values.find((v) => typeof v === 'string' && v.trim() !== '');
}

function canvasFilter(width, height) {
  return `scale=${width}:${height}:force_original_aspect_ratio=decrease,pad=${width}:${height}:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=30`;
}

function partsOf(scene, duration) {
  const parts = asList(scene.source_parts);
  if (parts.length) return parts;
  return [{ source_index: scene.source_index, source_start: num(scene.source_start), duration }];
}

function chooseAlignment(input) {
  const blueprint = input.blueprint;
  const plan = input.media_plan;
  if (plan && plan.active === true) return alignSceneInputs(blueprint, input.sources, plan, input.mode, input.guide);
  return alignAudioTimeline(blueprint, input.sources, input.mode) ?? align(blueprint.scenes, input.sources, input.mode);
}

export function build(input, jobDir) {
  if (!input.blueprint || typeof input.blueprint !== 'object') throw new TypeError('The engine input has no blueprint object.');
  if (!input.guide || typeof input.guide !== 'object') throw new TypeError('The engine input has no guide object.');
  const blueprint = input.blueprint;
  const guide = input.guide;
  const mode = input.mode;
  const sources = asList(input.sources);
  const plan = asObject(input.media_plan);

  // 1-3. Alignment.
  const timeline = chooseAlignment(input);
  Deno.mkdirSync(jobDir, { recursive: true });
  save(join(jobDir, 'alignment.json'), timeline);
  if (timeline.status !== 'ready') return timeline;

  // 4. Recorded shots that received no speech interval.
  const unlinked = [];
  timeline.scenes.forEach((scene, index) => {
    if (Array.isArray(scene.audio_parts) || scene.source_index !== null) return;
    const number = scene.scene_number ?? index + 1;
    if (scenePlan(scene, guideEntry(guide, num(number)), mode).requiresPlaceholder) return;
    unlinked.push({ scene_number: number, script: typeof scene.spoken_text === 'string' ? scene.spoken_text : '', reason: UNLINKED_SHOT });
  });
  if (unlinked.length) {
    timeline.status = 'needs_recording';
    timeline.missing = unlinked;
    save(join(jobDir, 'alignment.json'), timeline);
    return timeline;
  }

  // 5. The project folder is never reused.
  const payload = join(jobDir, 'Payload');
  if (exists(payload)) throw new Error('Prepared project folder already exists. Start a new preparation.');
  const media = join(payload, 'Media');
  Deno.mkdirSync(media, { recursive: true });
  const mediaPath = (name) => join(media, name);

  // 6. Draft set-up and tracks.
  const ratio = canvasRatio(blueprint);
  const draft = new Draft(jobDir, ratio);
  const { width, height } = draft;
  const filter = canvasFilter(width, height);
  const tools = new MediaTools(input, jobDir);
  const recordMyself = mode === 'record_myself';
  const mainTrack = draft.track('video', recordMyself ? 'Creator recording — underlying performance' : 'Scenes');
  const overlayTrack = recordMyself ? draft.track('video', 'B-roll and graphics — replace or delete') : null;
  const narrationTrack = draft.track('audio', 'Narration');
  const captionTrack = draft.track('text', 'Speech captions — delete to remove');
  const headlineTrack = draft.track('text', 'Headlines and callouts — delete to remove');
  const speakerTracks = new Map();
  const trackFor = (speaker) => {
    if (speakerTracks.has(speaker)) return speakerTracks.get(speaker);
    let track;
    if (speakerTracks.size === 0) {
      track = narrationTrack;
      track.name = speaker;
    } else {
      track = draft.track('audio', speaker);
    }
    speakerTracks.set(speaker, track);
    return track;
  };
  const placePicture = (track, file, start, duration) => {
    const material = draft.material(file, 'video', duration, width, height);
    return draft.segment(track, material, start, duration, 'video');
  };
  const placeSound = (track, file, start, duration) => {
    const material = draft.material(file, 'audio', duration);
    return draft.segment(track, material, start, duration, 'audio');
  };

  // 7. Continuous creator recording.
  const spans = recordingLayers(timeline.scenes, sources, mode);
  timeline.recording_layers = spans;
  spans.forEach((span, i) => {
    progress(`Preparing continuous creator recording ${i + 1}/${spans.length}…`);
    const file = `CREATOR_RECORDING_${pad3(i + 1)}.mp4`;
    const source = sources[span.source_index];
    tools.ff([
      '-ss', span.source_start, '-t', Math.min(span.source_duration, num(source.duration) - span.source_start), '-i', source.path,
      '-t', span.duration, '-vf', `${filter},tpad=stop_mode=clone:stop_duration=${argumentText(span.duration)},setpts=PTS-STARTPTS`,
      '-an', '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '20', '-threads', '2', '-pix_fmt', 'yuv420p', mediaPath(file),
    ]);
    span.filename = file;
    placePicture(mainTrack, file, micros(span.start), micros(span.duration));
  });

  // 8. Scenes.
  const context = asList(blueprint.audio_timeline).map((p) => p?.text).filter((t) => typeof t === 'string').join(' ');
  const blueprintScenes = asList(blueprint.scenes);
  let total = 0;
  timeline.scenes.forEach((scene, i) => {
    const number = num(scene.scene_number ?? i + 1);
    const entry = guideEntry(guide, number);
    const D = num(scene.duration);
    const U = Math.max(1, micros(D));
    const start = total;
    total += U;
    scene.start_seconds = start / 1_000_000;
    scene.end_seconds = total / 1_000_000;
    const planned = scenePlan(scene, entry, mode);
    scene.visual_role = planned.visualRole;
    scene.footage_source = planned.footageSource;
    const sceneInputs = Array.isArray(scene.audio_parts);
    const generated = sceneInputs ? !scene.visual_input : planned.requiresPlaceholder;
    const visualChoice = asObject(asObject(plan.visuals)[number] ?? asObject(plan.visuals)[String(number)]);
    const baseOnly = scene.recording_base_available === true && scene.visual_role === 'creator' && !visualChoice.asset_uuid &&
      [undefined, null, '', 'auto', 'recording'].includes(visualChoice.kind);
    if (sceneInputs) {
      scene.footage_source = scene.visual_input ? 'record'
        : scene.visual_kind === 'assemble' || scene.visual_kind === 'graphic' ? 'assemble' : 'generate';
    }
    const prefix = `S${pad3(number)}`;
    const pictureFile = scene.footage_source === 'assemble' ? `${prefix}_GRAPHIC.mp4` : generated ? `${prefix}_GENERATE.mp4` : `${prefix}_CREATOR.mp4`;
    scene.visual_filename = pictureFile;
    progress(`Preparing scene ${i + 1}/${timeline.scenes.length} locally…`);

    // Picture.
    if (baseOnly) {
      const span = spans.find((s) => s.scene_numbers.includes(scene.scene_number) || s.scene_numbers.some((n) => num(n) === number));
      scene.visual_filename = span.filename;
      scene.visual_file_duration = span.duration;
      scene.visual_layer = 'recording';
    } else {
      const output = mediaPath(pictureFile);
      if (generated) {
        const args = ['-f', 'lavfi', '-i', `color=c=0x193846:s=${width}x${height}:r=30`, '-t', D];
        if (exists(join(jobDir, 'placeholder-font.ttf'))) {
          args.push('-vf', `drawtext=fontfile=placeholder-font.ttf:text='SCENE ${number} - REPLACE':fontsize=48:fontcolor=white:x=(w-tw)/2:y=(h-th)/2`);
        }
        args.push('-an', '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '28', '-threads', '2', '-pix_fmt', 'yuv420p', output);
        tools.ff(args);
      } else if (scene.visual_input) {
        const visual = scene.visual_input;
        const source = sources[visual.source_index];
        if (visual.is_image) {
          tools.ff(['-loop', '1', '-i', source.path, '-t', D, '-vf', filter, '-an', '-c:v', 'libx264', '-preset', 'veryfast', '-threads', '2', '-pix_fmt', 'yuv420p', output]);
        } else {
          const available = num(source.duration) - num(visual.source_start);
          if (available <= 0.01) throw new Error(`Scene ${number}: recording is too short at this position.`);
          scene.visual_extended = available < D;
          tools.ff([
            '-ss', num(visual.source_start), '-i', source.path, '-t', D,
            '-vf', `${filter},tpad=start_mode=clone:start_duration=${argumentText(num(visual.lead_silence) || 0)},tpad=stop_mode=clone:stop_duration=${argumentText(D)},setpts=PTS-STARTPTS`,
            '-an', '-c:v', 'libx264', '-preset', 'veryfast', '-threads', '2', '-pix_fmt', 'yuv420p', output,
          ]);
        }
      } else {
        const parts = partsOf(scene, D);
        const args = [];
        for (const part of parts) args.push('-ss', num(part.source_start), '-t', num(part.duration), '-i', sources[part.source_index].path);
        const graph = parts.map((_, k) => `[${k}:v]${filter},setpts=PTS-STARTPTS[v${k}]`);
        graph.push(`${parts.map((_, k) => `[v${k}]`).join('')}concat=n=${parts.length}:v=1:a=0[out]`);
        args.push('-filter_complex', graph.join(';'), '-map', '[out]', '-an', '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '20', '-threads', '2', '-pix_fmt', 'yuv420p', output);
        tools.ff(args);
      }
      if (scene.recording_base_available === true) {
        const segment = placePicture(overlayTrack ?? mainTrack, pictureFile, start, U);
        segment.render_index = 100;
        segment.track_render_index = 1;
        scene.visual_layer = 'overlay';
      } else {
        placePicture(mainTrack, pictureFile, start, U);
        scene.visual_layer = 'main';
      }
    }

    // Sound.
    if (sceneInputs) {
      scene.audio_files = [];
      scene.audio_parts.forEach((part, k) => {
        const partMicros = micros(part.duration);
        // A placeholder cut to nothing by the scene's end has no sound to make.
        if (partMicros <= 0) return;
        const file = `${prefix}_${fileSafe(part.speaker_id)}_${part.placeholder ? 'AUDIO_PLACEHOLDER' : 'SPEECH'}_${k}.wav`;
        if (part.placeholder) {
          tools.ff(['-f', 'lavfi', '-i', 'anullsrc=r=48000:cl=mono', '-t', part.duration, '-c:a', 'pcm_s16le', mediaPath(file)]);
        } else {
          tools.ff(['-ss', part.source_start, '-i', sources[part.source_index].path, '-t', part.duration, '-vn', '-af', 'aresample=48000,aformat=channel_layouts=mono,apad', '-c:a', 'pcm_s16le', mediaPath(file)]);
        }
        placeSound(trackFor(String(part.speaker_id)), file, start + micros(part.target_start), partMicros);
        scene.audio_files.push({ speaker_id: part.speaker_id, filename: file, placeholder: part.placeholder === true });
      });
    } else if (scene.source_index !== null && scene.source_index !== undefined) {
      const file = `${prefix}_NARRATION.wav`;
      const parts = partsOf(scene, D);
      const args = [];
      for (const part of parts) args.push('-ss', num(part.source_start), '-t', num(part.duration), '-i', sources[part.source_index].path);
      const graph = parts.map((_, k) => `[${k}:a]aresample=48000,aformat=channel_layouts=mono,asetpts=PTS-STARTPTS[a${k}]`);
      graph.push(`${parts.map((_, k) => `[a${k}]`).join('')}concat=n=${parts.length}:v=0:a=1[out]`);
      args.push('-filter_complex', graph.join(';'), '-map', '[out]', '-vn', '-c:a', 'pcm_s16le', mediaPath(file));
      tools.ff(args);
      placeSound(narrationTrack, file, start, U);
    }

    // Caption check and caption cards.
    const bpScene = asObject(blueprintScenes[i]);
    const check = captionSpellings(asList(scene.caption_words), typeof bpScene.spoken_text === 'string' ? bpScene.spoken_text : '', context);
    scene.caption_review = check.reviewRequired;
    scene.caption_corrections = check.corrections;
    if (check.words.length && check.reviewRequired) {
      if (!Array.isArray(timeline.warnings)) timeline.warnings = [];
      timeline.warnings.push({ scene_number: scene.scene_number ?? i + 1, reason: CAPTION_WARNING });
    }
    let captionWords = check.words;
    if (!Array.isArray(scene.narration_segments) && captionWords.length === 0) {
      const spoken = String(scene.spoken_text ?? '').trim().split(/\s+/u).filter(Boolean);
      captionWords = spoken.map((word, j) => ({ word, start: (D * j) / spoken.length, end: (D * (j + 1)) / spoken.length }));
    }
    for (const group of captionGroups(captionWords)) {
      const a = micros(group[0].start);
      const b = micros(group[group.length - 1].end);
      draft.text(captionTrack, group.map((w) => w.word).join(' '), start + a, b - a, 'caption');
    }

    // Headline and callout cards.
    scene.on_screen_text = entry.on_screen_text !== undefined && entry.on_screen_text !== null ? entry.on_screen_text : scene.on_screen_text ?? null;
    scene.editing_notes = firstText(entry.edit_notes, scene.editing_direction) ?? '';
    scene.editing_overlays = [entry.editing_overlays, scene.editing_overlays, []].find((v) => v !== undefined && v !== null);
    const plannedScene = { ...scene, start_seconds: num(bpScene.start_seconds), end_seconds: num(bpScene.end_seconds) };
    scene.text_events = plannedTextEvents(plannedScene, entry, D, blueprint);
    for (const card of scene.text_events) {
      draft.text(headlineTrack, card.text, start + micros(card.start), micros(card.duration), 'headline');
    }

    // Notes for the user.
    scene.placeholder = generated && !baseOnly ? pictureFile : null;
    let prompt = '';
    if (generated) {
      prompt = firstText(
        asObject(plan.motion_prompts)[number] ?? asObject(plan.motion_prompts)[String(number)],
        entry.motion_prompt, entry.b_roll_generation_prompt, entry.b_roll_film_direction, entry.what_to_show,
        scene.visual_direction, scene.video_prompt, scene.motion_prompt, scene.image_prompt, scene.image_brief,
      ) ?? '';
      prompt = prompt.replace(SCENE_PROMPT, `Scene ${number} · ${D.toFixed(2)} seconds`);
    }
    scene.motion_prompt = prompt;
    scene.audio_instructions = firstText(entry.audio_instructions) ??
      'Keep the prepared narration; mute generated clip audio unless dialogue is explicitly required.';
    scene.reference_filename = generated && scene.footage_source !== 'assemble' && asObject(scene.image_strategy).method !== 'none'
      ? `${prefix}_REFERENCE.jpg` : null;
  });

  // 9. Music placeholder.
  const music = asObject(plan.music);
  if (music.required === true) {
    tools.ff(['-f', 'lavfi', '-i', 'anullsrc=r=48000:cl=stereo', '-t', total / 1_000_000, '-c:a', 'pcm_s16le', mediaPath('MUSIC_PLACEHOLDER.wav')]);
    placeSound(draft.track('audio', 'Music placeholder - replace in editor'), 'MUSIC_PLACEHOLDER.wav', 0, total);
    timeline.music_file = 'MUSIC_PLACEHOLDER.wav';
    timeline.music_placeholder = true;
    timeline.music_prompt = typeof music.prompt === 'string' ? music.prompt : '';
  }

  // 10. Probe every clip; make a failing one once more.
  if (tools.ffprobe) {
    progress('Validating prepared audio and video files…');
    for (const [list, kind] of [[draft.content.materials.videos, 'video'], [draft.content.materials.audios, 'audio']]) {
      for (const material of list) tools.check(mediaPath(material.material_name || material.name), kind, material.duration / 1_000_000);
    }
    timeline.media_validated = true;
  }

  // 11. Totals.
  timeline.duration = total / 1_000_000;
  timeline.media_folder = media;
  draft.content.duration = total;

  // 12-13. Project files.
  writeProject(jobDir, payload, draft, tools, timeline);

  // 14.
  save(join(jobDir, 'result.json'), timeline);
  return timeline;
}

function writeProject(jobDir, payload, draft, tools, timeline) {
  const templates = join(jobDir, 'templates');
  const timelineDir = join(payload, 'Timelines', draft.timelineId);
  save(join(payload, 'draft_content.json'), draft.content);
  save(join(timelineDir, 'draft_content.json'), draft.content);

  const meta = readJson(join(templates, 'meta.json'));
  meta.draft_id = draft.projectId;
  meta.draft_name = draft.name;
  meta.draft_fold_path = '__PROJECT_FOLDER__';
  meta.draft_root_path = '__PROJECTS_ROOT__';
  meta.tm_draft_create = draft.now;
  meta.tm_draft_modified = draft.now;
  meta.tm_duration = draft.content.duration;
  let size = 0;
  for (const item of Deno.readDirSync(join(payload, 'Media'))) size += Deno.statSync(join(payload, 'Media', item.name)).size;
  meta.draft_timeline_materials_size_ = size;
  for (const entry of asList(meta.draft_materials)) entry.value = [];
  if (asList(meta.draft_materials).length) meta.draft_materials[0].value = draft.entries;
  save(join(payload, 'draft_meta_info.json'), meta);

  const project = readJson(join(templates, 'project.json'));
  project.id = draft.projectRecordId;
  project.main_timeline_id = draft.timelineId;
  project.create_time = draft.now;
  project.update_time = draft.now;
  project.timelines = [{ create_time: draft.now, id: draft.timelineId, is_marked_delete: false, name: draft.name, update_time: draft.now }];
  save(join(payload, 'Timelines', 'project.json'), project);

  save(join(payload, 'timeline_layout.json'), {
    dockItems: [{ dockIndex: 0, ratio: 1, timelineIds: [draft.timelineId], timelineNames: [draft.name] }],
    layoutOrientation: 1,
  });

  const attachments = readJson(join(templates, 'attachments.json'));
  for (const [relative, value] of Object.entries(attachments)) {
    save(join(payload, relative), value);
    save(join(timelineDir, relative), value);
  }

  const first = draft.content.materials.videos[0];
  const cover = join(payload, 'draft_cover.jpg');
  tools.ff(['-i', join(payload, 'Media', first.material_name), '-frames:v', '1', '-vf', 'scale=270:480:force_original_aspect_ratio=decrease', cover]);
  Deno.copyFileSync(cover, join(timelineDir, 'draft_cover.jpg'));

  Deno.writeTextFileSync(join(payload, 'draft_settings'),
    `[General]\ndraft_create_time=${draft.nowSeconds}\ndraft_last_edit_time=${draft.nowSeconds}\n`);

  save(join(payload, 'Scene-Instructions.json'), timeline);
  Deno.writeTextFileSync(join(payload, 'Instructions.txt'), instructions(timeline, draft.ratio));
}

function instructions(timeline, ratio) {
  const lines = ['Kelvaro — CapCut instructions'];
  if (asList(timeline.recording_layers).length) {
    lines.push('CONTINUOUS RECORDING: The Creator recording track remains underneath B-roll and graphics. Replace numbered clips on the B-roll and graphics track, or delete them to reveal your original performance. Do not insert extra timeline time. The prepared voice continues underneath; keep replacement video audio muted.');
  }
  if (asList(timeline.review_source_ids).length) {
    lines.push('FULL RECORDINGS: Intact recordings are included in CapCut Import/Media as FULL_RECORDING_*. Use them when adjusting suggested scene boundaries.');
  }
  for (const warning of asList(timeline.warnings)) lines.push(`Scene ${warning.scene_number}: ${warning.reason}`);
  lines.push('TEXT: Speech captions and Headlines and callouts are separate editable text tracks. Delete individual text clips, or select all clips on either named track and delete them to remove that text category. Text is not burned into your video.');
  lines.push('Record, create or generate each missing visual as instructed and replace its numbered placeholder in CapCut. Keep the prepared narration. Trim longer results; extend/regenerate shorter ones without truncating speech. AI speakers require a compatible lip-sync workflow. Replace MUSIC_PLACEHOLDER.wav with your chosen music when included. No sound-effect tracks are added.');
  lines.push('');
  timeline.scenes.forEach((scene, i) => {
    if (scene.placeholder === null || scene.placeholder === undefined) return;
    const onScreen = Array.isArray(scene.on_screen_text) ? scene.on_screen_text.join(',') : scene.on_screen_text;
    lines.push(
      '='.repeat(64),
      `Scene ${num(scene.scene_number ?? i + 1)}: ${scene.placeholder}`,
      `Duration: ${num(scene.duration).toFixed(3)} seconds; ${ratio}`,
      `Reference: ${scene.reference_filename ?? 'No image required'}`,
      `Footage source: ${scene.footage_source}`,
      '',
      'BEGIN VIDEO PROMPT — copy only the text between these markers',
      '',
      scene.motion_prompt ?? '',
      '',
      'END VIDEO PROMPT',
      '',
      'PRODUCTION NOTES — do not paste into the video generator',
      `Script: ${firstText(scene.narration_text, scene.spoken_text) ?? '(no speech planned)'}`,
      `Exact on-screen text: ${onScreen === undefined || onScreen === null || onScreen === '' ? '(none)' : onScreen}`,
      `Editing: ${scene.editing_notes}`,
      `Audio: ${scene.audio_instructions}`,
      '',
    );
  });
  return lines.join('\n');
}

// ---------------------------------------------------------------- program

function absolute(path) {
  if (path.startsWith('/') || /^[A-Za-z]:[\\/]/.test(path) || path.startsWith('\\\\')) return path;
  return join(Deno.cwd(), path);
}

function main(args) {
  try {
    const input = JSON.parse(Deno.readTextFileSync(args[0]));
    const jobDir = absolute(args[1]);
    const result = build(input, jobDir);
    save(join(jobDir, 'result.json'), result);
  } catch (error) {
    const text = error instanceof Error ? (error.stack ?? `${error.name}: ${error.message}`) : String(error);
    writeAll(Deno.stderr, `${text}\n`);
    Deno.exit(1);
  }
}

if (import.meta.main) main(Deno.args);
