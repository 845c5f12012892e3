// Dividing recordings among speech units, and the caption spelling check.
import { assert, assertAlmostEquals, assertEquals, assertThrows } from './assert.mjs';
import { planRecordings, captionSpellings, boundary, sequenceHints } from '../../src/capcut/engine/recording-alignment.mjs';

const unit = (key, scene, text, planned_start, planned_duration, extra = {}) => ({
  key, scene_number: scene, speaker_id: 'narrator', segment_id: 'p', section_id: null, text, planned_start, planned_duration,
  delivery_mode: 'on_camera', ...extra,
});
const timed = (text, pace = 0.5, gap = 0.1) => text.split(' ').map((word, k) => ({ word, start: k * pace, end: k * pace + pace - gap }));
const source = (id, words, duration, extra = {}) => ({ asset_uuid: id, path: '/x', duration, has_audio: true, has_video: true, words, ...extra });
const fullPlan = (id) => ({ speakers: { narrator: { full_asset: id, scenes: {} } } });

Deno.test('a whole recording is divided at anchored boundaries without gaps', () => {
  const words = timed('alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima');
  const units = [
    unit('u1', 1, 'alpha bravo charlie delta', 0, 2),
    unit('u2', 2, 'echo foxtrot golf hotel', 2, 2),
    unit('u3', 3, 'india juliet kilo lima', 4, 2),
  ];
  const { parts, warnings, review_source_ids } = planRecordings(units, [source('r', words, 6)], fullPlan('r'));
  assertAlmostEquals(parts.u1.duration, 1.95, 1e-9);
  assertAlmostEquals(parts.u2.source_start, 1.95, 1e-9);
  assertAlmostEquals(parts.u1.duration + parts.u2.duration + parts.u3.duration, 6, 1e-9);
  assertEquals(parts.u2.text, 'echo foxtrot golf hotel');
  assertEquals([parts.u1.boundary_review, parts.u2.recording_assignment], [false, 'full']);
  assertEquals(warnings, []);
  assertEquals(review_source_ids, ['r']);
});

Deno.test('partition edge cases', () => {
  const words = timed('one two three four five six');
  // A group of one unit takes the whole interval and still hands the recording over whole.
  const single = planRecordings([unit('u', 1, 'one two', 0, 1)], [source('r', words, 3)], fullPlan('r'));
  assertEquals([single.parts.u.source_start, single.parts.u.duration, single.review_source_ids], [0, 3, ['r']]);
  // A scene choice with two units is divided by neighbouring words only and never flagged.
  const scenePlan = { speakers: { narrator: { scenes: { 1: { asset_uuid: 'r' } } } } };
  const byScene = planRecordings([unit('a', 1, 'one two three', 0, 1), unit('b', 1, 'xx yy zz', 1, 1)], [source('r', words, 3)], scenePlan);
  assertEquals([byScene.parts.a.boundary_review, byScene.parts.b.boundary_review, byScene.review_source_ids], [false, false, []]);
  assertEquals(byScene.parts.b.recording_assignment, 'scene');
  // Uncertain cuts in a whole recording are flagged with a warning per scene and speaker.
  const unsure = planRecordings([unit('a', 1, 'xx yy zz', 0, 1), unit('b', 2, 'qq rr ss', 1, 1)], [source('r', words, 3)], fullPlan('r'));
  assertEquals(unsure.parts.a.boundary_review, true);
  assertEquals(unsure.warnings.map((w) => [w.scene_number, w.speaker_id]), [[1, 'narrator'], [2, 'narrator']]);
});

Deno.test('partition failures', () => {
  const words = timed('one two three');
  const units3 = [unit('a', 1, 'one', 0, 1), unit('b', 2, 'two', 1, 1), unit('c', 3, 'three', 2, 1)];
  const cases = [
    { units: units3, sources: [source('r', [], 0.002)], plan: fullPlan('r'), message: 'Recording is too short to suggest separate scene intervals. Keep the source and adjust it in CapCut.' },
    { units: units3, sources: [], plan: fullPlan('r'), message: 'Scene 1: selected recording is unavailable. Restore or replace the file.' },
    { units: units3, sources: [source('r', words, 0)], plan: fullPlan('r'), message: 'Recording duration is invalid.' },
    { units: units3, sources: [source('r', [{ word: 'x', start: 1, end: 9 }], 3)], plan: fullPlan('r'), message: 'Invalid speech timestamps.' },
    { units: units3, sources: [source('r', words, 3, { has_audio: false })], plan: fullPlan('r'), message: 'Scene 1: selected speech recording has no audio.' },
    {
      units: units3, sources: [source('r', words, 3)],
      plan: { speakers: { narrator: { scenes: { 1: { asset_uuid: 'r', range_start: 1, range_end: 3.01 } } } } },
      message: 'Assigned audio interval is outside the recording.',
    },
  ];
  for (const c of cases) assertThrows(() => planRecordings(c.units, c.sources, c.plan), Error, c.message, c.message);
  // A range ending within 0.001 s of the end is accepted.
  const ok = planRecordings([units3[0]], [source('r', words, 3)], { speakers: { narrator: { scenes: { 1: { asset_uuid: 'r', range_start: 1, range_end: 3.0009 } } } } });
  assertAlmostEquals(ok.parts.a.duration, 2.0009, 1e-9);
});

Deno.test('picture mode skips voice-over units and uses the recordings choices', () => {
  const words = timed('one two three');
  const plan = { recordings: { narrator: { full_asset: 'v', scenes: {} } }, speakers: {} };
  const units = [unit('a', 1, 'one two', 0, 1), unit('b', 2, 'three', 1, 1, { delivery_mode: 'Voice-over' })];
  const { parts } = planRecordings(units, [source('v', words, 2)], plan, { recordings: true });
  assertEquals(Object.keys(parts), ['a']);
});

Deno.test('boundary falls back to the pause nearest the target, the later on a tie', () => {
  const words = [{ word: 'a', start: 0, end: 1 }, { word: 'b', start: 2, end: 3 }, { word: 'c', start: 4, end: 5 }];
  const cases = [
    { target: 1.4, expected: { time: 1.5, method: 'estimated' } },
    { target: 2.5, expected: { time: 3.5, method: 'estimated' } },
    { target: 2.5, minimum: 3.6, expected: { time: 2.5, method: 'estimated' } },
  ];
  for (const c of cases) assertEquals(boundary(words, 'zz', 'yy', c.target, c.minimum ?? 0, 6), c.expected, JSON.stringify(c));
  const anchored = boundary(timed('one two three four five six'), 'one two three', 'four five six', 1, 0, 3);
  assertEquals(anchored, { time: 1.45, method: 'anchored' });
});

Deno.test('boundary hints: a spoken "A.I." matches a written "AI"', () => {
  const words = timed('we use A.I. daily and then it helps a lot more');
  const [hint] = sequenceHints(['we use AI daily and', 'then it helps a lot more'], words);
  assertEquals(hint.method, 'anchored');
  assertAlmostEquals(hint.time, (words[4].end + words[5].start) / 2, 1e-9);
  const split = timed('we use a i daily and then it helps a lot more');
  assertEquals(sequenceHints(['we use AI daily and', 'then it helps a lot more'], split)[0].method, 'anchored');
});

Deno.test('caption spellings repair names from the script only', () => {
  const w = (...list) => list.map((word, k) => ({ word, start: k, end: k + 0.5 }));
  const cases = [
    { name: 'variant with exact neighbours', words: w('I', 'met', 'Smyth', 'today'), script: 'I met Smith today', out: ['I', 'met', 'Smith', 'today'], corrections: 1, review: true },
    { name: 'case only', words: w('I', 'met', 'smith', 'today'), script: 'I met Smith today', out: ['I', 'met', 'Smith', 'today'], corrections: 1, review: false },
    { name: 'punctuation kept', words: w('I', 'met', 'Smyth,', 'today'), script: 'I met Smith, today', out: ['I', 'met', 'Smith,', 'today'], corrections: 1, review: true },
    { name: 'sentence start is no name', words: w('Smyth', 'met', 'me'), script: 'Smith met me', out: ['Smyth', 'met', 'me'], corrections: 0, review: true },
    { name: 'other wording stays as transcribed', words: w('I', 'saw', 'Smith', 'today'), script: 'I met Smith today', out: ['I', 'saw', 'Smith', 'today'], corrections: 0, review: true },
    { name: 'no context, no names', words: w('I', 'met', 'smith', 'today'), script: 'I met Smith today', context: '', out: ['I', 'met', 'smith', 'today'], corrections: 0, review: false },
  ];
  for (const c of cases) {
    const result = captionSpellings(c.words, c.script, c.context ?? c.script);
    assertEquals(result.words.map((x) => x.word), c.out, c.name);
    assertEquals(result.corrections.length, c.corrections, c.name);
    assertEquals(result.reviewRequired, c.review, c.name);
    assertEquals(result.words.map((x) => [x.start, x.end]), c.words.map((x) => [x.start, x.end]), c.name);
  }
  assertEquals(captionSpellings(w('I', 'met', 'Smyth', 'today'), 'I met Smith today').corrections, [{ index: 2, from: 'Smyth', to: 'Smith' }]);
});

// n script tokens against n transcript tokens: the alignments stop at their cell bounds.
function bulk(n, name) {
  const tokens = Array.from({ length: n }, (_, k) => `w${k}`);
  tokens[n >> 1] = name;
  return tokens;
}

Deno.test('caption check works up to 2,000,000 cells and degrades beyond', () => {
  for (const [n, corrected] of [[1413, true], [1414, false]]) {
    const script = bulk(n, 'Smith').join(' ');
    const words = bulk(n, 'Smyth').map((word, k) => ({ word, start: k, end: k + 0.5 }));
    const result = captionSpellings(words, script, `Hello ${script}`);
    assertEquals(result.corrections.length, corrected ? 1 : 0, `${n} tokens`);
    assertEquals(result.reviewRequired, true);
  }
});

Deno.test('boundary hints work up to 8,000,000 cells and give none beyond', () => {
  for (const [n, hinted] of [[2827, true], [2828, false]]) {
    const tokens = bulk(n, 'middle');
    const words = tokens.map((word, k) => ({ word, start: k, end: k + 0.5 }));
    const rows = [tokens.slice(0, n >> 1).join(' '), tokens.slice(n >> 1).join(' ')];
    const [hint] = sequenceHints(rows, words);
    assertEquals(hint !== null, hinted, `${n} tokens`);
    if (hint) assert(hint.method === 'anchored' && hint.time === (n >> 1) - 0.25, `hint ${JSON.stringify(hint)}`);
  }
});
