import test from 'node:test';
import assert from 'node:assert/strict';
import { isVoiceoverDelivery } from '../../src/scene/delivery.js';
import {
  defaultSpeechMode, sceneRecordingScope, scenePassages, sceneScriptAndNotes, sharedPassageNote, speechPassages,
  unitsNeedingRecording, voiceoverPassageForScene,
} from '../../src/scene/speech-passages.js';
import { sceneSpeechUnits } from '../../src/scene/shared-scene.js';

// A host sentence that runs over the cut between scenes 1 and 2, and a narrator speaking off
// camera over scenes 2 and 3.
const blueprint = {
  scenes: [
    { scene_number: 1, start_seconds: 0, end_seconds: 2 },
    { scene_number: 2, start_seconds: 2, end_seconds: 4 },
    { scene_number: 3, start_seconds: 4, end_seconds: 6 },
  ],
  audio_timeline: [
    { segment_id: 'p1', speaker_id: 'host', text: 'Welcome to the show that starts now.', start_seconds: 0, end_seconds: 4 },
    { segment_id: 'p3', speaker_id: 'narrator', text: 'And it lasts.', start_seconds: 2, end_seconds: 4, delivery_mode: 'voiceover' },
    { segment_id: 'p2', speaker_id: 'narrator', text: 'Meanwhile the product works.', start_seconds: 4, end_seconds: 6, delivery_mode: 'Voice-over' },
  ],
};
const units = sceneSpeechUnits(blueprint, {});
const HOST = 'host:host:section-1';

test('passages group units by speaker and section across picture cuts', () => {
  const passages = speechPassages([...units, { ...units[0], key: 'blank', text: '  ' }]);
  assert.deepEqual(passages.map((p) => [p.id, p.text, p.scenes, p.start, p.end, p.duration, p.hasCamera, p.units.length]), [
    [HOST, 'Welcome to the show that starts now.', [1, 2], 0, 4, 4, true, 2],
    ['narrator:narrator:section-1', 'And it lasts.', [2], 2, 4, 2, false, 1],
    ['narrator:narrator:section-2', 'Meanwhile the product works.', [3], 4, 6, 2, false, 1],
  ]);
  // Without a section the passage is the segment, without a segment the unit itself.
  const loose = [
    { key: 'k1', segment_id: 's', section_id: null, speaker_id: 'a', text: 'one', scene_number: 1, planned_start: 0, planned_duration: 1 },
    { key: 'k2', segment_id: 's', section_id: null, speaker_id: 'a', text: 'two', scene_number: 2, planned_start: 1, planned_duration: 1 },
    { key: 'k3', segment_id: '', section_id: null, speaker_id: 'a', text: 'three', scene_number: 2, planned_start: 2, planned_duration: 1 },
  ];
  assert.deepEqual(speechPassages(loose).map((p) => [p.id, p.text]), [['a:s', 'one two'], ['a:k3', 'three']]);
  assert.deepEqual(scenePassages(units, '3').map((p) => p.id), ['narrator:narrator:section-2']);
  assert.deepEqual(speechPassages(undefined), []);
});

test('shared passage notes name the scenes and round the duration as fixed-point text', () => {
  const passage = (duration, scenes = [4, 5, 6]) => ({ scenes, duration });
  const cases = [
    { passage: passage(7.25), scene: 4, note: 'Continues across Scenes 4, 5, 6 · 7.3 seconds of shared speech. Record this complete passage once.' },
    { passage: passage(1.45), scene: 5, note: 'Continued from Scene 4 · shared across Scenes 4, 5, 6 · 1.4 seconds of shared speech. Record this complete passage once.' },
    { passage: passage(0.05), scene: '6', note: 'Continued from Scene 4 · shared across Scenes 4, 5, 6 · 0.1 seconds of shared speech. Record this complete passage once.' },
    { passage: passage(3, [2]), scene: 2, note: '' },
  ];
  for (const c of cases) assert.equal(sharedPassageNote(c.passage, c.scene), c.note, JSON.stringify(c.passage));
});

test('a scene recording covers its on-camera passages, or its wholly off-camera ones', () => {
  const video = sceneRecordingScope(units, 2, { video: true });
  assert.deepEqual(video.passages.map((p) => p.id), [HOST]);
  assert.deepEqual(video.units.map((u) => u.key), [units[0].key, units[1].key]);
  assert.equal(video.script, 'Welcome to the show that starts now.');
  assert.deepEqual([video.scenes, video.duration], [[1, 2], 4]);
  const voice = sceneRecordingScope(units, 2);
  assert.deepEqual(voice.passages.map((p) => p.id), ['narrator:narrator:section-1']);
  assert.deepEqual([voice.script, voice.scenes, voice.duration], ['And it lasts.', [2], 2]);
  assert.deepEqual(sceneRecordingScope(units, 3, { video: true }).passages, []);
});

test('units need recording until chosen, and again when marked for revision', () => {
  const [hostFirst, , narratorFirst, narratorSecond] = units;
  const workspace = {
    unit_sources: { [hostFirst.key]: { asset_uuid: 'a1' }, [narratorSecond.key]: { asset_uuid: 'a3', revision_required: true } },
    speakers: { host: { sections: { 'host:section-1': { asset_uuid: 'a2' } } } },
  };
  assert.deepEqual(unitsNeedingRecording(units, workspace).map((u) => u.key), [narratorFirst.key, narratorSecond.key]);
  assert.equal(unitsNeedingRecording(units, {}).length, 4);

  // A second off-camera passage over scene 3 with a unit of its own.
  const later = { id: 'later', scenes: [3], hasCamera: false, units: [{ ...narratorSecond, key: 'later-key' }] };
  const passages = [...speechPassages(units), later];
  const cases = [
    { name: 'the first still needing a recording', sources: { [narratorSecond.key]: { asset_uuid: 'a' } }, scene: 3, id: 'later' },
    { name: 'all recorded: the first', sources: { [narratorSecond.key]: { asset_uuid: 'a' }, 'later-key': { asset_uuid: 'b' } }, scene: 3, id: 'narrator:narrator:section-2' },
    { name: 'marked for revision', sources: { [narratorSecond.key]: { asset_uuid: 'a', revision_required: true } }, scene: 3, id: 'narrator:narrator:section-2' },
    { name: 'only on-camera speech', sources: {}, scene: 1, id: undefined },
  ];
  for (const c of cases) {
    assert.equal(voiceoverPassageForScene(passages, { unit_sources: c.sources }, c.scene)?.id, c.id, c.name);
  }
  assert.equal(voiceoverPassageForScene(passages, {}, 1), null);
});

test('a scene script carries a note for each shared passage', () => {
  assert.deepEqual(sceneScriptAndNotes(blueprint, {}, 2), {
    script: 'Welcome to the show that starts now. And it lasts.',
    notes: 'Continued from Scene 1 · shared across Scenes 1, 2 · 4.0 seconds of shared speech. Record this complete passage once.'
      + ' This is the complete shared speech for 4.0 seconds of audio, not a new reading for each visual cut.'
      + ' Keep it continuous; do not restart or duplicate it.',
  });
  assert.deepEqual(sceneScriptAndNotes(blueprint, {}, 3), { script: 'Meanwhile the product works.', notes: '' });
  assert.throws(() => sceneScriptAndNotes({ scenes: [], audio_timeline: blueprint.audio_timeline }, {}, 1),
    { message: 'A speech passage has no linked visual scene. Review the guide before preparation.' });
});

test('the default speech mode follows the deliveries of the units', () => {
  const only = (mode) => ({ ...blueprint, audio_timeline: blueprint.audio_timeline.map((p) => ({ ...p, delivery_mode: mode })) });
  const cases = [
    [blueprint, 'mixed'],
    [only('narration'), 'voiceover'],
    [only('on camera'), 'camera'],
    [{ scenes: blueprint.scenes, audio_timeline: [{ text: ' ' }] }, 'none'],
    [{}, 'none'],
    [{ scenes: blueprint.scenes, cast: [{ character_id: 'narrator', presence_type: 'voice_only' }],
      audio_timeline: [{ text: 'Only the narrator.', start_seconds: 0, end_seconds: 2 }] }, 'voiceover'],
  ];
  for (const [input, mode] of cases) assert.equal(defaultSpeechMode(input), mode, JSON.stringify(input.audio_timeline));
});

test('voiceover deliveries are read from free text', () => {
  const cases = [
    ['voiceover', true], ['Voice-Over', true], ['voice over', true], ['VOICE__OVER', false], ['off camera', true],
    ['Off-Camera', true], ['narration', true], ['Narrator', true], ['on_camera', false], ['', false], [undefined, false],
  ];
  for (const [mode, expected] of cases) assert.equal(isVoiceoverDelivery({ delivery_mode: mode }), expected, String(mode));
});
