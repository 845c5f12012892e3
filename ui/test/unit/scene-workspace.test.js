import test from 'node:test';
import assert from 'node:assert/strict';
import { sceneMotionPrompt } from '../../src/scene/motion-prompt.js';
import { buildSceneWorkspace, recordingThumbnailSource, sceneFilmingBrief } from '../../src/scene/scene-workspace.js';
import { sceneNextTask, sceneVisualStatus } from '../../src/scene/scene-states.js';

// Scene 1 shows the host speaking, scene 2 the product; the host speaks over both and a
// voice-only narrator closes over scene 2.
const blueprintRecord = {
  blueprint: {
    aspect_ratio: '16:9',
    cast: [{ character_id: 'host', presence_type: 'visible_person' }, { character_id: 'narrator', presence_type: 'voice_only' }],
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 4, visual_subject_type: 'person', visual_direction: 'Host at a desk' },
      { scene_number: 2, start_seconds: 4, end_seconds: 8, source_medium: 'product', image_strategy: { method: 'generate' } },
    ],
    audio_timeline: [
      { segment_id: 'p1', speaker_id: 'host', text: 'Hello there. This product works well.', start_seconds: 0, end_seconds: 6 },
      { segment_id: 'p2', speaker_id: 'narrator', text: 'Try it today.', start_seconds: 6, end_seconds: 8 },
    ],
    audio_direction: { music: 'Upbeat acoustic guitar' },
  },
};

const capcutGuide = (extra = {}) => ({ production_guide_id: 'g1', platform_key: 'capcut', guide: {}, visual_preferences: { footage_mode: 'record_myself' }, ...extra });
const FULL = { asset_uuid: 'full', has_audio: true, has_video: true, duration_seconds: 30, filename: 'all.mp4' };

test('assembly brings the stored view state up to date', () => {
  const cases = [
    // [stored ui, stored decision, mode, expected ui, expected decision]
    [{}, undefined, 'record_myself',
      { layout_version: 2, reference_prompt_version: 3, creator_workflow_version: 1, build_layout_version: 1, panel: 'timeline' }, 'pending'],
    [{ panel: 'finish', layout_version: 2, reference_prompt_version: 3, creator_workflow_version: 1, build_layout_version: 1 }, 'accepted', 'record_myself',
      { panel: 'finish', layout_version: 2, reference_prompt_version: 3, creator_workflow_version: 1, build_layout_version: 1 }, 'accepted'],
    [{ panel: 'audio', layout_version: 2, reference_prompt_version: 3, creator_workflow_version: 1, build_layout_version: 1 }, 'declined', 'record_myself',
      { panel: 'timeline', layout_version: 2, reference_prompt_version: 3, creator_workflow_version: 1, build_layout_version: 1 }, 'declined'],
    [{ panel: 'finish', layout_version: 1, reference_prompt_version: 2, creator_workflow_version: 1, build_layout_version: 1 }, 'accepted', 'record_myself',
      { panel: 'timeline', layout_version: 2, reference_prompt_version: 3, creator_workflow_version: 1, build_layout_version: 1 }, 'pending'],
    [{ panel: 'visuals', filter: 'all' }, 'accepted', 'all_ai',
      { panel: 'timeline', filter: 'all', layout_version: 2, reference_prompt_version: 3, avatar_tab_version: 1, build_layout_version: 1 }, 'pending'],
  ];
  for (const [ui, decision, mode, expectedUi, expectedDecision] of cases) {
    const guide = capcutGuide({
      visual_preferences: { footage_mode: mode },
      scene_workspace: { version: 1, ui, reference_decision: decision, avatar_setup: { host: { mode: 'create', voice_name: 'Ava' } } },
    });
    buildSceneWorkspace(guide, blueprintRecord, []);
    const ws = guide.scene_workspace;
    assert.deepEqual(ws.ui, expectedUi, JSON.stringify(ui));
    assert.equal(ws.reference_decision, expectedDecision);
    assert.deepEqual([ws.allow_uncertain, ws.recordings, ws.avatar_setup], [true, {}, { host: { mode: 'create' } }]);
  }
});

test('the music plan follows the direction unless one is stored', () => {
  const plan = (music, stored) => {
    const guide = capcutGuide({ guide: { editing: { music } }, scene_workspace: stored ? { version: 1, music: stored } : undefined });
    return buildSceneWorkspace(guide, blueprintRecord, []).musicPlan;
  };
  assert.deepEqual(plan('No music, voice only'), { required: false, prompt: 'No music, voice only' });
  assert.deepEqual(plan('  none'), { required: false, prompt: '  none' });
  assert.deepEqual(plan('NOT REQUIRED here'), { required: false, prompt: 'NOT REQUIRED here' });
  assert.deepEqual(plan('Soft piano'), { required: true, prompt: 'Soft piano' });
  // Without a guide direction the Blueprint's own is read.
  assert.deepEqual(plan(''), { required: true, prompt: 'Upbeat acoustic guitar' });
  assert.deepEqual(plan('Soft piano', { required: false, prompt: 'kept' }), { required: false, prompt: 'kept' });
});

test('modes, speakers, tabs and the scenes of a recorded guide', () => {
  const guide = capcutGuide({ scene_workspace: { version: 1, speakers: { host: { full_asset: 'full', scenes: {} } }, assets: { full: FULL } } });
  const model = buildSceneWorkspace(guide, blueprintRecord, [{ scene_number: 2, what_to_show: 'The jar on a table' }]);
  assert.equal(model.mode, 'record_myself');
  assert.deepEqual(model.tabs, [['timeline', 'Build Your Video'], ['finish', 'Review & Send']]);
  assert.deepEqual([model.hasAvatarTab, model.hasAudioTab, model.aspectRatio], [false, false, '16:9']);
  assert.deepEqual(model.speakers.map((s) => [s.id, s.kind, s.rows.map((r) => [r.scene_number, r.text])]), [
    ['host', 'Creator', [[1, 'Hello there. This product'], [2, 'works well.']]],
    ['narrator', 'Narrator', [[2, 'Try it today.']]],
  ]);
  assert.deepEqual(model.speakers[0].binding, { full_asset: 'full', scenes: {} });
  assert.deepEqual(model.speakers[1].binding, { scenes: {} });
  assert.deepEqual(model.speakers[0].sections.map((s) => [s.section_id, s.script, s.visual_scene_numbers]), [
    ['host:section-1', 'Hello there.', [1]], ['host:section-2', 'This product works well.', [1, 2]],
  ]);
  const [creator, product] = model.scenes;
  assert.deepEqual([creator.role, creator.roleLabel, creator.footage, creator.selection], ['creator', 'Creator footage', 'record', { kind: 'auto' }]);
  assert.deepEqual(creator.voices.map((v) => v.speaker.id), ['host']);
  assert.deepEqual(product.voices.map((v) => v.speaker.id), ['host', 'narrator']);
  // The speaker's full recording stands for the creator scene, from the scene's start.
  assert.deepEqual([creator.thumbnail, creator.thumbnailAsset, creator.thumbnailTime, creator.recordingUploaded], [null, 'full', 0, true]);
  assert.equal(sceneVisualStatus(creator, model).label, 'Recording selected');
  assert.equal(creator.fullRecording, FULL);
  assert.equal(creator.recordScript, 'Hello there. This product works well.');
  assert.equal(product.recordScript, 'This product works well.', 'the narrator speaks off camera');
  assert.equal(product.footage, 'generate');
  assert.equal(sceneNextTask(product, model).key, 'images');
  // Motion prompts are stored per scene, from the scene, its plan entry, duration and aspect.
  assert.equal(product.prompt, sceneMotionPrompt(product, { scene_number: 2, what_to_show: 'The jar on a table' }, 4, '16:9'));
  assert.deepEqual(guide.scene_workspace.motion_prompts, { 1: creator.prompt, 2: product.prompt });
  assert.equal(creator.filming.action, 'Host at a desk');
});

test('a HeyGen guide without a mode is all-AI; a self-shoot guide records every creator scene', () => {
  const heygen = buildSceneWorkspace({ platform_key: 'heygen', guide: {} }, blueprintRecord, []);
  assert.deepEqual([heygen.mode, heygen.hasAvatarTab, heygen.hasAudioTab], ['all_ai', false, true]);
  assert.deepEqual(heygen.speakers.map((s) => s.kind), ['Creator / avatar', 'Narrator']);
  const self = buildSceneWorkspace({ guide: {} }, blueprintRecord, []);
  assert.equal(self.mode, 'record_myself');
  assert.deepEqual(self.scenes.map((s) => s.footage), ['record', 'record']);
  const capcutAi = buildSceneWorkspace(capcutGuide({ visual_preferences: { footage_mode: 'all_ai' } }), blueprintRecord, []);
  assert.deepEqual([capcutAi.hasAvatarTab, capcutAi.hasAudioTab], [true, true]);
});

test('a prepared scene takes its picture from the active asset it names', () => {
  const clip = { asset_uuid: 'clip', has_video: true, has_audio: true, duration_seconds: 10, creator_reference: { path: '/m/clip.jpg' } };
  const job = {
    status: 'completed',
    result: { scenes: [
      { scene_number: 1, duration: 4, visual_input: { source_index: 1, source_start: 9 } },
      { scene_number: 2, duration: 4, placeholder: true },
    ] },
  };
  const guide = capcutGuide({
    capcut: { job },
    scene_workspace: {
      version: 1,
      speakers: { host: { full_asset: 'full', scenes: {} } },
      visuals: { 2: { kind: 'upload', asset_uuid: 'clip' } },
      assets: { full: FULL, clip },
    },
  });
  const model = buildSceneWorkspace(guide, blueprintRecord, []);
  assert.equal(model.job, job);
  assert.equal(model.actual, true);
  const [first, second] = model.scenes;
  // Active assets: full (speech), then clip (the visual); index 1 is the clip. 9 + 4 / 2 = 11,
  // held 0.05 s before the clip's end.
  assert.deepEqual([first.thumbnailAsset, first.thumbnailTime, first.recordingUploaded], ['clip', 9.95, false]);
  assert.deepEqual([second.thumbnailAsset, second.thumbnailTime, second.thumbnail, second.asset], ['clip', 2, '/m/clip.jpg', clip]);
  assert.equal(sceneVisualStatus(second, model).label, 'Video added');
  // A job that did not complete prepares nothing.
  const pending = buildSceneWorkspace(capcutGuide({ capcut: { job: { ...job, status: 'processing' } } }), blueprintRecord, []);
  assert.deepEqual([pending.actual, pending.scenes[0].actual], [false, null]);
});

test('the filming brief reads the plan, the scene and the guide before suggesting a setup', () => {
  const brief = sceneFilmingBrief(
    { camera: 'Close-up', visual: 'A jar', editNotes: 'Cut fast', lighting: { description: 'Warm lamp' } },
    { environment: ['Kitchen', ' ', 'counter'], visual_direction: 'A jar', camera_movement: 'Slow pan' },
    { pre_record: { clothing: 'Blue shirt', props_and_product: 'The jar' }, presenter_direction: { delivery_style: { text: 'Calm' }, continuity_notes: 'Same shirt' } },
    { aspect_ratio: '1:1' },
  );
  assert.deepEqual(brief, {
    framing: 'Close-up', setting: 'Kitchen counter', lighting: 'Warm lamp', action: 'A jar', show: '', editing: 'A jar\n\nCut fast',
    delivery: 'Calm', props: 'The jar', wardrobe: 'Blue shirt', movement: 'Slow pan', continuity: 'Same shirt',
  });
  const bare = sceneFilmingBrief({}, undefined, undefined, { aspect_ratio: '1:1' });
  assert.equal(bare.framing, 'Suggested setup: record 1:1 with a steady camera. Keep the subject clearly in frame.');
  assert.equal(bare.action, 'Keep the subject visible and follow the scene purpose.');
  assert.deepEqual([bare.editing, bare.props, bare.continuity], ['', '', '']);
});

test('the workspace model table assembles every guide (the window runs it too)', async () => {
  const { readFileSync } = await import('node:fs');
  const { answerModelCases } = await import('./workspace-model-cases.mjs');
  const states = await import('../../src/scene/scene-states.js');
  const nextStep = await import('../../src/scene/next-step.js');
  const workspace = await import('../../src/scene/scene-workspace.js');
  const table = JSON.parse(readFileSync(new URL('./workspace-model-cases.json', import.meta.url), 'utf8'));
  const answers = answerModelCases({ ...workspace, ...states, ...nextStep }, table);
  assert.deepEqual(answers.map((answer) => [answer.error, answer.step?.kind, answer.mode]), [
    [undefined, 'review', 'record_myself'], [undefined, 'finish', 'record_myself'], [undefined, 'record', 'all_ai'], [undefined, 'review', 'record_myself'],
  ]);
  assert.deepEqual(answers[1].scenes.map((scene) => [scene.thumbnail, scene.status.label]), [
    [[null, 'clip', 9.625, false], 'Clip prepared'], [['/m/clip.jpg', 'clip', 1.875, false], 'Video added'], [[null, null, 0, false], 'Clip prepared'],
  ]);
});

test('the recording that stands for a creator scene, and from when', () => {
  const video = (id) => ({ asset_uuid: id, has_video: true });
  const assets = { sec: video('sec'), sc: video('sc'), whole: video('whole'), speech: video('speech'), audio: { asset_uuid: 'audio', has_audio: true }, fv: video('fv') };
  const unit = { key: 'u', speaker_id: 'host', scene_number: 4, section_id: 'host:section-2' };
  const scene = { number: 4, start: 12.5, role: 'creator', voices: [{ speaker: { id: 'host' }, units: [unit] }] };
  const cases = [
    ['a footage section of the voice', { recordings: { host: { sections: { 'host:section-2': { asset_uuid: 'sec' } }, scenes: { 4: { asset_uuid: 'sc' } } } } }, { id: 'sec', time: 0 }],
    ['footage for the scene', { recordings: { host: { scenes: { 4: { asset_uuid: 'sc' } }, full_asset: 'whole' } } }, { id: 'sc', time: 0 }],
    ["the speaker's whole video", { recordings: { host: { full_asset: 'whole' } } }, { id: 'whole', time: 12.5 }],
    ["the unit's speech that came with video", { unit_sources: { u: { asset_uuid: 'speech' } } }, { id: 'speech', time: 12.5 }],
    ['audio-only speech falls to the project picture', { speakers: { host: { full_asset: 'audio' } }, full_visual_asset: 'fv' }, { id: 'fv', time: 12.5 }],
    ['nothing with video', { speakers: { host: { full_asset: 'audio' } } }, null],
  ];
  for (const [name, workspace, expected] of cases) {
    assert.deepEqual(recordingThumbnailSource(scene, { assets, ...workspace }), expected, name);
  }
  assert.equal(recordingThumbnailSource({ ...scene, role: 'broll' }, { assets, full_visual_asset: 'fv' }), null);
});
