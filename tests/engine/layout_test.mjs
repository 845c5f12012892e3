// Text layout, scene planning and the continuous creator recording.
import { assertAlmostEquals, assertEquals } from './assert.mjs';
import { wrapText, textPages, captionGroups, repeatsDialogue, plannedTextEvents } from '../../src/capcut/engine/text-layout.mjs';
import { scenePlan, linkedAudio, sceneAudio } from '../../src/capcut/engine/capcut-planning.mjs';
import { recordingLayers } from '../../src/capcut/engine/recording-layers.mjs';

Deno.test('wrapText keeps lines within the limit and splits only overlong words', () => {
  const long = 'x'.repeat(70);
  const cases = [
    { text: '', limit: 32, expected: [] },
    { text: ' \n \t', limit: 32, expected: [] },
    { text: `${long} ab`, limit: 32, expected: ['x'.repeat(32), 'x'.repeat(32), 'xxxxxx ab'] },
    { text: 'é'.repeat(32), limit: 32, expected: ['é'.repeat(32)] },
    { text: '😀'.repeat(3), limit: 2, expected: ['😀😀', '😀'] },
    { text: 'one two three four', limit: 9, expected: ['one two', 'three', 'four'] },
    { text: 'first line\n\n  second\u00A0line ', limit: 30, expected: ['first line', 'second line'] },
    { text: 'exactly ten', limit: 11, expected: ['exactly ten'] },
  ];
  for (const { text, limit, expected } of cases) assertEquals(wrapText(text, limit), expected, JSON.stringify(text));
});

Deno.test('textPages joins lines two at a time', () => {
  assertEquals(textPages('aa bb cc dd ee', 2), ['aa\nbb', 'cc\ndd', 'ee']);
  assertEquals(textPages(''), []);
});

Deno.test('captionGroups: at most 7 words and two lines of 30 characters', () => {
  const w = (text) => text.split(' ').map((word, k) => ({ word, start: k, end: k + 0.5 }));
  const cases = [
    { text: 'a b c d e f g h', sizes: [7, 1] },
    { text: 'a b c', sizes: [3] },
    { text: 'abcdefghijklmnopqrst abcdefghijklmnopqrst abcdefghijklmnopqrst', sizes: [2, 1] },
    { text: `${'y'.repeat(70)} z`, sizes: [1, 1] },
    { text: '', sizes: [1] },
  ];
  for (const { text, sizes } of cases) assertEquals(captionGroups(w(text)).map((g) => g.length), sizes, text);
  assertEquals(captionGroups([]), []);
});

Deno.test('repeatsDialogue recognises spoken text, also loosely for longer lines', () => {
  const speech = ['Our planner sorts the tasks before your morning coffee is ready.'];
  const cases = [
    { text: 'sorts tasks', expected: true },
    { text: 'The planner', expected: true },
    { text: 'planner sorts before coffee', expected: true },
    { text: 'planner sorts coffee ready', expected: false },
    { text: 'planner coffee', expected: false },
    { text: 'sorts before morning ready', expected: true },
    { text: 'Save 20% today', expected: false },
    { text: '!!!', expected: true },
  ];
  for (const { text, expected } of cases) assertEquals(repeatsDialogue(text, speech), expected, text);
  assertEquals(repeatsDialogue('our tasks coffee ready', ['our a b c d e f tasks coffee ready']), false);
});

const overlay = (extra) => ({ kind: 'text', content: 'Big sale', ...extra });

Deno.test('plannedTextEvents: overlay timing, captions left to the transcript, legal text kept', () => {
  const scene = (overlays, extra = {}) => ({ start_seconds: 10, end_seconds: 20, spoken_text: 'we talk about the big sale', editing_overlays: overlays, ...extra });
  const cases = [
    { name: 'scene-relative range', scene: scene([overlay({ content: 'Limited offer', instructions: 'Show at 2.5–4 s' })]), expected: [['Limited offer', 3, 1.8]] },
    { name: 'absolute range', scene: scene([overlay({ content: 'Limited offer', instructions: 'at 12-14' })]), expected: [['Limited offer', 2.4, 2.4]] },
    { name: 'text times are untimed', scene: scene([overlay({ content: 'Limited offer', start_seconds: '2', end_seconds: '4' })]), expected: [['Limited offer', 0, 12]] },
    { name: 'spoken captions skipped', scene: scene([overlay({ content: 'Other words', instructions: 'Match the spoken words' }), overlay({ content: 'More', instructions: 'Add subtitles' })]), expected: [] },
    { name: 'dialogue repeated', scene: scene([overlay({ content: 'the big sale' })]), expected: [] },
    { name: 'legal text kept even when spoken', scene: scene([overlay({ content: 'the big sale', role: 'Legal disclaimer' })]), expected: [['the big sale', 0, 12]] },
    { name: 'illustrative note dropped', scene: scene([], { on_screen_text: 'AI-generated illustrative visual.' }), expected: [] },
    {
      name: 'same start drops the earlier callout',
      scene: scene([overlay({ content: 'First', start_seconds: 1, end_seconds: 3 }), overlay({ content: 'Second', start_seconds: 1, end_seconds: 3 })]),
      expected: [['Second', 1.2, 2.4]],
    },
    {
      name: 'untimed text goes into the free gaps',
      scene: scene([overlay({ content: 'Timed', start_seconds: 0, end_seconds: 5 })], { on_screen_text: ['Fresh line', 'Another line'] }),
      expected: [['Timed', 0, 6], ['Fresh line', 6, 3], ['Another line', 9, 3]],
    },
    {
      name: 'no gap: everything spread evenly',
      scene: scene([overlay({ content: 'Timed', start_seconds: 0, end_seconds: 10 })], { on_screen_text: 'Fresh line' }),
      expected: [['Timed', 0, 6], ['Fresh line', 6, 6]],
    },
  ];
  for (const c of cases) {
    const events = plannedTextEvents(c.scene, {}, 12, {});
    assertEquals(events.length, c.expected.length, c.name);
    events.forEach((e, k) => {
      assertEquals(e.text, c.expected[k][0], c.name);
      assertAlmostEquals(e.start, c.expected[k][1], 1e-9, c.name);
      assertAlmostEquals(e.duration, c.expected[k][2], 1e-9, c.name);
    });
  }
  assertEquals(plannedTextEvents({ on_screen_text: 'From scene' }, { on_screen_text: 'From guide' }, 4).map((e) => e.text), ['From guide']);
});

Deno.test('scenePlan classifies role and footage source', () => {
  const cases = [
    { scene: { scene_type: 'B-roll', visible_people: ['host'] }, mode: 'record_myself', expected: ['creator', 'record'] },
    { scene: { scene_type: 'B-roll', visible_people: ['host'], source_medium: 'screen recording' }, mode: 'record_myself', expected: ['broll', 'generate'] },
    { scene: { visual_subject_type: 'Talking head' }, mode: 'all_ai', expected: ['creator', 'generate'] },
    { scene: { visual_subject_type: 'person' }, entry: { b_roll_needed: true }, mode: 'record_myself', expected: ['creator', 'generate'] },
    { scene: { visual_subject_type: 'person' }, entry: { b_roll_needed: 'true' }, mode: 'record_myself', expected: ['creator', 'record'] },
    { scene: { source_medium: 'title card', visual_subject_type: 'person' }, mode: 'all_ai', expected: ['graphic', 'assemble'] },
    { scene: { source_medium: 'presenter' }, mode: 'record_myself', expected: ['broll', 'generate'] },
    { scene: { people_presence: 'on_camera' }, mode: 'record_myself', expected: ['creator', 'record'] },
    { scene: { scene_type: 'on-camera' }, mode: 'record_myself', expected: ['creator', 'record'] },
    { scene: {}, mode: 'record_myself', expected: ['broll', 'generate'] },
  ];
  for (const c of cases) {
    const plan = scenePlan(c.scene, c.entry ?? {}, c.mode);
    assertEquals([plan.visualRole, plan.footageSource], c.expected, JSON.stringify(c.scene));
    assertEquals(plan.requiresPlaceholder, c.expected[1] !== 'record');
  }
});

Deno.test('linked narration by ids or by time overlap', () => {
  const blueprint = { audio_timeline: [
    { segment_id: 'a', text: 'first', start_seconds: 0, end_seconds: 2 },
    { audio_segment_id: 'b', text: 'second', start_seconds: 2, end_seconds: 4 },
  ] };
  assertEquals(linkedAudio({ audio_segment_ids: ['b'] }, blueprint).map((s) => s.text), ['second']);
  assertEquals(linkedAudio({ start_seconds: 1, end_seconds: 3 }, blueprint).map((s) => s.text), ['first', 'second']);
  const audio = sceneAudio({ start_seconds: 1, end_seconds: 3 }, blueprint);
  assertEquals([audio.text, audio.continues, audio.hasSpeech], ['first second', true, true]);
});

Deno.test('recordingLayers marks covered scenes and merges continuous stretches', () => {
  const sources = [{ has_video: true }, { has_video: false }];
  const part = (source_start, target_start, duration, source_index = 0) => ({ source_index, source_start, target_start, duration, source_duration: duration });
  const scenes = [
    { scene_number: 1, duration: 2, recording_parts: [part(0, 0, 2)] },
    { scene_number: 2, duration: 3, recording_parts: [part(2, 0, 3)] },
    { scene_number: 3, duration: 1, recording_parts: [part(9, 0.002, 1)] },
    { scene_number: 4, duration: 1, recording_parts: [part(0, 0, 1, 1)] },
    { scene_number: 5, duration: 1, recording_parts: [part(20, 0, 0.5), part(30, 0.5, 0.5)] },
  ];
  const spans = recordingLayers(scenes, sources, 'record_myself');
  assertEquals(scenes.map((s) => s.recording_base_available), [true, true, false, false, true]);
  assertEquals(spans.map((s) => [s.source_start, s.start, s.duration, s.scene_numbers]), [[0, 0, 5, [1, 2]], [20, 7, 0.5, [5]], [30, 7.5, 0.5, [5]]]);
  const untouched = [{ scene_number: 1, duration: 1, recording_parts: [part(0, 0, 1)] }];
  assertEquals(recordingLayers(untouched, sources, 'all_ai'), []);
  assertEquals(untouched[0].recording_base_available, undefined);
});

Deno.test('modules shared with the page use no runtime-specific API', async () => {
  // The page bundles these modules too; only engine.mjs may touch Deno.
  for (const name of ['scene-inputs', 'capcut-planning', 'text-layout', 'recording-alignment', 'recording-layers']) {
    const text = await Deno.readTextFile(new URL(`../../src/capcut/engine/${name}.mjs`, import.meta.url));
    assertEquals(/\bDeno\./.test(text), false, name);
    assertEquals([...text.matchAll(/^import .* from '([^']+)';$/gm)].every((m) => /^\.\/[a-z-]+\.mjs$/.test(m[1])), true, `${name} imports siblings only`);
  }
});
