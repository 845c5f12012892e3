// Divides each chosen recording among the speech units it was chosen for, and
// repairs name spellings in captions from the approved script. Both rest on
// one global alignment of script tokens against transcript tokens, so an
// inserted or missing word does not upset what follows it.
// Pure module: no platform APIs, nothing runs at import.

import { num, speechTokens, speechSelection, recordingSelection } from './scene-inputs.mjs';

const HINT_CELL_LIMIT = 8_000_000;
const CAPTION_CELL_LIMIT = 2_000_000;
const BOUNDARY_WARNING = 'Suggested scene boundary needs review in CapCut. All recorded speech is retained; the full recording is included in Import/Media.';

const STEP_DIAGONAL = 0;
const STEP_DROP = 1;
const STEP_SKIP = 2;

export function transcriptWords(source) {
  const out = [];
  for (const entry of Array.isArray(source?.words) ? source.words : []) {
    const word = String(entry?.word ?? '').trim();
    if (word === '') continue;
    out.push({ word, start: num(entry.start), end: num(entry.end) });
  }
  return out;
}

/** Checks a chosen source before its words are trusted for cutting. */
export function validate(source) {
  const duration = num(source?.duration);
  if (!Number.isFinite(duration) || duration <= 0) throw new Error('Recording duration is invalid.');
  let previous = -Infinity;
  for (const entry of Array.isArray(source.words) ? source.words : []) {
    const start = num(entry?.start);
    const end = num(entry?.end);
    if (!Number.isFinite(start) || !Number.isFinite(end) || start < previous || end < start || end > duration + 0.5) {
      throw new Error('Invalid speech timestamps.');
    }
    previous = start;
  }
  return duration;
}

/** One entry per speech token: {token, first, last} with the word range it
 * came from. With joinAi, a spoken "A.I." matches a written "AI". */
function tokenEntries(words, joinAi = false) {
  const entries = [];
  words.forEach((w, index) => {
    for (const token of speechTokens(w.word)) entries.push({ token, first: index, last: index });
  });
  if (!joinAi) return entries;
  const joined = [];
  for (let i = 0; i < entries.length; i += 1) {
    if (entries[i].token === 'a' && entries[i + 1]?.token === 'i') {
      joined.push({ token: 'ai', first: entries[i].first, last: entries[i + 1].last });
      i += 1;
    } else {
      joined.push(entries[i]);
    }
  }
  return joined;
}

/**
 * Global alignment (Needleman–Wunsch) of expected against actual tokens.
 * Returns the diagonal pairs [expectedIndex, actualIndex] from the end back to
 * the start, or null when the lists are empty or too large for the limit.
 * One byte per cell keeps the path; two rows of scores suffice.
 */
export function alignTokens(expected, actual, cellLimit, diagonalScore) {
  const n = expected.length;
  const m = actual.length;
  if (n === 0 || m === 0 || (n + 1) * (m + 1) > cellLimit) return null;
  const width = m + 1;
  const steps = new Uint8Array((n + 1) * width);
  let previous = new Float64Array(width);
  let current = new Float64Array(width);
  for (let j = 0; j <= m; j += 1) {
    previous[j] = -j;
    steps[j] = STEP_SKIP;
  }
  for (let i = 1; i <= n; i += 1) {
    current[0] = -i;
    steps[i * width] = STEP_DROP;
    const e = expected[i - 1];
    for (let j = 1; j <= m; j += 1) {
      const diagonal = previous[j - 1] + diagonalScore(e, actual[j - 1], i - 1, j - 1);
      const drop = previous[j] - 1;
      const skip = current[j - 1] - 1;
      let best;
      let step;
      if (diagonal >= drop && diagonal >= skip) { best = diagonal; step = STEP_DIAGONAL; }
      else if (drop >= skip) { best = drop; step = STEP_DROP; }
      else { best = skip; step = STEP_SKIP; }
      current[j] = best;
      steps[i * width + j] = step;
    }
    [previous, current] = [current, previous];
  }
  const pairs = [];
  let i = n;
  let j = m;
  while (i > 0 || j > 0) {
    const step = steps[i * width + j];
    if (i > 0 && j > 0 && step === STEP_DIAGONAL) {
      pairs.push([i - 1, j - 1]);
      i -= 1;
      j -= 1;
    } else if (i > 0 && (j === 0 || step === STEP_DROP)) {
      i -= 1;
    } else {
      j -= 1;
    }
  }
  return pairs;
}

const plainScore = (a, b) => (a === b ? 3 : -1.5);

export function uniquePhrase(stream, phrase) {
  if (phrase.length < 3) return null;
  let found = null;
  outer: for (let p = 0; p + phrase.length <= stream.length; p += 1) {
    for (let k = 0; k < phrase.length; k += 1) if (stream[p + k].token !== phrase[k]) continue outer;
    if (found !== null) return null;
    found = p;
  }
  return found;
}

/** Places the cut between two units from their neighbouring words, else at
 * the pause nearest to the planned proportion. Times are interval-relative. */
export function boundary(words, leftText, rightText, target, minimum, intervalLength) {
  const stream = tokenEntries(words);
  const left = speechTokens(leftText).slice(-3);
  const right = speechTokens(rightText).slice(0, 3);
  const lp = uniquePhrase(stream, left);
  const rp = uniquePhrase(stream, right);
  let time = null;
  let method = 'suggested';
  if (lp !== null && rp !== null && lp + 3 <= rp) {
    time = (words[stream[lp + 2].last].end + words[stream[rp].first].start) / 2;
    method = 'anchored';
  } else if (rp !== null) {
    const start = words[stream[rp].first].start;
    time = rp === 0 ? start : (words[stream[rp - 1].last].end + start) / 2;
  } else if (lp !== null) {
    const end = words[stream[lp + 2].last].end;
    time = lp + 3 < stream.length ? (end + words[stream[lp + 3].first].start) / 2 : end;
  }
  if (time === null || !(time > minimum) || !(time < intervalLength)) {
    let best = null;
    for (let k = 0; k + 1 < words.length; k += 1) {
      const pause = (words[k].end + words[k + 1].start) / 2;
      if (!(pause > minimum && pause < intervalLength)) continue;
      if (best === null || Math.abs(pause - target) <= Math.abs(best - target)) best = pause;
    }
    time = best === null ? target : best;
    method = 'estimated';
  }
  return { time, method };
}

function occursMoreThanOnce(tokens, phrase) {
  if (phrase.length < 3) return false;
  let count = 0;
  outer: for (let p = 0; p + phrase.length <= tokens.length; p += 1) {
    for (let k = 0; k < phrase.length; k += 1) if (tokens[p + k] !== phrase[k]) continue outer;
    count += 1;
    if (count > 1) return true;
  }
  return false;
}

/** Boundary hints for the cuts between consecutive rows sharing one
 * recording interval: one {time, method} or null per cut. */
export function sequenceHints(rowTexts, words) {
  const actualEntries = tokenEntries(words, true);
  const actual = actualEntries.map((e) => e.token);
  const expected = [];
  const cuts = [];
  rowTexts.forEach((text, k) => {
    expected.push(...speechTokens(text));
    if (k < rowTexts.length - 1) cuts.push(expected.length);
  });
  const pairs = alignTokens(expected, actual, HINT_CELL_LIMIT, plainScore);
  if (!pairs) return cuts.map(() => null);
  const matched = new Int32Array(expected.length).fill(-1);
  for (const [i, j] of pairs) if (expected[i] === actual[j]) matched[i] = j;

  return cuts.map((c) => {
    let la = -1;
    for (let e = c - 1; e >= Math.max(0, c - 5); e -= 1) if (matched[e] >= 0) { la = e; break; }
    let ra = -1;
    for (let e = c; e <= Math.min(expected.length - 1, c + 5); e += 1) if (matched[e] >= 0) { ra = e; break; }
    if (la < 0 || ra < 0) return null;
    const lo = actualEntries[matched[la]].last + 1;
    const hi = actualEntries[matched[ra]].first;
    if (lo > hi) return null;
    let x = 0;
    for (let e = la + 1; e < c; e += 1) if (matched[e] < 0) x += 1;
    let y = 0;
    for (let e = c; e < ra; e += 1) if (matched[e] < 0) y += 1;
    const cutWord = x === 0 ? lo : y === 0 ? hi : Math.floor(lo + ((hi - lo) * x) / (x + y) + 0.5);
    if (cutWord <= 0 || cutWord >= words.length) return null;
    let before = 0;
    for (let e = Math.max(0, c - 5); e < c; e += 1) if (matched[e] >= 0) before += 1;
    let after = 0;
    for (let e = c; e < Math.min(expected.length, c + 5); e += 1) if (matched[e] >= 0) after += 1;
    const ambiguous = occursMoreThanOnce(actual, expected.slice(Math.max(0, c - 3), c)) ||
      occursMoreThanOnce(actual, expected.slice(c, c + 3));
    return {
      time: (words[cutWord - 1].end + words[cutWord].start) / 2,
      method: before >= 3 && after >= 3 && !ambiguous ? 'anchored' : 'suggested',
    };
  });
}

const PICTURE_SKIP = /voice.?(?:over|off)|off.?camera|narrat/i;

export function planRecordings(units, sources, plan, options = {}) {
  const pictures = options.recordings === true;
  const sourceList = Array.isArray(sources) ? sources : [];
  const groups = new Map();
  for (const unit of units) {
    if (pictures && PICTURE_SKIP.test(String(unit.delivery_mode ?? ''))) continue;
    const choice = pictures
      ? recordingSelection(plan, unit.speaker_id, unit.scene_number, unit.section_id)
      : speechSelection(plan, unit.speaker_id, unit.scene_number, unit.section_id, unit.key);
    if (!choice.asset_uuid) continue;
    const sourceIndex = sourceList.findIndex((s) => s && s.asset_uuid === choice.asset_uuid);
    if (sourceIndex < 0) {
      throw new Error(`Scene ${unit.scene_number}: selected recording is unavailable. Restore or replace the file.`);
    }
    const source = sourceList[sourceIndex];
    validate(source);
    if (!pictures && source.has_audio === false) {
      throw new Error(`Scene ${unit.scene_number}: selected speech recording has no audio.`);
    }
    const kind = choice.full === true ? 'full' : choice.section_id ? 'section' : 'scene';
    const ranged = choice.range_start !== undefined && choice.range_start !== null;
    const key = JSON.stringify([
      unit.speaker_id,
      ranged ? [unit.scene_number, choice.range_start, choice.range_end] : null,
      choice.asset_uuid,
      kind === 'full' ? 'full' : kind === 'section' ? String(choice.section_id) : unit.scene_number,
    ]);
    if (!groups.has(key)) groups.set(key, { choice, kind, sourceIndex, source, units: [] });
    groups.get(key).units.push(unit);
  }

  const parts = {};
  const warnings = [];
  const review = [];
  const addReview = (id) => { if (!review.includes(id)) review.push(id); };
  for (const group of groups.values()) {
    const rows = group.units
      .map((unit, order) => ({ unit, order }))
      .sort((a, b) => (a.unit.planned_start - b.unit.planned_start) || (a.unit.scene_number - b.unit.scene_number) || (a.order - b.order))
      .map((r) => r.unit);
    const duration = num(group.source.duration);
    const hasRange = group.choice.range_start !== undefined && group.choice.range_start !== null;
    const start = hasRange ? num(group.choice.range_start) : 0;
    const end = hasRange ? num(group.choice.range_end) : duration;
    if (!Number.isFinite(start) || !Number.isFinite(end) || start < 0 || !(end > start) || end > duration + 0.001) {
      throw new Error('Assigned audio interval is outside the recording.');
    }
    const length = end - start;
    const clamp = (t, hi) => Math.min(hi, Math.max(0, t));
    const words = transcriptWords(group.source)
      .filter((w) => {
        const middle = (w.start + w.end) / 2;
        return middle >= start && middle < end;
      })
      .map((w) => ({ word: w.word, start: clamp(w.start - start, length), end: clamp(w.end - start, length) }));
    const partitioned = group.kind === 'full' || group.kind === 'section';

    const bounds = [{ time: 0, method: 'anchored' }];
    if (rows.length > 1) {
      const hints = partitioned ? sequenceHints(rows.map((r) => r.text), words) : [];
      let total = rows.reduce((sum, r) => sum + num(r.planned_duration), 0);
      const byCount = !(total > 0);
      if (byCount) total = rows.length;
      let cumulative = 0;
      for (let k = 1; k < rows.length; k += 1) {
        cumulative += byCount ? 1 : num(rows[k - 1].planned_duration);
        const target = (length * cumulative) / total;
        const previous = bounds[k - 1].time;
        const hint = hints[k - 1];
        const placed = hint && hint.time > previous && hint.time < length
          ? hint
          : boundary(words, rows[k - 1].text, rows[k].text, target, previous, length);
        let time = Math.max(placed.time, previous + 0.001);
        time = Math.min(time, length - (rows.length - k) * 0.001);
        if (!(time < length) || !(time > previous)) {
          throw new Error('Recording is too short to suggest separate scene intervals. Keep the source and adjust it in CapCut.');
        }
        bounds.push({ time, method: placed.method });
      }
    }
    bounds.push({ time: length, method: 'anchored' });

    rows.forEach((unit, k) => {
      const from = bounds[k].time;
      const to = bounds[k + 1].time;
      const last = k === rows.length - 1;
      const captionWords = words
        .filter((w) => {
          const middle = (w.start + w.end) / 2;
          return middle >= from && (last ? middle <= to : middle < to);
        })
        .map((w) => ({ word: w.word, start: clamp(w.start - from, to - from), end: clamp(w.end - from, to - from) }));
      const flagged = partitioned && rows.length > 1 &&
        ((k > 0 && bounds[k].method !== 'anchored') || (!last && bounds[k + 1].method !== 'anchored'));
      parts[unit.key] = {
        unit_key: unit.key,
        source_index: group.sourceIndex,
        source_start: start + from,
        duration: to - from,
        caption_words: captionWords,
        text: captionWords.map((w) => w.word).join(' '),
        speaker_id: unit.speaker_id,
        segment_id: unit.segment_id,
        planned_start: unit.planned_start,
        planned_duration: unit.planned_duration,
        delivery_mode: unit.delivery_mode,
        boundary_review: flagged,
        recording_assignment: group.kind,
      };
      if (flagged && !pictures) {
        addReview(group.source.asset_uuid);
        // One warning per scene and speaker: several flagged cuts in one scene
        // need the same review.
        if (!warnings.some((w) => w.scene_number === unit.scene_number && w.speaker_id === unit.speaker_id)) {
          warnings.push({ scene_number: unit.scene_number, speaker_id: unit.speaker_id, reason: BOUNDARY_WARNING });
        }
      }
    });
    if (partitioned) addReview(group.source.asset_uuid);
  }
  return { parts, warnings, review_source_ids: review };
}

const LEXEME = /[\p{L}\p{N}]+(?:['\u2019][\p{L}\p{N}]+)*/gu;
const FIRST_LEXEME = /[\p{L}\p{N}]+(?:['\u2019][\p{L}\p{N}]+)*/u;
const AFTER_SENTENCE_END = /[.!?][\s"'\u201C\u201D\u2018\u2019)]*$/u;

function contextNames(context) {
  const names = new Map();
  const text = String(context ?? '');
  let previousEnd = -1;
  for (const match of text.matchAll(LEXEME)) {
    const lexeme = match[0];
    const between = previousEnd < 0 ? null : text.slice(previousEnd, match.index);
    previousEnd = match.index + lexeme.length;
    if (between === null || AFTER_SENTENCE_END.test(between)) continue;
    if (!/^\p{Lu}\p{Ll}/u.test(lexeme)) continue;
    const tokens = speechTokens(lexeme);
    if (tokens.length === 1 && [...tokens[0]].length >= 3) names.set(tokens[0], lexeme);
  }
  return names;
}

function editDistance(a, b) {
  const x = [...a];
  const y = [...b];
  let previous = Array.from({ length: y.length + 1 }, (_, j) => j);
  for (let i = 1; i <= x.length; i += 1) {
    const current = [i];
    for (let j = 1; j <= y.length; j += 1) {
      current[j] = Math.min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (x[i - 1] === y[j - 1] ? 0 : 1));
    }
    previous = current;
  }
  return previous[y.length];
}

export function captionSpellings(captionWords, script, context = script) {
  const words = (Array.isArray(captionWords) ? captionWords : []).map((w) => ({ ...w }));
  const expected = speechTokens(script);
  const actual = [];
  words.forEach((w, index) => {
    const tokens = speechTokens(w.word);
    for (const token of tokens) actual.push({ token, word: index, single: tokens.length === 1 });
  });
  const names = contextNames(context);
  const variantCache = new Map();
  const isVariant = (a, b) => {
    if (!names.has(a) || a === b) return false;
    const key = `${a}\u0000${b}`;
    let result = variantCache.get(key);
    if (result === undefined) {
      const lb = [...b].length;
      const distance = lb >= 3 && /^\p{L}+$/u.test(b) ? editDistance(a, b) : Infinity;
      result = distance <= 2 && distance <= Math.max([...a].length, lb) / 2;
      variantCache.set(key, result);
    }
    return result;
  };
  const corrections = [];
  const actualTokens = actual.map((e) => e.token);
  const pairs = alignTokens(expected, actualTokens, CAPTION_CELL_LIMIT, (a, b) => (a === b ? 3 : isVariant(a, b) ? 0.5 : -1.5));
  if (pairs) {
    const exact = new Int32Array(expected.length).fill(-1);
    for (const [i, j] of pairs) if (expected[i] === actualTokens[j]) exact[i] = j;
    for (const [k, j] of pairs) {
      const entry = actual[j];
      const name = names.get(expected[k]);
      if (!entry.single || name === undefined) continue;
      if (expected[k] !== entry.token) {
        if (!isVariant(expected[k], entry.token)) continue;
        const neighbours = k > 0 && k + 1 < expected.length && exact[k - 1] >= 0 && exact[k + 1] >= 0;
        let near = 0;
        for (let e = Math.max(0, k - 3); e <= Math.min(expected.length - 1, k + 3); e += 1) {
          if (e !== k && exact[e] >= 0 && Math.abs(exact[e] - j) <= 4) near += 1;
        }
        if (!neighbours && near < 3) continue;
      }
      const word = words[entry.word];
      const before = String(word.word);
      const after = before.replace(FIRST_LEXEME, name);
      if (after !== before) {
        word.word = after;
        corrections.push({ index: entry.word, from: before, to: after });
      }
    }
  }
  const tokensChanged = corrections.some((c) => speechTokens(c.from).join(' ') !== speechTokens(c.to).join(' '));
  const spoken = words.flatMap((w) => speechTokens(w.word)).join(' ');
  return { words, corrections, reviewRequired: tokensChanged || spoken !== expected.join(' ') };
}
