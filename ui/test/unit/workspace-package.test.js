import test from 'node:test';
import assert from 'node:assert/strict';
import { downloadWorkspacePackage } from '../../src/workspace/workspace-package.js';
import { resetPageState } from '../../src/common/state.js';
import { installFakeBridge, reject } from './fake-bridge.js';

const id = (letter) => letter.repeat(64);
const TAKE = { asset_uuid: id('a'), path: '/media/Take.MP4', has_video: true, has_audio: true };
const NARRATION = { asset_uuid: id('b'), path: '/media/narration.wav', has_audio: true, has_video: false };
const GRAPHIC = { asset_uuid: id('c'), path: '/media/card.PNG', has_image: true, has_video: false, has_audio: false };

const blueprintRecord = {
  blueprint_id: 'bp1',
  blueprint: {
    title: 'Bright Mugs',
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 3 },
      { scene_number: 2, start_seconds: 3, end_seconds: 6 },
      { scene_number: 3, start_seconds: 6, end_seconds: 9 },
    ],
    audio_timeline: [
      { segment_id: 'p1', speaker_id: 'host', scene_number: 1, text: 'Hello there friend.', start_seconds: 0, end_seconds: 3 },
      { segment_id: 'p2', speaker_id: 'host', scene_number: 2, text: 'Look at this mug.', start_seconds: 3, end_seconds: 6 },
    ],
    cast: [{ character_id: 'host' }],
  },
};

function guide(job = null) {
  return {
    production_guide_id: 'g1',
    platform_key: 'capcut',
    name: 'Mug: launch?',
    blueprint_id: 'bp1',
    _blueprint_record: blueprintRecord,
    guide: { character_prompts: [{ character_id: 'host' }], recommended_settings: ['1080p'] },
    capcut: { storage_mode: 'local', job },
    references: {
      scene_choices: { 1: 'upload', 2: 'upload', 3: 'skip' },
      scene_images: [
        { scene_number: 1, path: '/refs/scene1.jpg' },
        { scene_number: 2, path: '/refs/scene2.PNG' },
        { scene_number: 3, path: '/refs/scene3.WEBP' },
        { scene_number: 2, asset_uuid: 'remote-only' },
      ],
    },
    scene_workspace: {
      version: 1,
      speakers: { host: { full_asset: TAKE.asset_uuid, scenes: { 2: { asset_uuid: NARRATION.asset_uuid } } } },
      visuals: { 3: { kind: 'graphic', asset_uuid: GRAPHIC.asset_uuid } },
      assets: { [TAKE.asset_uuid]: TAKE, [NARRATION.asset_uuid]: NARRATION, [GRAPHIC.asset_uuid]: GRAPHIC },
      original_references: { 3: { path: '/clips/s3.mp4', filename: 'S003_ORIGINAL_REFERENCE.mp4' } },
      avatar_setup: { host: { mode: 'create' } },
    },
  };
}

const model = (scenes) => ({ title: 'Mug: launch?', label: 'CapCut', actual: false, checks: ['Captions on'], script: 'Hello there friend. Look at this mug.', scenes });
const SCENES = [
  { number: 1, title: 'Open', start: 0, end: 3, role: 'creator', footage: 'record', prompt: 'Smile.', reference: { path: '/refs/scene1.jpg' } },
  { number: 2, title: 'Mug', start: 3, end: 6, role: 'broll', footage: 'generate', prompt: 'Slow push in.', originalSource: { path: '/lib/v.mp4', start: 1, end: 2 } },
  { number: 3, title: 'Card', start: 6, end: 9, role: 'graphic', footage: 'generate', prompt: 'Card.' },
];

function native(t, overrides = {}) {
  resetPageState();
  return installFakeBridge({
    'plugin:dialog|save': '/out/pack.zip',
    export_production_guide_assets_to_downloads: { path: '/out/pack.zip' },
    save_local_production_guide: { ok: true },
    list_local_production_guides: [],
    ...overrides,
  });
}

async function download(t, g, overrides = {}, clips = {}) {
  const bridge = native(t, overrides);
  const report = { textContent: 'old' };
  const button = { disabled: false };
  const statuses = [];
  const answer = await downloadWorkspacePackage({
    guide: g, record: blueprintRecord, model: model(SCENES), kind: 'capcut', button, report, status: (text) => statuses.push(text), clips,
  });
  const exported = bridge.calls.find((call) => call.cmd === 'export_production_guide_assets_to_downloads')?.args;
  return { bridge, report, button, statuses, answer, exported };
}

const files = (exported) => exported.selectedImages.map((entry) => [entry.zip_path, entry.kind ?? 'reference', entry.path]);

test('an unfinished job packs the uploads, images under both uploads and graphics, and no music', async (t) => {
  const g = guide({ job_uuid: 'j', status: 'failed', result: { media_folder: '/prep/j', music_file: 'music.mp3', scenes: [] } });
  g.references.scene_images.pop();
  const { exported, report, statuses, button } = await download(t, g, {}, {
    create: async () => { throw 'The original video is unavailable on this device.'; },
    validate: async () => ({ valid: false, reason: 'missing' }),
  });
  assert.deepEqual(files(exported), [
    ['scenes/scene-01/reference.jpg', 'reference', '/refs/scene1.jpg'],
    ['scenes/scene-02/reference.png', 'reference', '/refs/scene2.PNG'],
    ['saved-scene-images/scene-03-saved.webp', 'image', '/refs/scene3.WEBP'],
    ['uploads/aaaaaaaaaaaa.mp4', 'video', TAKE.path],
    ['uploads/bbbbbbbbbbbb.wav', 'audio', NARRATION.path],
    ['uploads/cccccccccccc.png', 'image', GRAPHIC.path],
    ['graphics/cccccccccccc.png', 'image', GRAPHIC.path],
    ['original-references/S003_ORIGINAL_REFERENCE.mp4', 'video', '/clips/s3.mp4'],
  ]);
  assert.equal(exported.selectedImages[3].label, 'uploads_aaaaaaaaaaaa_mp4');
  assert.equal(exported.preferredFilename, 'Mug launch - Production Guide.zip');
  assert.equal(exported.targetPath, '/out/pack.zip');
  const text = 'Guide and media saved: /out/pack.zip. Original clips unavailable for scenes 2.';
  assert.equal(report.textContent, text);
  assert.equal(statuses.at(-1), text);
  assert.equal(button.disabled, false);

  const data = exported.guide;
  assert.equal(data.guide_type, 'CapCut');
  assert.equal(data.audio_status, 'planned');
  assert.deepEqual(data.recommended_settings, ['1080p']);
  assert.deepEqual(data.final_checks, ['Captions on']);
  assert.deepEqual(data.scenes.map((scene) => [scene.timeframe, scene.type]), [['0:00.0 - 0:03.0', 'host · section 1'], ['0:03.0 - 0:06.0', 'host · section 2']]);
  const [first, second] = data.scene_plan;
  assert.equal(first.script, 'Complete recording section 1 (host; may span multiple scenes): Hello there friend.');
  assert.equal(first.capcut_reference_filename, 'S001_REFERENCE.jpg');
  assert.equal(first.reference_filename, 'scenes/scene-01/reference.jpg');
  assert.match(first.scene_prompt, /Reference image: S001_REFERENCE\.jpg\./);
  assert.equal(second.capcut_reference_filename, null);
  assert.equal(data.scene_plan[2].original_reference_filename, 'S003_ORIGINAL_REFERENCE.mp4');
  assert.deepEqual(data.avatar_setup, { host: { mode: 'create' } });
  assert.equal(data.scene_recording_plan.full_visual_asset, null);
});

test('a completed job packs its prepared clips and music instead of the uploads', async (t) => {
  const job = {
    job_uuid: 'j', status: 'completed',
    result: {
      media_folder: 'C:\\prep\\j', music_file: 'music.mp3',
      scenes: [{ scene_number: 2, visual_filename: 'S002_BROLL.mp4', audio_files: [{ filename: 'S002_VOICE.wav' }] }],
    },
  };
  const g = guide(job);
  g.references.scene_images.pop();
  g.scene_workspace.original_reference_exclusions = { 2: true };
  const { exported } = await download(t, g);
  assert.deepEqual(files(exported).slice(3), [
    ['scenes/scene-02/S002_BROLL.mp4', 'video', 'C:/prep/j/S002_BROLL.mp4'],
    ['audio/S002_VOICE.wav', 'audio', 'C:/prep/j/S002_VOICE.wav'],
    ['audio/music.mp3', 'audio', 'C:/prep/j/music.mp3'],
    ['graphics/cccccccccccc.png', 'image', GRAPHIC.path],
    ['original-references/S003_ORIGINAL_REFERENCE.mp4', 'video', '/clips/s3.mp4'],
  ]);
  assert.equal(exported.guide.scene_plan[1].original_reference_filename, null);
});

test('a saved scene image kept only on the service, a cancelled dialog and a refused export write nothing', async (t) => {
  {
    const { exported, report, button } = await download(t, guide());
    assert.equal(exported, undefined);
    assert.equal(report.textContent, 'Could not save guide: A saved scene image could not be loaded. Reopen the Production Guide and try again before downloading.');
    assert.equal(button.disabled, false);
  }
  {
    const { bridge, report, answer } = await download(t, guide(), { 'plugin:dialog|save': null });
    assert.equal(answer, null);
    assert.equal(report.textContent, '');
    assert.deepEqual(bridge.commands(), ['plugin:dialog|save']);
  }
  {
    const g = guide();
    g.references.scene_images.pop();
    const { report, statuses } = await download(t, g, {
      export_production_guide_assets_to_downloads: reject('Production Guide export must use a .zip filename.'),
    });
    assert.equal(report.textContent, 'Could not save guide: Production Guide export must use a .zip filename.');
    assert.equal(statuses.at(-1), report.textContent);
  }
});
