import test from 'node:test';
import assert from 'node:assert/strict';
import {
  isMusicIncluded, isSceneVisualComplete, sceneImageRequirement, sceneNextTask, sceneVisualStatus, sectionAudioLabel,
} from '../../src/scene/scene-states.js';

const VIDEO = { asset_uuid: 'v', has_video: true, has_audio: true, duration_seconds: 9 };
const IMAGE = { asset_uuid: 'i', has_image: true, path: '/m/i.png' };
const REFERENCE = { path: '/refs/scene.png' };
const PLACEHOLDER_CLIP = { scene_number: 1, placeholder: true };
const REAL_CLIP = { scene_number: 1, placeholder: false, visual_filename: 'clip.mp4' };

const model = (inputs = {}, extra = {}) => ({ label: 'CapCut', mode: 'record_myself', inputs: { assets: { v: VIDEO }, ...inputs }, ...extra });
const creator = (extra = {}) => ({ number: 1, role: 'creator', footage: 'record', selection: { kind: 'auto' }, voices: [{ speaker: { id: 'host' }, units: [] }], ...extra });
const broll = (extra = {}) => ({ number: 2, role: 'broll', footage: 'generate', selection: { kind: 'auto' }, voices: [], image_strategy: { method: 'generate' }, ...extra });
const graphic = (extra = {}) => ({ number: 3, role: 'graphic', footage: 'assemble', selection: { kind: 'auto' }, voices: [], ...extra });

// One row per scene state: the visual badge, the next task and the image requirement label.
const rows = [
  ['an uploaded image for a B-roll scene', broll({ asset: IMAGE }), model(), ['Image added', 'ready'], ['video', 'Add the finished video'], 'Scene Reference Required'],
  ['an uploaded video while processing is pending', creator({ asset: VIDEO }), model({ processing_pending: true }), ['Video uploaded · queued', 'ready'], ['completed', 'Scene video added'], null],
  ['an uploaded video', creator({ asset: VIDEO }), model(), ['Video added', 'ready'], ['completed', 'Scene video added'], null],
  ['a graphic whose only asset is a video', graphic({ asset: VIDEO }), model(), ['Video added', 'ready'], ['completed', 'Graphic added'], null],
  ['a graphic with an image', graphic({ asset: IMAGE }), model(), ['Image added', 'ready'], ['completed', 'Graphic added'], 'Image Ready'],
  ['a real prepared clip', broll({ actual: REAL_CLIP }), model(), ['Clip prepared', 'ready'], ['completed', 'Scene video added'], null],
  ['a B-roll reference', broll({ reference: REFERENCE }), model(), ['Reference ready · add finished video', 'reference-ready'], ['video', 'Scene image ready'], 'Image Ready'],
  ['a recording uploaded over a placeholder clip', creator({ recordingUploaded: true, actual: PLACEHOLDER_CLIP }), model({ full_visual_asset: 'v' }), ['Recording uploaded · check matching', 'missing'], ['video', 'Recording uploaded · check matching'], null],
  ['a graphic placeholder clip', graphic({ actual: PLACEHOLDER_CLIP }), model(), ['Needs graphic', 'missing'], ['images', 'Ready to prepare this scene'], 'Scene Reference Required'],
  ['a placeholder clip', creator({ actual: PLACEHOLDER_CLIP }), model({ full_visual_asset: 'v' }), ['Video placeholder', 'placeholder'], ['video', 'Film this shot'], null],
  ['a creator scene with the full recording', creator(), model({ full_visual_asset: 'v' }), ['Recording selected', 'ready'], ['completed', 'Scene video added'], null],
  ['a creator scene with footage for it', creator(), model({ recordings: { host: { scenes: { 1: { asset_uuid: 'v' } } } } }), ['Recording selected', 'ready'], ['completed', 'Scene video added'], null],
  ['a creator scene whose speech came with video', creator(), model({ speakers: { host: { scenes: { 1: { asset_uuid: 'v' } } } } }), ['Recording selected', 'ready'], ['completed', 'Scene video added'], null],
  ['a creator scene with audio-only speech', creator(), model({ speakers: { host: { full_asset: 'a' } }, assets: { a: { asset_uuid: 'a', has_audio: true } } }), ['Video placeholder', 'placeholder'], ['video', 'Film this shot'], null],
  ['a creator scene with a chosen graphic visual', creator({ selection: { kind: 'graphic' } }), model({ full_visual_asset: 'v' }), ['Video placeholder', 'placeholder'], ['video', 'Film this shot'], null],
  ['a graphic without anything', graphic(), model(), ['Needs graphic', 'missing'], ['images', 'Ready to prepare this scene'], 'Scene Reference Required'],
  ['a graphic with its reference', graphic({ reference: REFERENCE }), model(), ['Needs graphic', 'missing'], ['graphic', 'Graphic ready · add to timeline'], 'Image Ready'],
  ['a B-roll scene to generate', broll(), model(), ['Needs reference image', 'reference'], ['images', 'Ready to prepare this scene'], 'Scene Reference Required'],
  ['a B-roll scene whose image strategy is none', broll({ image_strategy: { method: 'none' } }), model(), ['Video placeholder', 'placeholder'], ['video', 'Add the finished video'], null],
  ['a B-roll scene to record', broll({ footage: 'record', image_strategy: { method: 'none' } }), model(), ['Video placeholder', 'placeholder'], ['video', 'Film this shot'], null],
  ['a B-roll scene missing its product image', broll({ productRequired: true, productImageNeed: 'Show the jar.' }), model(), ['Needs reference image', 'reference'], ['product', 'Add a product image'], 'Product Image Required'],
  ['a B-roll scene with its product image', broll({ productRequired: true, productImageIds: ['p1'] }), model(), ['Needs reference image', 'reference'], ['images', 'Ready to prepare this scene'], 'Scene Reference Required'],
];

test('each scene state gives its badge, next task and image label', () => {
  for (const [name, scene, m, status, task, label] of rows) {
    assert.deepEqual(sceneVisualStatus(scene, m), { label: status[0], kind: status[1] }, name);
    const next = sceneNextTask(scene, m);
    assert.deepEqual([next.key, next.label], task, name);
    assert.equal(sceneImageRequirement(scene, m).label, label, name);
  }
});

test('next task instructions name the platform and the scene\'s own need', () => {
  assert.equal(sceneNextTask(broll({ image_strategy: { method: 'none' } }), model({}, { label: 'HeyGen' })).instruction,
    'Generate this clip in HeyGen using the scene prompt, then add it here.');
  assert.equal(sceneNextTask(broll({ reference: REFERENCE }), model()).instruction,
    'The reference image is saved. Continue to Finish to send it with your project to CapCut.');
  assert.equal(sceneNextTask(broll({ productRequired: true, productImageNeed: 'Show the jar.' }), model()).instruction, 'Show the jar.');
  assert.equal(sceneNextTask(broll({ productRequired: true }), model()).instruction,
    'Add a real photo or screenshot showing the product detail in this scene.');
  // A creator scene in the recorded mode is filmed even when its footage is generated.
  assert.equal(sceneNextTask(creator({ footage: 'generate' }), model()).label, 'Film this shot');
  assert.equal(sceneNextTask(creator({ footage: 'generate' }), model({}, { mode: 'all_ai' })).label, 'Add the finished video');
});

test('a scene being generated says so only while generation runs and its state is Generating or Saving', () => {
  const running = (state, run = true) => model({ reference_generation: { running: run, states: { 2: state } } });
  assert.equal(sceneNextTask(broll(), running('Generating')).key, 'generating');
  assert.equal(sceneNextTask(broll(), running('Saving')).label, 'Preparing scene image…');
  assert.equal(sceneNextTask(broll(), running('Queued')).key, 'images');
  assert.equal(sceneNextTask(broll(), running('Generating', false)).key, 'images');
});

test('visual completeness: a real clip, a video, an image only for a graphic, or a ready badge', () => {
  const cases = [
    [broll({ actual: REAL_CLIP }), model(), true],
    [broll({ asset: IMAGE }), model(), false],
    [graphic({ asset: IMAGE }), model(), true],
    [creator(), model({ full_visual_asset: 'v' }), true],
    [creator({ actual: PLACEHOLDER_CLIP }), model({ full_visual_asset: 'v' }), false],
    [broll({ reference: REFERENCE }), model(), false],
  ];
  cases.forEach(([scene, m, expected], index) => assert.equal(isSceneVisualComplete(scene, m), expected, `case ${index}`));
  // A product scene whose visual is complete misses no product image.
  assert.deepEqual(sceneImageRequirement(creator({ productRequired: true }), model({ full_visual_asset: 'v' })),
    { productMissing: false, referenceMissing: false, missing: false, referenceNeeded: false, label: null });
});

test('section audio labels and whether music is included', () => {
  const m = model({ assets: { a: { asset_uuid: 'a', filename: 'take.wav' }, b: { asset_uuid: 'b' } } });
  assert.deepEqual([{ asset_uuid: 'a' }, { asset_uuid: 'b' }, { placeholder: true }, {}, undefined].map((s) => sectionAudioLabel(s, m)),
    ['take.wav', 'Selected recording', 'Audio placeholder', 'No upload · placeholder will be used', 'No upload · placeholder will be used']);
  const music = (status, required, file) => isMusicIncluded({ job: { status, result: file ? { music_file: file } : {} }, musicPlan: { required } });
  assert.deepEqual([music('completed', false), music('completed', true), music('completed', true, 'm.mp3'), music('failed', false)],
    [true, false, true, false]);
  assert.equal(isMusicIncluded({ job: null }), false);
});
