// Passage search and the three alignments of recordings to the script.
import { assert, assertAlmostEquals, assertEquals, assertThrows } from './assert.mjs';
import { findSpeech, align, alignAudioTimeline, alignSceneInputs } from '../../src/capcut/engine/engine.mjs';
import { spellingVariant } from '../../src/capcut/engine/script-alignment.mjs';

const stream = (text) => text.split(' ').map((token, k) => ({ token, start: k, end: k + 0.5 }));
const list = (text) => text.split(' ');
const TWELVE = 'alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima';

Deno.test('findSpeech accepts exact matches and a unique one-letter variant of long passages', () => {
  const cases = [
    { name: 'exact short passage', stream: 'x y one two z', passage: 'one two', expected: 2 },
    { name: 'exact from start position', stream: 'one two x one two', passage: 'one two', from: 1, expected: 3 },
    { name: '11 tokens with one letter wrong', stream: `x ${TWELVE.split(' ').slice(0, 11).join(' ').replace('charlie', 'charlei')}`, passage: TWELVE.split(' ').slice(0, 11).join(' '), expected: -1 },
    { name: '12 tokens with one wrong letter', stream: `x ${TWELVE.replace('charlie', 'charlye')}`, passage: TWELVE, expected: 1 },
    { name: '12 tokens, variant by a dropped letter', stream: `x ${TWELVE.replace('foxtrot', 'foxtot')}`, passage: TWELVE, expected: 1 },
    { name: 'approximate take twice', stream: `${TWELVE.replace('charlie', 'charlye')} ${TWELVE.replace('charlie', 'charlix')}`, passage: TWELVE, expected: -1 },
    { name: 'wrong 4-letter word', stream: TWELVE.replace('golf', 'gulf'), passage: TWELVE, expected: -1 },
    { name: 'digit instead of letter', stream: TWELVE.replace('delta', 'de1ta'), passage: TWELVE, expected: -1 },
    { name: 'inserted word', stream: TWELVE.replace('delta', 'delta extra'), passage: TWELVE, expected: -1 },
    { name: 'two changes on 12 tokens exceed the budget', stream: TWELVE.replace('charlie', 'charlye').replace('foxtrot', 'foxtrat'), passage: TWELVE, expected: -1 },
  ];
  for (const c of cases) assertEquals(findSpeech(stream(c.stream), list(c.passage), c.from ?? 0), c.expected, c.name);
});

Deno.test('findSpeech change budget grows with the passage', () => {
  const words = (n) => Array.from({ length: n }, (_, k) => `token${String.fromCharCode(97 + (k % 26))}${String.fromCharCode(97 + Math.floor(k / 26))}`);
  const damage = (tokens, count) => tokens.map((t, k) => (k < count * 5 && k % 5 === 0 ? `${t}x` : t));
  const cases = [
    { n: 66, changes: 1, found: true }, { n: 66, changes: 2, found: false },
    { n: 67, changes: 2, found: true }, { n: 99, changes: 3, found: false }, { n: 100, changes: 3, found: true },
  ];
  for (const { n, changes, found } of cases) {
    const passage = words(n);
    const recorded = damage(passage, changes).map((token, k) => ({ token, start: k, end: k }));
    assertEquals(findSpeech(recorded, passage) === 0, found, `${n} tokens, ${changes} changes`);
  }
});

Deno.test('spelling variants differ by one letter in long words only', () => {
  const cases = [
    ['planner', 'planer', true], ['plans', 'plane', true], ['plane', 'plane', false], ['plan', 'plen', false],
    ['apple', 'apples', true], ['apples', 'apple', true], ['apple', 'appl3', false], ['apple', 'applesx', false],
    ['abcde', 'xbcdy', false], ["don't", "don'x", false],
  ];
  for (const [a, b, expected] of cases) assertEquals(spellingVariant(a, b), expected, `${a} / ${b}`);
});

const words = (...entries) => entries.map(([word, start, end]) => ({ word, start, end }));
const src = (w, duration = 10, extra = {}) => ({ asset_uuid: extra.id ?? crypto.randomUUID(), path: '/x', duration, has_audio: true, has_video: true, words: w, ...extra });

Deno.test('plain alignment clip margins', () => {
  const cases = [
    { name: 'free margins', w: words(['a', 0, 0.9], ['hello', 1, 2], ['world', 2.5, 3], ['b', 3.2, 3.5]), duration: 10, expected: [0.92, 3.12] },
    { name: 'previous word ends late', w: words(['a', 0, 0.95], ['hello', 1, 2], ['world', 2.5, 3], ['b', 3.2, 3.5]), duration: 10, expected: [0.95, 3.12] },
    { name: 'next word starts early', w: words(['a', 0, 0.9], ['hello', 1, 2], ['world', 2.5, 3], ['b', 3.05, 3.5]), duration: 10, expected: [0.92, 3.05] },
    { name: 'source ends first', w: words(['hello', 1, 2], ['world', 2.5, 3]), duration: 3.1, expected: [0.92, 3.1] },
  ];
  for (const c of cases) {
    const result = align([{ scene_number: 1, spoken_text: 'Hello, world!' }], [src(c.w, c.duration)], 'all_ai');
    const [scene] = result.scenes;
    assertAlmostEquals(scene.source_start, c.expected[0], 1e-9, c.name);
    assertAlmostEquals(scene.source_start + scene.duration, c.expected[1], 1e-9, c.name);
  }
});

Deno.test('contractions match both ways and captions list each transcript word once', () => {
  const cases = [
    { script: "I don't know", transcript: words(['I', 0, 0.2], ['do', 0.3, 0.5], ['not', 0.6, 0.8], ['know', 0.9, 1.2]), captions: ['I', 'do', 'not', 'know'] },
    { script: 'I do not know', transcript: words(['I', 0, 0.2], ["don't", 0.3, 0.8], ['know', 0.9, 1.2]), captions: ['I', "don't", 'know'] },
  ];
  for (const c of cases) {
    const result = align([{ scene_number: 1, spoken_text: c.script }], [src(c.transcript, 2)], 'all_ai');
    assertEquals(result.status, 'ready', c.script);
    assertEquals(result.scenes[0].caption_words.map((w) => w.word), c.captions, c.script);
  }
});

Deno.test('plain alignment: takes alternate in record_myself, retakes, missing scenes', () => {
  const take = () => words(['first', 0, 0.5], ['line', 0.6, 1], ['second', 1.5, 2], ['line', 2.1, 2.5]);
  const scenes = [{ scene_number: 1, spoken_text: 'first line' }, { scene_number: 2, spoken_text: 'second line' }];
  const both = [src(take(), 5), src(take(), 5)];
  assertEquals(align(scenes, both, 'record_myself').scenes.map((s) => s.source_index), [0, 1]);
  assertEquals(align(scenes, both, 'all_ai').scenes.map((s) => s.source_index), [0, 0]);

  const retake = words(['hello', 0, 0.5], ['there', 0.6, 1], ['hello', 2, 2.5], ['there', 2.6, 3], ['bye', 4, 4.5]);
  const r = align([{ spoken_text: 'hello there' }, { spoken_text: 'bye' }, { spoken_text: 'hello there' }], [src(retake, 5)], 'all_ai');
  assertAlmostEquals(r.scenes[0].source_start, 0, 1e-9);
  assertAlmostEquals(r.scenes[1].source_start, 3.92, 1e-9);
  assertEquals(r.status, 'needs_recording');
  assertEquals(r.missing, [{ scene_number: 3, script: 'hello there', reason: 'No complete consecutive speech match. Check the recording or transcription.' }]);

  const gap = align([{ scene_number: 7, spoken_text: 'not said' }, { scene_number: 8, spoken_text: 'bye' }], [src(retake, 5)], 'all_ai');
  assertEquals(gap.scenes.map((s) => s.scene_number), [8]);
  assertEquals(gap.scenes[0].start_seconds, 0);
  assertEquals(gap.missing[0].scene_number, 7);
});

Deno.test('plain alignment failures', () => {
  const cases = [
    { scenes: [], sources: [], message: 'The Blueprint has no production scenes.' },
    { scenes: [{ spoken_text: 'a' }], sources: [src(words(['a', 1, 0.5]))], message: 'Invalid narration timestamps.' },
    { scenes: [{ spoken_text: 'a' }], sources: [src(words(['a', 1, 2], ['b', 0.5, 3]))], message: 'Invalid narration timestamps.' },
    { scenes: [{ spoken_text: 'a' }], sources: [src(words(['a', 1, 10.6]))], message: 'Invalid narration timestamps.' },
    { scenes: [{ spoken_text: 'a' }], sources: [src(words(['a', 'x', 1]))], message: 'Invalid narration timestamps.' },
    { scenes: [{ spoken_text: '...', start_seconds: 2, end_seconds: 2 }], sources: [], message: 'Scene 1 needs a positive duration.' },
  ];
  for (const c of cases) assertThrows(() => align(c.scenes, c.sources, 'all_ai'), Error, c.message, JSON.stringify(c.scenes));
  // A number given as text, or null, is read as a number.
  assertEquals(align([{ spoken_text: 'a' }], [src([{ word: 'a', start: null, end: '0.5' }])], 'all_ai').status, 'ready');
});

function linkedBlueprint({ gap = 0, lastSceneEnd = 4 } = {}) {
  return {
    audio_timeline: [
      { segment_id: 'p1', text: 'one two three four', start_seconds: 0, end_seconds: 2 },
      { segment_id: 'p2', text: 'five six', start_seconds: 2 + gap, end_seconds: 4 },
    ],
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 1, audio_segment_ids: ['p1'] },
      { scene_number: 2, start_seconds: 1, end_seconds: 3, audio_segment_ids: ['p1', 'p2'] },
      { scene_number: 3, start_seconds: 3, end_seconds: lastSceneEnd, audio_segment_ids: ['p2'] },
    ],
  };
}
const linkedWords = words(['one', 0, 0.4], ['two', 0.5, 0.9], ['three', 1, 1.4], ['four', 1.5, 1.9], ['five', 2.2, 2.6], ['six', 2.7, 3.0]);

Deno.test('linked segments: passages at most 0.01 s apart pass, 0.02 s fail', () => {
  assertEquals(alignAudioTimeline(linkedBlueprint({ gap: 0.01 }), [src(linkedWords, 5)], 'all_ai').status, 'ready');
  assertThrows(() => alignAudioTimeline(linkedBlueprint({ gap: 0.02 }), [src(linkedWords, 5)], 'all_ai'), Error,
    'The narration timeline has a gap or invalid timing. Review the Production Guide before preparation.');
  assertEquals(alignAudioTimeline({ audio_timeline: [{ segment_id: 'a', text: 'x' }], scenes: [{ audio_segment_ids: ['a'] }] }, [], 'all_ai'), null);
  assertThrows(() => alignAudioTimeline({ ...linkedBlueprint(), scenes: [...linkedBlueprint().scenes, { scene_number: 4, audio_segment_ids: [] }] }, [], 'all_ai'),
    Error, 'Scene/audio links need review before preparation. No project was changed.');
});

Deno.test('linked segments divide a passage in proportion and extend the last scene by the tail', () => {
  const result = alignAudioTimeline(linkedBlueprint({ lastSceneEnd: 6 }), [src(linkedWords, 4.12)], 'all_ai');
  const [s1, s2, s3] = result.scenes;
  // Passage 1 is clip [0, 2.02] on the prepared timeline; scene 1 takes half of it.
  assertAlmostEquals(s1.duration, 1.01, 1e-9);
  assertEquals([s1.narration_continues, s2.narration_continues, s3.narration_continues], [false, true, true]);
  assertEquals(s2.source_parts.length, 2);
  assertEquals(s2.narration_text, 'one two three four five six');
  // The recording goes on 1 s after the last clip, the last picture 2 s after the last passage: 1 s of tail.
  const lastClipEnd = 2.02 + (3.12 - 2.12);
  assertAlmostEquals(s3.end_seconds, lastClipEnd + 1, 1e-9);
  assertEquals(s1.caption_words.map((w) => w.word), ['one', 'two']);
  assertEquals(result.audio_alignment, 'linked_segments_v1');
});

Deno.test('linked segments report missing speech under the first scene of the passage', () => {
  const result = alignAudioTimeline(linkedBlueprint(), [src(words(['one', 0, 0.4]), 5)], 'all_ai');
  assertEquals(result.status, 'needs_recording');
  assertEquals(result.scenes, []);
  assertEquals(result.missing.map((m) => m.scene_number), [1, 2]);
});

const sceneInputsBlueprint = () => ({
  scenes: [
    { scene_number: 1, start_seconds: 0, end_seconds: 4, visual_subject_type: 'person' },
    { scene_number: 2, start_seconds: 4, end_seconds: 8, visual_subject_type: 'person' },
    { scene_number: 3, start_seconds: 8, end_seconds: 10, visual_subject_type: 'product' },
  ],
  audio_timeline: [
    { segment_id: 'a', text: 'hello world.', start_seconds: 1, end_seconds: 3 },
    { segment_id: 'b', text: 'more words here.', start_seconds: 5, end_seconds: 7 },
  ],
  cast: [{ character_id: 'narrator', presence_type: 'visible_person' }],
});

Deno.test('scene inputs: placeholders keep planned positions, recordings follow each other', () => {
  const rec = src(words(['more', 0.5, 0.8], ['words', 0.9, 1.2], ['here', 1.3, 1.6]), 2, { id: 'rec' });
  const plan = { active: true, speakers: { narrator: { full_asset: null, scenes: { 2: { asset_uuid: 'rec' } } } }, visuals: {} };
  const result = alignSceneInputs(sceneInputsBlueprint(), [rec], plan, 'record_myself');
  const [s1, s2, s3] = result.scenes;
  assertEquals(result.status, 'ready');
  assertEquals(s1.duration, 4);
  assertEquals(s1.audio_parts.map((p) => [p.placeholder, p.target_start, p.duration]), [[true, 1, 2]]);
  assertEquals([s1.has_audio_placeholder, s1.narration_segments[0].text], [true, 'hello world.']);
  assertEquals(s2.duration, 2);
  assertEquals(s2.caption_text, 'more words here');
  assertEquals(s2.visual_kind, 'recording');
  assertEquals(s3.duration, 2);
  assertEquals(s3.visual_kind, 'placeholder');
  assertEquals(result.has_audio_placeholders, true);
  assertEquals(result.audio_alignment, 'recording_assignments_v3');
});

Deno.test('scene inputs: a scene without speech lasts its chosen video, else its plan', () => {
  const clip = src([], 3.5, { id: 'clip' });
  const blueprint = { scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 2, visual_subject_type: 'product' }], audio_timeline: [] };
  const cases = [
    { visuals: { 1: { kind: 'upload', asset_uuid: 'clip' } }, duration: 3.5 },
    { visuals: {}, duration: 2 },
  ];
  for (const c of cases) {
    const result = alignSceneInputs(blueprint, [clip], { active: true, visuals: c.visuals }, 'all_ai');
    assertEquals(result.scenes[0].duration, c.duration, JSON.stringify(c.visuals));
  }
  assertThrows(() => alignSceneInputs(blueprint, [{ ...clip, has_video: false }], { active: true, visuals: { 1: { kind: 'upload', asset_uuid: 'clip' } } }, 'all_ai'),
    Error, 'Scene 1: the selected visual is audio-only.');
  assertThrows(() => alignSceneInputs(blueprint, [], { active: true, visuals: { 1: { kind: 'upload' } } }, 'all_ai'),
    Error, 'Scene 1: select a video/image or choose a visual placeholder.');
  assertThrows(() => alignSceneInputs({ scenes: [{ scene_number: 4, start_seconds: 2, end_seconds: 2 }] }, [], { active: true }, 'all_ai'),
    Error, 'Scene 4 needs a positive timing target.');
});

Deno.test('scene inputs: a whole recording gives creator footage parts and review ids', () => {
  const rec = src(words(['hello', 1, 1.5], ['world', 1.6, 2.5], ['more', 5, 5.5], ['words', 5.6, 6], ['here', 6.1, 7]), 10, { id: 'full' });
  const plan = { active: true, speakers: { narrator: { full_asset: 'full', scenes: {} } }, recordings: { narrator: { full_asset: 'full', scenes: {} } } };
  const result = alignSceneInputs(sceneInputsBlueprint(), [rec], plan, 'record_myself');
  assertEquals(result.review_source_ids, ['full']);
  const parts = result.scenes.map((s) => s.recording_parts.length);
  assertEquals(parts, [1, 1, 0]);
  assert(result.scenes[0].visual_input && result.scenes[0].visual_input.source_index === 0, 'creator scene shows the recording');
});

Deno.test('command-line numbers are plain shortest decimals', async () => {
  const { argumentText } = await import('../../src/capcut/engine/media-tools.mjs');
  const cases = [[2.5, '2.5'], [12, '12'], [0.1 + 0.2, '0.30000000000000004'], [1e-7, '0.0000001'], [1.5e-7, '0.00000015'], [-2e-8, '-0.00000002'], [1e21, '1000000000000000000000'], ['x', 'x'], [0, '0']];
  for (const [value, expected] of cases) assertEquals(argumentText(value), expected, String(value));
});
