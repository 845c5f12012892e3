import test from 'node:test';
import assert from 'node:assert/strict';
import { finishedMediaCandidates, formatMediaDuration } from '../../src/references/finished-media.js';
import { renderSceneProgress, sceneProgressItems, toggleSceneProgress } from '../../src/scene/progress-chips.js';
import { sceneIssues } from '../../src/scene/scene-issues.js';

const voicePassage = { id: 'n', text: 'Narration', units: [{ key: 'vo', speaker_id: 'narrator', scene_number: 2, delivery_mode: 'voiceover', text: 'Narration' }] };
const cameraPassage = { id: 'h', text: 'Hello', units: [{ key: 'cam', speaker_id: 'host', scene_number: 1, delivery_mode: 'on_camera', text: 'Hello' }] };

function workspace() {
  return {
    assets: {
      take: { asset_uuid: 'take', has_audio: true, has_video: false },
      take2: { asset_uuid: 'take2', has_audio: true, has_video: false },
      full: { asset_uuid: 'full', has_audio: true, has_video: true },
      still: { asset_uuid: 'still', has_image: true, path: '/m/still.png' },
    },
    unit_sources: { vo: { asset_uuid: 'take' } },
    ui: {},
  };
}

const view = (items) => items.map((item) => [item.key, item.label, item.available, item.done, item.manual]);

test('a manual mark holds only while the media it was made for are unchanged', () => {
  const model = { inputs: workspace(), units: [] };
  const scene = { number: 2, role: 'broll', footage: 'generate', image_strategy: { method: 'none' }, speechPassages: [voicePassage] };
  assert.deepEqual(view(sceneProgressItems(scene, model)), [['broll', 'B-roll', false, false, false], ['audio', 'Voiceover', true, true, false]]);

  assert.equal(toggleSceneProgress(scene, model, 'audio'), true);
  assert.equal(toggleSceneProgress(scene, model, 'product'), false, 'no such item');
  assert.deepEqual(view(sceneProgressItems(scene, model))[1], ['audio', 'Voiceover', true, false, true]);
  assert.match(renderSceneProgress(scene, model), /data-progress-key="audio" aria-pressed="false"[^>]*>.*<span class="sp-state">To do<\/span>/);

  model.inputs.unit_sources.vo = { asset_uuid: 'take2' };
  assert.deepEqual(view(sceneProgressItems(scene, model))[1], ['audio', 'Voiceover', true, true, false], 'a replaced recording returns to automatic');
  assert.match(renderSceneProgress(scene, model), /<span class="sp-label">Voiceover<\/span><span class="sp-state">Attached<\/span>/);

  toggleSceneProgress(scene, model, 'broll');
  assert.deepEqual(view(sceneProgressItems(scene, model))[0], ['broll', 'B-roll', false, true, true]);
  assert.match(renderSceneProgress(scene, model), /Marked done/);
  assert.match(renderSceneProgress(scene, model, { compact: true }), /class="sp-icon is-done" role="img" data-progress-key="broll" title="B-roll: marked done"/);
});

test('chip items by scene kind', () => {
  const ws = workspace();
  const cases = [
    {
      name: 'a graphic scene has no video chip and needs a reference',
      scene: { number: 3, role: 'graphic', speechPassages: [], reference: { path: '/r/s3.jpg' } },
      items: [['reference', 'Reference image', true, true, false]],
    },
    {
      name: 'a creator scene filmed in the full speaking video counts the video as attached',
      inputs: { ...ws, full_visual_asset: 'full' },
      scene: { number: 1, role: 'creator', footage: 'record', speechPassages: [cameraPassage] },
      items: [['video', 'Video', true, true, false]],
    },
    {
      name: 'without a recording to film, the video is needed',
      scene: { number: 1, role: 'creator', footage: 'record', speechPassages: [cameraPassage] },
      items: [['video', 'Video', false, false, false]],
    },
    {
      name: 'a prepared clip counts; a placeholder does not',
      scene: { number: 4, role: 'broll', footage: 'generate', image_strategy: { method: 'ai' }, speechPassages: [], actual: { visual_filename: 'S04.mp4' }, productRequired: true, productImageIds: ['b', 'a'] },
      items: [['broll', 'B-roll', true, true, false], ['reference', 'Reference image', false, false, false], ['product', 'Product image', true, true, false]],
    },
    {
      name: 'shared speech from an on-camera passage of another scene',
      scene: { number: 2, role: 'broll', footage: 'generate', image_strategy: { method: 'none' }, speechPassages: [{ ...cameraPassage, units: [...cameraPassage.units, { key: 'x', scene_number: 2, delivery_mode: 'voiceover' }] }], actual: { visual_filename: 'S02.mp4', placeholder: true } },
      items: [['broll', 'B-roll', false, false, false], ['audio', 'Shared audio', false, false, false]],
    },
    {
      name: 'an uploaded image is the reference of a graphic',
      inputs: { ...ws, visuals: { 6: { kind: 'upload', asset_uuid: 'still' } } },
      scene: { number: 6, role: 'graphic', speechPassages: [], productRequired: true },
      items: [['reference', 'Reference image', true, true, false], ['product', 'Product image', false, false, false]],
    },
  ];
  for (const c of cases) {
    assert.deepEqual(view(sceneProgressItems(c.scene, { inputs: c.inputs ?? ws, units: [] })), c.items, c.name);
  }
  const product = sceneProgressItems(cases[3].scene, { inputs: ws, units: [] }).at(-1);
  assert.equal(product.signature, '["a","b"]');
});

test('scene issues list the image error and unmatched speech once each', () => {
  const scene = { number: 2, referenceError: 'Own error', actual: { audio_warnings: [{ scene_number: 2, reason: 'Speech did not match', speaker_id: 'host' }] } };
  const job = {
    result: {
      warnings: [{ scene_number: 2, reason: 'Speech did not match', speaker_id: 'host' }, { scene_number: 3, reason: 'Other scene' }, 'text only'],
      missing: [{ scene_number: '2', script: 'Hi' }, { scene_number: 2, reason: 'Speech did not match', speaker_id: 'guest' }],
    },
  };
  assert.deepEqual(sceneIssues(scene, job, { scene_errors: { 2: 'Image failed' } }), [
    { kind: 'image', detail: 'Image failed', speaker_id: null },
    { kind: 'recording', detail: 'Speech did not match', speaker_id: 'host' },
    { kind: 'recording', detail: 'A spoken section could not be matched.', speaker_id: null },
    { kind: 'recording', detail: 'Speech did not match', speaker_id: 'guest' },
  ]);
  assert.deepEqual(sceneIssues(scene, null, {}).map((i) => i.detail), ['Own error', 'Speech did not match']);
  assert.deepEqual(sceneIssues(scene, null, { scene_errors: {} }).map((i) => i.kind), ['recording'], 'the references decide once they carry errors');
});

test('media durations round to the tenth before splitting minutes', () => {
  const cases = [
    [0, 'Duration unavailable'], [undefined, 'Duration unavailable'], [Number.NaN, 'Duration unavailable'], [-3, 'Duration unavailable'],
    ['12', 'Duration unavailable'], [Infinity, 'Duration unavailable'],
    [65.3, '1:05.3'], [9.96, '0:10.0'], [59.96, '1:00.0'], [0.04, '0:00.0'], [125, '2:05.0'], [3600, '60:00.0'],
  ];
  for (const [seconds, text] of cases) assert.equal(formatMediaDuration(seconds), text, String(seconds));
});

test('finished media candidates: saved assets, scene graphics and prepared files of the right kind', () => {
  const assets = {
    v: { asset_uuid: 'v', has_video: true, filename: 'take.mp4', path: '/m/take.mp4', duration_seconds: 4 },
    i: { asset_uuid: 'i', has_image: true, path: 'C:\\m\\logo.png' },
    vi: { asset_uuid: 'vi', has_video: true, has_image: true },
    a: { asset_uuid: 'a', has_audio: true },
  };
  const job = {
    result: {
      media_folder: 'C:\\work\\media',
      scenes: [
        { scene_number: 1, visual_filename: 'S01.MP4', duration: 3 },
        { scene_number: 2, visual_filename: 'S02.mp4', placeholder: true },
        { scene_number: 3, visual_filename: 'S03.webp', duration: 2 },
        { scene_number: 4 },
      ],
    },
  };
  const references = { scene_images: [{ scene_number: 1, path: '/r/1.jpg', label: 'Opening' }, { scene_number: 2, path: '/r/2.jpg' }, { scene_number: 3 }] };
  const pick = (list) => list.map((c) => [c.label, c.name, c.duration, c.asset?.asset_uuid, c.path]);
  assert.deepEqual(pick(finishedMediaCandidates(assets, job, { graphic: false, references })), [
    ['Uploaded video', 'take.mp4', 4, 'v', '/m/take.mp4'],
    ['Scene 1 — prepared video clip', 'S01.MP4', 3, undefined, 'C:/work/media/S01.MP4'],
  ]);
  assert.deepEqual(pick(finishedMediaCandidates(assets, job, { graphic: true, references })), [
    ['Saved graphic', 'logo.png', undefined, 'i', 'C:\\m\\logo.png'],
    ['Saved graphic', 'Saved media', undefined, 'vi', undefined],
    ['Generated graphic', 'Opening', undefined, undefined, '/r/1.jpg'],
    ['Generated graphic', 'Scene graphic', undefined, undefined, '/r/2.jpg'],
    ['Scene 3 — prepared graphic', 'S03.webp', 2, undefined, 'C:/work/media/S03.webp'],
  ]);
  assert.deepEqual(finishedMediaCandidates({}, { result: { scenes: job.result.scenes } }), [], 'no media folder, no prepared files');
  assert.deepEqual(finishedMediaCandidates(undefined, undefined, { graphic: true }), []);
});
