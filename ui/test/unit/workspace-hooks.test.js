// The workspace controller's media hooks against a stand-in native bridge, and the facts the
// controller adds to the workspace model (reference file names in the motion prompts, the
// reset of generations a closed application left behind).

import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge } from './fake-bridge.js';
import { mediaHooks } from '../../src/workspace/media-hooks.js';
import { MAX_SAVED_TAKE_BYTES, bytesToBase64 } from '../../src/workspace/recording-media.js';
import { INTERRUPTED_REFERENCES, enrichWorkspaceModel, resetInterruptedWork } from '../../src/workspace/workspace-enrich.js';
import { buildSceneWorkspace } from '../../src/scene/scene-workspace.js';

function hooksFor(guide, scenes = []) {
  const statuses = [];
  const hooks = mediaHooks({ guide, model: () => ({ scenes }), status: (text) => statuses.push(text), playSavedSpeech: () => {} });
  return { hooks, statuses };
}

const prepared = (folder) => ({ platform_key: 'capcut', capcut: { job: { status: 'completed', result: { media_folder: folder } } }, scene_workspace: { assets: {} } });

test('prepared media opens only for a plain file name inside a prepared job', async () => {
  const cases = [
    { name: 'S001_clip.mp4', guide: prepared('C:\\Jobs\\j1\\media'), opened: 'C:/Jobs/j1/media/S001_clip.mp4' },
    { name: 'scene-2.v1.mp4', guide: prepared('/jobs/j1/media'), opened: '/jobs/j1/media/scene-2.v1.mp4' },
    { name: '../secrets.mp4', guide: prepared('/jobs/j1/media'), opened: null },
    { name: 'a/b.mp4', guide: prepared('/jobs/j1/media'), opened: null },
    { name: 'a\\b.mp4', guide: prepared('/jobs/j1/media'), opened: null },
    { name: 'clip one.mp4', guide: prepared('/jobs/j1/media'), opened: null },
    { name: '', guide: prepared('/jobs/j1/media'), opened: null },
    { name: 'S001_clip.mp4', guide: { platform_key: 'capcut', capcut: { job: { status: 'completed', result: {} } } }, opened: null },
    { name: 'S001_clip.mp4', guide: { platform_key: 'self_shoot', local_media_job: { result: { media_folder: '/m' } } }, opened: '/m/S001_clip.mp4' },
  ];
  for (const { name, guide, opened } of cases) {
    const bridge = installFakeBridge({ capcut_open_video: null });
    const { hooks } = hooksFor(guide);
    if (opened === null) {
      await assert.rejects(hooks.playMedia(name, 'video'), { message: 'Prepare the scene before opening its media.' }, name);
      assert.deepEqual(bridge.calls, [], `${name}: nothing reaches the native side`);
    } else {
      await hooks.playMedia(name, 'video');
      assert.deepEqual(bridge.calls, [{ cmd: 'capcut_open_video', args: { sourcePath: opened } }], name);
    }
  }
});

test('a take over 50 MiB is refused before anything is sent; others go as padded Base64', async () => {
  const bridge = installFakeBridge({ capcut_save_recorded_media: { asset: { asset_uuid: 'a1', has_video: false } } });
  const { hooks } = hooksFor(prepared('/m'));
  await assert.rejects(hooks.saveRecording(new Blob([new Uint8Array(MAX_SAVED_TAKE_BYTES + 1)], { type: 'audio/mp4' }), false, null),
    { message: 'Recording is too large. Record a shorter take.' });
  assert.deepEqual(bridge.calls, []);

  // Three slices and a tail that is not a multiple of three: padding comes out once, at the end.
  const bytes = Uint8Array.from({ length: 32768 * 3 + 2 }, (_, index) => (index * 7) % 256);
  const asset = await hooks.saveRecording(new Blob([bytes], { type: 'video/mp4' }), 1, '16:9');
  assert.deepEqual(asset, { asset_uuid: 'a1', has_video: false });
  const { args } = bridge.calls[0];
  assert.equal(args.dataBase64, Buffer.from(bytes).toString('base64'));
  assert.deepEqual({ ...args, dataBase64: undefined }, { dataBase64: undefined, video: true, mimeType: 'video/mp4', aspectRatio: '16:9' });
  assert.equal(bytesToBase64(new Uint8Array(0)), '');
});

test('speech uploads offer the files the take may be, and keep the chosen file name', async () => {
  const VIDEO = ['mp4', 'mov', 'm4v', 'webm', 'mkv'];
  const AUDIO = ['mp3', 'wav', 'm4a', 'aac', 'ogg', 'flac'];
  const cases = [
    ['either', { name: 'Video with speech', extensions: [...VIDEO, ...AUDIO] }],
    [true, { name: 'Video with speech', extensions: VIDEO }],
    [false, { name: 'Spoken audio', extensions: AUDIO }],
  ];
  for (const [video, filter] of cases) {
    const bridge = installFakeBridge({
      'plugin:dialog|open': 'C:\\Users\\ana\\Takes\\take 1.mov',
      capcut_upload_recording: { asset: { asset_uuid: 'u1', filename: 'stored.mov' } },
    });
    const { hooks, statuses } = hooksFor(prepared('/m'));
    const asset = await hooks.uploadSpeech({ video });
    assert.deepEqual(bridge.calls[0].args, { options: { multiple: false, filters: [filter] } }, String(video));
    assert.deepEqual(bridge.calls[1], { cmd: 'capcut_upload_recording', args: { sourcePath: 'C:\\Users\\ana\\Takes\\take 1.mov' } });
    assert.deepEqual(asset, { asset_uuid: 'u1', filename: 'take 1.mov' });
    assert.deepEqual(statuses, ['Saving this recording on your laptop…']);
  }
  const bridge = installFakeBridge({ 'plugin:dialog|open': null });
  const { hooks, statuses } = hooksFor(prepared('/m'));
  assert.equal(await hooks.uploadSpeech({ video: true }), null);
  assert.deepEqual([bridge.commands(), statuses], [['plugin:dialog|open'], []], 'a cancelled dialog changes nothing');
});

test('a scene without its own video opens the prepared clip, else says what is missing', async () => {
  const guide = prepared('/jobs/m');
  guide.scene_workspace.assets = { v1: { asset_uuid: 'v1', has_video: true, path: '/media/v1.mp4' }, i1: { asset_uuid: 'i1', has_image: true, path: '/media/i1.png' } };
  const scenes = [
    { number: 1, asset: guide.scene_workspace.assets.i1, thumbnailAsset: 'v1' },
    { number: 2, actual: { visual_filename: 'S002.mp4', placeholder: null } },
    { number: 3, actual: { visual_filename: 'S003.mp4', placeholder: 'PLACEHOLDER 3' } },
  ];
  const bridge = installFakeBridge({ capcut_open_video: null });
  const { hooks } = hooksFor(guide, scenes);
  await hooks.playVisual(1);
  await hooks.playVisual(2);
  await assert.rejects(hooks.playVisual(3), { message: 'Add or prepare this scene’s finished video first.' });
  assert.deepEqual(bridge.calls.map((call) => call.args.sourcePath), ['/media/v1.mp4', '/jobs/m/S002.mp4']);
  await assert.rejects(hooks.openRecording('i1'), { message: 'This recording has no saved video.' });
});

// A CapCut guide whose scenes 7 and 8 are generated b-roll; scene 8's source shot is in the
// library, scene 7 has a saved reference image.
const record = {
  blueprint_id: 'b1',
  source_video_ids: ['v1'],
  product_service_mode: 'none',
  blueprint: {
    scenes: [
      { scene_number: 7, start_seconds: 0, end_seconds: 3, visual_direction: 'Steam rises from a cup', image_strategy: { method: 'generate' } },
      { scene_number: 8, start_seconds: 3, end_seconds: 6, source_shot_number: 2, visual_direction: 'Hands pour coffee', image_strategy: { method: 'generate' } },
    ],
    audio_timeline: [{ segment_id: 'p1', speaker_id: 'narrator', text: 'Coffee, made simple.', start_seconds: 0, end_seconds: 6 }],
  },
};
const library = [{ video_id: 'v1', stored_path: '/videos/v1.mp4', duration_seconds: 10, shot_boundaries: [0, 4] }];

function capcutGuide(workspace = {}) {
  return {
    production_guide_id: 'g7',
    platform_key: 'capcut',
    guide: {},
    visual_preferences: { footage_mode: 'all_ai' },
    references: { scene_images: [{ scene_number: 7, path: '/refs/s7.jpg' }] },
    scene_workspace: { version: 1, ...workspace },
  };
}

function enriched(guide) {
  const model = buildSceneWorkspace(guide, record, []);
  return enrichWorkspaceModel(model, guide, record, 'capcut', library);
}

test('motion prompts name the reference image and the original clip to attach', () => {
  const guide = capcutGuide();
  const [seven, eight] = enriched(guide).scenes;
  assert.equal(seven.projectReferenceFilename, 'S007_REFERENCE.jpg');
  assert.match(seven.prompt, /Reference image: S007_REFERENCE\.jpg\./);
  assert.match(seven.prompt, /Original scene clip: not included\./);
  assert.deepEqual(eight.originalSource, { path: '/videos/v1.mp4', start: 4, end: 10 });
  assert.match(eight.prompt, /Reference image: none supplied\./);
  assert.match(eight.prompt, /Original scene clip: S008_ORIGINAL_REFERENCE\.mp4\./);
  assert.equal(guide.scene_workspace.motion_prompts[8], eight.prompt, 'the prompt is kept for the next save');
  assert.equal(eight.productRequired, false, 'a Blueprint without a product needs no product image');

  const excluded = capcutGuide({ original_reference_exclusions: { 8: true }, original_references: {} });
  const [, withoutClip] = enriched(excluded).scenes;
  assert.equal(withoutClip.originalExcluded, true);
  assert.match(withoutClip.prompt, /Original scene clip: not included\./);

  const stored = capcutGuide({ original_references: { 8: { path: '/clips/c8.mp4', filename: 'S008_ORIGINAL_REFERENCE.mp4' } } });
  const [, withClip] = enriched(stored).scenes;
  assert.equal(withClip.originalClip.path, '/clips/c8.mp4');
});

test('generations a closed application left behind are reset with the reason', () => {
  const interrupted = () => ({
    avatar_generation: { running: true, character_id: 'host' },
    reference_generation: { running: true, checking: true, numbers: [1], states: { 1: 'Generating' }, error: null },
  });
  const workspace = interrupted();
  resetInterruptedWork(workspace, false);
  assert.deepEqual(workspace, {
    avatar_generation: { running: false, character_id: 'host' },
    reference_generation: { running: false, checking: false, numbers: [1], states: { 1: 'Generating' }, error: INTERRUPTED_REFERENCES },
  });
  assert.equal(INTERRUPTED_REFERENCES, 'Reference preparation was interrupted. Use Prepare missing b-roll references to resume saved jobs.');
  const live = interrupted();
  resetInterruptedWork(live, true);
  assert.deepEqual(live, interrupted(), 'a generation running in this page keeps its state');
  const idle = { reference_generation: { running: false, checking: false, error: 'Earlier failure' } };
  resetInterruptedWork(idle, false);
  assert.equal(idle.reference_generation.error, 'Earlier failure');
});
