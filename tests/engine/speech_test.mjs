// Speech tokens, speech units, recording sections and choice precedence.
import { assertEquals, assertThrows } from './assert.mjs';
import {
  speechTokens, sceneSpeechUnits, blueprintRecordingSections, speechSelection, canonicalSceneInputs,
  fillMissingSpeech, readingScript, assignRecording, replaceFullSpeech, ensureSceneInputs, num,
} from '../../src/capcut/engine/scene-inputs.mjs';
import { tokens } from '../../src/capcut/engine/engine.mjs';

Deno.test('speech tokens normalise, split and expand contractions', () => {
  const cases = [
    { input: 'Don\u2019t stop', expected: ['do', 'not', 'stop'] },
    { input: 'do not stop', expected: ['do', 'not', 'stop'] },
    { input: undefined, expected: [] },
    { input: "John's e-mail", expected: ["john's", 'e', 'mail'] },
    { input: '3.5 apples', expected: ['3', '5', 'apples'] },
    { input: "rock'n'roll", expected: ["rock'n'roll"] },
    { input: "'quoted' words'", expected: ['quoted', 'words'] },
    { input: "I'M HERE, they've GONE", expected: ['i', 'am', 'here', 'they', 'have', 'gone'] },
    { input: 'cannot CAN\u2019T', expected: ['can', 'not', 'can', 'not'] },
    { input: '\uFF21\uFF22\uFF23 \u2460', expected: ['abc', '1'] },
    { input: 'Straße Ünïcode', expected: ['straße', 'ünïcode'] },
    { input: '  -- !! ', expected: [] },
  ];
  for (const { input, expected } of cases) {
    assertEquals(speechTokens(input), expected, `input ${JSON.stringify(input)}`);
    assertEquals(tokens(input), expected, `engine tokens ${JSON.stringify(input)}`);
  }
});

Deno.test('numbers are read the same way everywhere', () => {
  const cases = [
    [2.5, 2.5], ['2.5', 2.5], [' 4 ', 4], ['', 0], ['  ', 0], [null, 0], [false, 0], [true, 1],
    [undefined, NaN], [{}, NaN], ['abc', NaN], ['1e2', 100], ['-3', -3],
  ];
  for (const [input, expected] of cases) assertEquals(num(input), expected, `input ${JSON.stringify(input)}`);
});

const scene = (n, start, end, extra = {}) => ({ scene_number: n, start_seconds: start, end_seconds: end, ...extra });

Deno.test('speech units divide passages among linked scenes', () => {
  const cases = [
    {
      name: 'three words over four scenes leave an empty unit keyed by passage and scene',
      blueprint: {
        scenes: [scene(1, 0, 1), scene(2, 1, 2), scene(3, 2, 3), scene(4, 3, 4)],
        audio_timeline: [{ segment_id: 'p1', text: 'one two three', start_seconds: 0, end_seconds: 4 }],
      },
      texts: ['one', 'two', '', 'three'],
      keys: ['p1:1:narrator:section-1:0', 'p1:2:narrator:section-1:0', 'p1:3', 'p1:4:narrator:section-1:0'],
    },
    {
      name: 'a cut inside "do not" moves on one word',
      blueprint: {
        scenes: [scene(1, 0, 2), scene(2, 2, 4)],
        audio_timeline: [{ segment_id: 'p1', text: 'I do not know', start_seconds: 0, end_seconds: 4 }],
      },
      texts: ['I do not', 'know'],
    },
    {
      name: 'a scene linked by id outside the span weighs 0.001 s',
      blueprint: {
        scenes: [scene(1, 10, 12, { audio_segment_ids: ['p1'] }), scene(2, 0, 4, { audio_segment_ids: ['p1'] })],
        audio_timeline: [{ segment_id: 'p1', text: 'alpha beta gamma delta', start_seconds: 0, end_seconds: 4 }],
      },
      texts: ['', 'alpha beta gamma delta'],
    },
    {
      name: 'sections cut units at sentence ends regardless of scenes',
      blueprint: {
        scenes: [scene(1, 0, 2), scene(2, 2, 4)],
        audio_timeline: [{ segment_id: 'p1', text: 'One two. Three four five six.', start_seconds: 0, end_seconds: 4 }],
      },
      texts: ['One two.', 'Three', 'four five six.'],
      keys: ['p1:1:narrator:section-1:0', 'p1:1:narrator:section-2:2', 'p1:2:narrator:section-2:0'],
    },
  ];
  for (const c of cases) {
    const units = sceneSpeechUnits(c.blueprint, {});
    assertEquals(units.map((u) => u.text), c.texts, c.name);
    if (c.keys) assertEquals(units.map((u) => u.key), c.keys, c.name);
  }
});

Deno.test('speech units: no speech with audio mode none, failures on bad links', () => {
  const blueprint = { scenes: [scene(1, 0, 2)], audio_timeline: [{ segment_id: 'p', text: 'hello there', start_seconds: 0, end_seconds: 2 }] };
  assertEquals(sceneSpeechUnits(blueprint, { audio_config: { mode: 'none' } }), []);
  assertThrows(() => sceneSpeechUnits({ scenes: [scene(1, 5, 6)], audio_timeline: blueprint.audio_timeline }, {}), Error,
    'A speech passage has no linked visual scene. Review the guide before preparation.');
});

Deno.test('delivery mode precedence', () => {
  const blueprint = {
    scenes: [scene(1, 0, 2)],
    cast: [{ character_id: 'vo', presence_type: 'voice_only' }],
    audio_timeline: [
      { segment_id: 'a', speaker_id: 'vo', text: 'first words', start_seconds: 0, end_seconds: 1 },
      { segment_id: 'b', speaker_id: 'host', text: 'second words', start_seconds: 1, end_seconds: 2, delivery_mode: 'whisper' },
      { segment_id: 'c', speaker_id: 'host2', text: 'third words', start_seconds: 1, end_seconds: 2 },
    ],
  };
  const cases = [
    { state: {}, expected: ['voiceover', 'whisper', 'on_camera'] },
    { state: { audio_config: { mode: 'voiceover' } }, expected: ['voiceover', 'voiceover', 'voiceover'] },
    { state: { audio_config: { mode: 'camera', delivery: { a: 'custom' } } }, expected: ['custom', 'on_camera', 'on_camera'] },
  ];
  for (const { state, expected } of cases) {
    assertEquals(sceneSpeechUnits(blueprint, state).map((u) => u.delivery_mode), expected, JSON.stringify(state));
  }
});

Deno.test('recording sections follow sentences and speakers', () => {
  const passages = (list) => ({ scenes: [scene(1, 0, 10), scene(2, 10, 20)], audio_timeline: list });
  const cases = [
    { text: [{ text: 'Dr. Smith arrived. He left.' }], scripts: ['Dr. Smith arrived.', 'He left.'] },
    { text: [{ text: 'Choose plan B. Then go.' }], scripts: ['Choose plan B. Then go.'] },
    { text: [{ text: 'Use it e.g. daily. Done!' }], scripts: ['Use it e.g. daily.', 'Done!'] },
    { text: [{ text: 'Wait... "Really?" Yes' }], scripts: ['Wait...', '"Really?"', 'Yes'] },
    { text: [{ text: 'one two' }, { text: 'three four.', recording_break: true }], scripts: ['one two', 'three four.'] },
    { text: [{ text: 'host talks.', speaker_id: 'host' }, { text: 'guest talks.', speaker_id: 'guest' }], scripts: ['host talks.', 'guest talks.'] },
  ];
  for (const c of cases) {
    const sections = blueprintRecordingSections(passages(c.text.map((p, k) => ({ segment_id: `s${k}`, start_seconds: k, end_seconds: k + 1, ...p }))));
    assertEquals(sections.map((s) => s.script), c.scripts, JSON.stringify(c.text));
  }
});

Deno.test('a sentence across two passages is one section with estimated times inside both', () => {
  const [section] = blueprintRecordingSections({
    scenes: [scene(1, 0, 4), scene(2, 4, 8)],
    audio_timeline: [
      { segment_id: 'a', text: 'aaaa bbbb', start_seconds: 0, end_seconds: 4 },
      { segment_id: 'b', text: 'cccc dddd.', start_seconds: 4, end_seconds: 8 },
    ],
  });
  assertEquals(section.section_id, 'narrator:section-1');
  assertEquals(section.audio_segment_ids, ['a', 'b']);
  assertEquals([section.estimated_start_seconds, section.estimated_end_seconds, section.allotted_duration_seconds], [0, 8, 8]);
  assertEquals(section.visual_scene_numbers, [1, 2]);
  assertEquals(section.ends_at_sentence_boundary, true);
});

Deno.test('choice precedence: unit, section, scene, full recording, placeholder', () => {
  const state = {
    unit_sources: { 'u:1': { asset_uuid: 'unit' } },
    speakers: {
      n: { full_asset: 'full', placeholder: true, sections: { 'n:section-1': { asset_uuid: 'section' } }, scenes: { 2: { asset_uuid: 'scene' } } },
      p: { placeholder: true },
    },
  };
  const cases = [
    { args: ['n', 1, 'n:section-1', 'u:1'], expected: { asset_uuid: 'unit' } },
    { args: ['n', 2, 'n:section-1', 'u:2'], expected: { asset_uuid: 'section' } },
    { args: ['n', 2, 'n:section-9', 'u:2'], expected: { asset_uuid: 'scene' } },
    { args: ['n', 3], expected: { asset_uuid: 'full', full: true } },
    { args: ['p', 3], expected: { placeholder: true } },
    { args: ['x', 3], expected: {} },
  ];
  for (const { args, expected } of cases) assertEquals(speechSelection(state, ...args), expected, JSON.stringify(args));
});

Deno.test('fillMissingSpeech adds scene placeholders below sections and unit sources', () => {
  const blueprint = { scenes: [scene(1, 0, 2), scene(2, 2, 4)], audio_timeline: [{ segment_id: 'p', text: 'one two three four.', start_seconds: 0, end_seconds: 4 }] };
  const state = { speakers: { narrator: { full_asset: null, scenes: {}, sections: { 'narrator:section-1': { asset_uuid: 'sec' } } } } };
  fillMissingSpeech(state, blueprint);
  assertEquals(state.allow_uncertain, true);
  assertEquals(state.speakers.narrator.scenes[1], { placeholder: true, automatic: true });
  const [unit] = sceneSpeechUnits(blueprint, state);
  assertEquals(speechSelection(state, unit.speaker_id, unit.scene_number, unit.section_id, unit.key), { asset_uuid: 'sec' });
  assertEquals(Object.keys(canonicalSceneInputs(state)), ['version', 'active', 'speakers', 'visuals', 'full_visual_asset', 'recordings', 'allow_uncertain', 'music', 'audio_config', 'unit_sources', 'motion_prompts']);
});

Deno.test('workspace choices keep speech and picture apart', () => {
  const video = { asset_uuid: 'v', has_audio: true, has_video: true };
  const audioOnly = { asset_uuid: 'a', has_audio: true, has_video: false };
  const state = {};
  replaceFullSpeech(state, 'narrator', video);
  assertEquals(state.full_visual_asset, 'v');
  assertThrows(() => assignRecording(state, 'narrator', audioOnly), Error, 'Choose a video recording.');
  assertThrows(() => assignRecording(state, 'narrator', video, [0]), Error, 'Recording section scenes are invalid.');
  assignRecording(state, 'narrator', video, [3, 4, 4]);
  assertEquals(state.recordings.narrator.scenes[3], { asset_uuid: 'v', section_id: 'narrator:3-4', scene_numbers: [3, 4] });
  const fresh = {};
  assignRecording(fresh, 'host', video);
  assertEquals([fresh.recordings.host.full_asset, fresh.speakers.host.full_asset, fresh.full_visual_asset], ['v', 'v', null]);
  const guide = { scene_workspace: { version: 1, active: false, marker: 1 } };
  assertEquals(ensureSceneInputs(guide, { speakers: [] }), { version: 1, active: false, marker: 1 });
});

Deno.test('reading script breaks paragraphs at the sentence end nearest each cut', () => {
  const cases = [
    { pieces: ['One. Two', 'three. Four.'], expected: 'One.\n\nTwo three. Four.' },
    { pieces: ['no sentence end', 'at all here'], expected: 'no sentence end at all here' },
    { pieces: ['Meet Dr. Who', 'Today.'], expected: 'Meet Dr. Who Today.' },
    { pieces: [], expected: '' },
    { pieces: ['  spaced   out.  ', '', 'Next one.'], expected: 'spaced out.\n\nNext one.' },
  ];
  for (const { pieces, expected } of cases) assertEquals(readingScript(pieces), expected, JSON.stringify(pieces));
});
