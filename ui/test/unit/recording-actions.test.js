import test from 'node:test';
import assert from 'node:assert/strict';
import { sceneRecordingBrief } from '../../src/workspace/recording-brief.js';
import { recordSceneVideo, recordSceneVoiceover } from '../../src/workspace/scene-recording.js';
import { passageChoiceLabel, savedSpeechSetup } from '../../src/workspace/audio-dialog.js';
import { sceneAudioSummary } from '../../src/workspace/recordings-library.js';
import { sceneAudioSources } from '../../src/workspace/audio-timing.js';
import { sceneSpeechUnits, structuredCopy } from '../../src/scene/shared-scene.js';
import { PREPARATION_RUNNING } from '../../src/workspace/preparation-guard.js';

// A host sentence that runs over the cut between scenes 1 and 2, a narrator off camera over
// scenes 2 and 3, and a last scene without speech.
const blueprint = {
  aspect_ratio: '16:9',
  scenes: [
    { scene_number: 1, start_seconds: 0, end_seconds: 2 },
    { scene_number: 2, start_seconds: 2, end_seconds: 4 },
    { scene_number: 3, start_seconds: 4, end_seconds: 6 },
    { scene_number: 4, start_seconds: 6, end_seconds: 8, audio_segment_ids: ['none'] },
  ],
  audio_timeline: [
    { segment_id: 'p1', speaker_id: 'host', text: 'Welcome to the show that starts now.', start_seconds: 0, end_seconds: 4 },
    { segment_id: 'p3', speaker_id: 'narrator', text: 'And it lasts.', start_seconds: 2, end_seconds: 4, delivery_mode: 'voiceover' },
    { segment_id: 'p2', speaker_id: 'narrator', text: 'Meanwhile the product works.', start_seconds: 4, end_seconds: 6, delivery_mode: 'Voice-over' },
  ],
};
const scenes = [
  { number: 1, role: 'creator', title: 'Hello', duration: 2, filming: { action: 'Wave at the camera.', show: 'Wave at the camera.', framing: 'Chest up' } },
  { number: 2, role: 'creator', title: 'Show', duration: 2, filming: { action: 'Hold up the box.' } },
  { number: 3, role: 'broll', title: 'Product', duration: 2, filming: {} },
  { number: 4, role: 'broll', title: 'End', duration: 2.5, filming: { action: 'Pan across the desk.' } },
];
const TAKE = { asset_uuid: 'take-1', filename: 'take.mp4', has_audio: true, has_video: true, duration_seconds: 4.2 };

function setup({ busy = false } = {}) {
  const workspace = { version: 1, speakers: {}, visuals: {}, assets: {}, ui: {} };
  const model = { inputs: workspace, scenes, units: sceneSpeechUnits(blueprint, workspace) };
  const changes = [];
  const uploads = [];
  const hooks = {
    blueprint,
    isBusy: () => busy,
    saveRecording: async () => TAKE,
    audioPreview: async () => 'data:audio/wav;base64,AAAA',
    recordingAudioPreview: async () => 'data:audio/wav;base64,BBBB',
    recordingVideoPreview: async () => 'data:video/mp4;base64,CCCC',
    uploadSpeech: async (options) => { uploads.push(options); return hooks.uploaded; },
  };
  const opened = [];
  const recorder = (answer) => async (options) => { opened.push(options); return answer; };
  return { workspace, model, hooks, changes, uploads, opened, recorder, onChanged: (options) => { changes.push(options); } };
}

test('the recording brief: the script said on camera, the voiceover beside it and the direction', () => {
  const units = sceneSpeechUnits(blueprint, {});
  const cases = [
    { scene: scenes[0], brief: {
      script: 'Welcome to the show that starts now.',
      voiceoverContext: '',
      direction: 'Wave at the camera.\nFraming: Chest up\nRecord this complete passage once. It supplies speech across Scenes 1, 2. Visual shots can change underneath.',
    } },
    { scene: scenes[1], brief: {
      script: 'Welcome to the show that starts now.',
      voiceoverContext: 'And it lasts.',
      direction: 'Hold up the box.\nRecord this complete passage once. It supplies speech across Scenes 1, 2. Visual shots can change underneath.',
    } },
    { scene: scenes[2], brief: { script: '', voiceoverContext: 'Meanwhile the product works.', direction: 'Film the action for this scene. No speaking is needed.' } },
    { scene: scenes[3], brief: { script: '', voiceoverContext: '', direction: 'Pan across the desk. No speaking is needed.' } },
  ];
  for (const c of cases) assert.deepEqual(sceneRecordingBrief(c.scene, units), c.brief, `scene ${c.scene.number}`);
});

test('a passage-wide take is recorded once and supplies every unit of the passage', async () => {
  const s = setup();
  const take = await recordSceneVideo({ scene: scenes[1], model: s.model, hooks: s.hooks, onChanged: s.onChanged }, s.recorder(TAKE));
  assert.equal(take, TAKE);
  const [options] = s.opened;
  assert.equal(options.title, 'Record passage · Scenes 1, 2');
  assert.deepEqual([options.video, options.aspectRatio, options.requireAudio, options.targetSeconds],
    [true, '16:9', true, 4]);
  assert.equal(options.script, 'Welcome to the show that starts now.');
  assert.equal(options.saveRecording, s.hooks.saveRecording);
  assert.equal(options.audioPreview, s.hooks.recordingAudioPreview);
  assert.equal(options.videoPreview, s.hooks.recordingVideoPreview);
  const hostKeys = s.model.units.filter((unit) => unit.speaker_id === 'host').map((unit) => unit.key);
  assert.equal(hostKeys.length, 2);
  assert.deepEqual(Object.keys(s.workspace.unit_sources).sort(), [...hostKeys].sort());
  for (const key of hostKeys) assert.equal(s.workspace.unit_sources[key].asset_uuid, 'take-1');
  assert.deepEqual(s.workspace.recordings.host.sections, { 'host:section-1': { asset_uuid: 'take-1', full: true } });
  // Both creator scenes of the passage show the take; the scene recorded from is one of them.
  assert.deepEqual(s.workspace.visuals, { 1: { kind: 'upload', asset_uuid: 'take-1' }, 2: { kind: 'upload', asset_uuid: 'take-1' } });
  assert.deepEqual(s.workspace.ui.reviewed_assets, { 'take-1': true });
  assert.equal(s.workspace.assets['take-1'], TAKE);
  assert.deepEqual(s.changes, [undefined]);
});

test('a scene with only visuals records a silent-allowed take at the scene length', async () => {
  const s = setup();
  const silent = { ...TAKE, asset_uuid: 'take-2', has_audio: false };
  await recordSceneVideo({ scene: scenes[3], model: s.model, hooks: { ...s.hooks, recordingAudioPreview: undefined }, onChanged: s.onChanged }, s.recorder(silent));
  const [options] = s.opened;
  assert.deepEqual([options.title, options.requireAudio, options.targetSeconds, options.script], ['Record Scene 4', false, 2.5, '']);
  assert.equal(options.audioPreview, s.hooks.audioPreview);
  assert.deepEqual(s.workspace.visuals, { 4: { kind: 'upload', asset_uuid: 'take-2' } });
  assert.equal(s.workspace.unit_sources, undefined);
});

test('a closed recorder, a refused take or a running preparation changes nothing', async () => {
  const cases = [
    { name: 'closed recorder', answer: null, error: null, opens: 1 },
    { name: 'take of no length', answer: { ...TAKE, duration_seconds: 0 }, error: /Choose a usable speech recording/, opens: 1 },
    { name: 'preparation running', answer: TAKE, busy: true, error: new RegExp(PREPARATION_RUNNING), opens: 0 },
  ];
  for (const c of cases) {
    for (const action of [recordSceneVideo, recordSceneVoiceover]) {
      const s = setup({ busy: c.busy });
      const before = structuredCopy(s.workspace);
      const run = action({ scene: scenes[1], model: s.model, hooks: s.hooks, onChanged: s.onChanged }, s.recorder(c.answer));
      if (c.error) await assert.rejects(run, c.error, c.name);
      else assert.equal(await run, null, c.name);
      assert.deepEqual(s.workspace, before, `${c.name}: ${action.name}`);
      assert.deepEqual([s.changes.length, s.opened.length], [0, c.opens], `${c.name}: ${action.name}`);
    }
  }
});

test('voiceover: recorded or uploaded for the scene, or the on-camera passage instead, or refused', async () => {
  const recorded = setup();
  const voice = { ...TAKE, asset_uuid: 'voice-1', has_video: false };
  await recordSceneVoiceover({ scene: scenes[2], model: recorded.model, hooks: recorded.hooks, onChanged: recorded.onChanged }, recorded.recorder(voice));
  const [options] = recorded.opened;
  assert.deepEqual([options.title, options.script, options.video, options.targetSeconds],
    ['Record voiceover · Scene 3', 'Meanwhile the product works.', undefined, 2]);
  const narratorKey = recorded.model.units.find((unit) => unit.scene_number === 3).key;
  assert.deepEqual(recorded.workspace.unit_sources, { [narratorKey]: { asset_uuid: 'voice-1', full: true, source: 'recorded_audio' } });
  assert.deepEqual(recorded.workspace.ui.reviewed_assets, { 'voice-1': true });
  assert.deepEqual(recorded.workspace.visuals, {});

  const uploaded = setup();
  uploaded.hooks.uploaded = voice;
  await recordSceneVoiceover({ scene: scenes[2], model: uploaded.model, hooks: uploaded.hooks, onChanged: uploaded.onChanged, upload: true }, uploaded.recorder(null));
  assert.deepEqual([uploaded.uploads, uploaded.opened.length, uploaded.changes.length], [[{ video: false }], 0, 1]);
  assert.equal(uploaded.workspace.unit_sources[narratorKey].asset_uuid, 'voice-1');
  assert.deepEqual(uploaded.workspace.ui, {}, 'an upload is not a reviewed take');

  const cancelled = setup();
  cancelled.hooks.uploaded = null;
  assert.equal(await recordSceneVoiceover({ scene: scenes[2], model: cancelled.model, hooks: cancelled.hooks, onChanged: cancelled.onChanged, upload: true }), null);
  assert.deepEqual([cancelled.workspace.unit_sources, cancelled.changes.length], [undefined, 0]);

  const camera = setup();
  await recordSceneVoiceover({ scene: scenes[0], model: camera.model, hooks: camera.hooks, onChanged: camera.onChanged }, camera.recorder(TAKE));
  assert.deepEqual([camera.opened[0].title, camera.opened[0].video], ['Record passage · Scenes 1, 2', true]);

  const none = setup();
  await assert.rejects(recordSceneVoiceover({ scene: scenes[3], model: none.model, hooks: none.hooks, onChanged: none.onChanged }, none.recorder(TAKE)),
    /^Error: This scene has no separate voiceover\.$/);
  assert.equal(none.opened.length, 0);
});

test('where the camera cannot record, a video from the scene upload stands in for the take, from the recorder or at once', async () => {
  const UPLOAD = { ...TAKE, asset_uuid: 'upload-1', filename: 'mine.mp4' };
  const cases = [
    { name: 'chosen in the recorder', args: {}, recorder: (options) => options.upload(), opens: 1 },
    { name: 'chosen at once', args: { upload: true }, recorder: () => { throw new Error('the recorder opened'); }, opens: 0 },
  ];
  for (const c of cases) {
    const s = setup();
    const visuals = [];
    s.hooks.uploadVisual = async (...args) => { visuals.push(args); return UPLOAD; };
    const opened = [];
    const recorder = async (options) => { opened.push(options); return c.recorder(options); };
    const answer = await recordSceneVideo({ scene: scenes[1], model: s.model, hooks: s.hooks, onChanged: s.onChanged, ...c.args }, recorder);
    assert.equal(answer, UPLOAD, c.name);
    assert.deepEqual([opened.length, visuals], [c.opens, [[false, false]]], c.name);
    if (c.opens) assert.equal(opened[0].uploadLabel, 'Upload existing video');
    // The whole passage over scenes 1 and 2 is supplied, as a recorded take would supply it.
    const hostKeys = s.model.units.filter((unit) => unit.speaker_id === 'host').map((unit) => unit.key);
    assert.deepEqual(Object.keys(s.workspace.unit_sources).sort(), [...hostKeys].sort(), c.name);
    assert.deepEqual(s.workspace.visuals, { 1: { kind: 'upload', asset_uuid: 'upload-1' }, 2: { kind: 'upload', asset_uuid: 'upload-1' } }, c.name);
    assert.equal(s.workspace.ui.reviewed_assets, undefined, `${c.name}: an upload is reviewed in the next step`);
    assert.deepEqual(s.changes, [undefined], c.name);
  }

  const cancelled = setup();
  cancelled.hooks.uploadVisual = async () => null;
  const before = structuredCopy(cancelled.workspace);
  assert.equal(await recordSceneVideo({ scene: scenes[1], model: cancelled.model, hooks: cancelled.hooks, onChanged: cancelled.onChanged, upload: true }), null);
  assert.deepEqual([cancelled.workspace, cancelled.changes.length], [before, 0]);

  const graphic = setup();
  graphic.hooks.uploadVisual = async () => null;
  await recordSceneVideo({ scene: { ...scenes[3], role: 'graphic' }, model: graphic.model, hooks: graphic.hooks, onChanged: graphic.onChanged }, graphic.recorder(null));
  assert.equal(graphic.opened[0].uploadLabel, 'Upload existing visual');

  const without = setup();
  await recordSceneVideo({ scene: scenes[1], model: without.model, hooks: without.hooks, onChanged: without.onChanged }, without.recorder(null));
  assert.equal(without.opened[0].upload, undefined, 'no upload hook, no upload offered');
});

test('narration passages are listed with their scenes and cut after 57 characters past 60', () => {
  const cases = [
    { passage: { scenes: [2], text: 'x'.repeat(60) }, label: `Scene 2 · ${'x'.repeat(60)}` },
    { passage: { scenes: [2, 3], text: 'y'.repeat(75) }, label: `Scenes 2, 3 · ${'y'.repeat(57)}…` },
  ];
  for (const c of cases) assert.equal(passageChoiceLabel(c.passage), c.label);
});

test('saving the speech setup: refused without a spoken script, delivery kept only when mixed', () => {
  const mixed = { mode: 'mixed', delivery: { 'host:1': 'voiceover' } };
  assert.deepEqual(savedSpeechSetup(mixed, 'camera', blueprint), { mode: 'camera', delivery: {} });
  assert.deepEqual(savedSpeechSetup(mixed, 'mixed', blueprint), mixed);
  assert.deepEqual(mixed.delivery, { 'host:1': 'voiceover' }, 'the edited copy is left alone');
  const silent = { scenes: blueprint.scenes };
  assert.deepEqual(savedSpeechSetup({ mode: 'none', delivery: {} }, 'none', silent), { mode: 'none', delivery: {} });
  for (const mode of ['voiceover', 'camera', 'mixed']) {
    assert.throws(() => savedSpeechSetup({ mode: 'none', delivery: {} }, mode, silent), /^Error: This Blueprint has no spoken script\.$/);
  }
});

test('scene audio: the summary of each scene and the sources of its timing with their ranges', () => {
  const units = sceneSpeechUnits(blueprint, {});
  const [host1, host2, narrator2] = units;
  const workspace = {
    assets: {
      a: { asset_uuid: 'a', filename: 'host.mp4', has_audio: true, duration_seconds: 9 },
      v: { asset_uuid: 'v', filename: 'voice.wav', has_audio: true, duration_seconds: 3.5 },
      mute: { asset_uuid: 'mute', filename: 'mute.mp4', has_audio: false, duration_seconds: 3 },
    },
    unit_sources: {
      [host1.key]: { asset_uuid: 'a', range_start: 1.5, range_end: 4.25 },
      [host2.key]: { asset_uuid: 'a', full: true },
      [narrator2.key]: { asset_uuid: 'v', range_start: 0, range_end: 2 },
    },
  };
  const summaries = [[1, 'host.mp4 (1.50–4.25s)'], [2, 'host.mp4; voice.wav (0.00–2.00s)'], [3, 'Recording needed'], [4, 'No speech']];
  for (const [scene, text] of summaries) assert.equal(sceneAudioSummary(workspace, units, scene), text, `scene ${scene}`);

  const sources = (scene) => sceneAudioSources(workspace, units, scene)
    .map((source) => [source.label, source.start, source.end, source.units.map((unit) => unit.key)]);
  assert.deepEqual(sources(1), [['host.mp4 · On-camera', 1.5, 4.25, [host1.key]]]);
  assert.deepEqual(sources(2), [['host.mp4 · On-camera', 0, 9, [host2.key]], ['voice.wav · Voiceover', 0, 2, [narrator2.key]]]);
  workspace.unit_sources[units[3].key] = { asset_uuid: 'mute' };
  assert.deepEqual(sources(3), [], 'a recording without sound offers no timing');
});
