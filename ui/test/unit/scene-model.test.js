import test from 'node:test';
import assert from 'node:assert/strict';
import { buildSceneModel } from '../../src/scene/scene-model.js';
import { avatarCharacterModels } from '../../src/scene/avatar-characters.js';

const scene = (n, start, end, extra = {}) => ({ scene_number: n, start_seconds: start, end_seconds: end, ...extra });
const classified = {
  title: 'Classified',
  scenes: [
    scene(1, 0, 2, { visual_subject_type: 'Talking head' }),
    scene(2, 2, 4, { source_medium: 'screen-recording' }),
    scene(3, 4, 5, { scene_type: 'title card' }),
    scene(4, 5, 7),
  ],
};

test('roles come from the scene, footage from the destination', () => {
  const cases = [
    { platform: 'self_shoot', footage: ['record', 'record', 'assemble', 'record'] },
    { platform: 'heygen', footage: ['generate', 'generate', 'assemble', 'generate'] },
    { platform: 'capcut', footage: ['record', 'generate', 'assemble', 'generate'] },
    { platform: 'capcut', mode: 'all_ai', footage: ['generate', 'generate', 'assemble', 'generate'] },
  ];
  for (const c of cases) {
    const model = buildSceneModel({ platform_key: c.platform, visual_preferences: { footage_mode: c.mode } }, { blueprint: classified });
    const name = `${c.platform} ${c.mode ?? ''}`;
    assert.deepEqual(model.scenes.map((s) => [s.role, s.roleLabel]),
      [['creator', 'Creator'], ['broll', 'B-roll'], ['graphic', 'Graphic'], ['broll', 'B-roll']], name);
    assert.deepEqual(model.scenes.map((s) => s.footage), c.footage, name);
  }
  const labels = ['capcut', 'heygen', 'arcads', undefined].map((key) => {
    const model = buildSceneModel({ platform_key: key }, { blueprint: classified });
    return [model.provider, model.label];
  });
  assert.deepEqual(labels, [['capcut', 'CapCut'], ['heygen', 'HeyGen'], ['self_shoot', 'your video editor'], ['self_shoot', 'your video editor']]);
});

test('scene fields come from the prepared scene, then the plan, then the Blueprint scene', () => {
  const blueprint = {
    scenes: [
      scene(1, 0, 3, {
        visual_subject_type: 'person', purpose: 'Hook', camera_direction: 'Close', video_prompt: 'scene prompt',
        on_screen_text: 'Scene text', editing_direction: 'Cut fast. Record this scene as one continuous take.', custom: 'kept',
      }),
      scene('2', '3', '5', { scene_type: 'cta' }),
      scene(null, 'x', null, { title: 'Untimed', image_brief: ['Show the box', ' ', { description: 'on a table' }] }),
    ],
    audio_timeline: [{ segment_id: 'p1', text: 'Hello there friend.', start_seconds: 0, end_seconds: 3, scene_number: 1 }],
  };
  const guide = {
    platform_key: 'capcut',
    capcut: { job: { status: 'completed' } },
    guide: { scene_plan: [{ scene_number: 9, title: 'Unused' }] },
  };
  const prepared = [
    { number: 1, visual_role: 'broll', footage_source: 'assemble', start_seconds: 0, end_seconds: 2.5, duration: 2.5, motion_prompt: 'prepared prompt', placeholder: 'S001.mp4', preview: '/p/1.jpg' },
    { scene_number: 2, visual_role: 'unclassified', start_seconds: 2.5 },
  ];
  const plans = [{
    scene_number: 1, scene_label: 'Opening', framing: { instructions: 'Wide' }, on_screen_text: 'Plan text',
    transition_notes: 'Record this scene as one continuous take. Cut fast.', visual_direction: 'Plan visual',
  }, { title: 'Second', what_to_show: 'Plan show' }];
  const model = buildSceneModel(guide, { blueprint }, prepared, plans);
  assert.equal(model.actual, true);
  const [first, second, third] = model.scenes;
  assert.deepEqual(
    { number: first.number, title: first.title, role: first.role, footage: first.footage, start: first.start, end: first.end, duration: first.duration,
      visual: first.visual, camera: first.camera, prompt: first.prompt, script: first.script, overlay: first.overlay,
      editNotes: first.editNotes, placeholder: first.placeholder, thumbnail: first.thumbnail, custom: first.custom, preview: first.preview },
    { number: 1, title: 'Opening', role: 'broll', footage: 'assemble', start: 0, end: 2.5, duration: 2.5,
      visual: 'Plan visual', camera: 'Wide', prompt: 'prepared prompt', script: 'Hello there friend.', overlay: 'Plan text',
      editNotes: 'Cut fast.', placeholder: 'S001.mp4', thumbnail: '/p/1.jpg', custom: 'kept', preview: '/p/1.jpg' });
  // An unknown prepared role leaves the classification; the plan entry without a number is the second.
  assert.deepEqual(
    [second.number, second.title, second.role, second.footage, second.start, second.end, second.duration, second.visual, second.prompt, second.camera],
    [2, 'Second', 'broll', 'generate', 2.5, 5, 2.5, 'Plan show', 'Plan show', '']);
  assert.deepEqual([third.number, third.title, third.start, third.end, third.duration, third.placeholder, third.reference, third.visual],
    [3, 'Untimed', 0, 0, 0, null, null, 'Show the box\non a table']);
  assert.equal(model.duration, 0, 'the last scene has no end and the Blueprint no target');
});

test('speakers, the script and the title fall back in order', () => {
  const cast = [{ character_id: 'host', role: 'Host' }, { character_id: 'vo', presence_type: 'voice_only' }];
  const blueprint = {
    title: 'Blueprint title',
    cast,
    scenes: [scene(1, 0, 2), scene(2, 2, 4)],
    audio_timeline: [
      { speaker_id: 'host', text: 'Hi. I am here.', start_seconds: 0, end_seconds: 2 },
      { speaker_id: 'narrator_2', text: 'Meanwhile.', start_seconds: 2, end_seconds: 3, delivery_mode: 'off camera' },
      { speaker_id: 'guest', text: 'Yes.', start_seconds: 3, end_seconds: 4, delivery_mode: 'on camera' },
      { speaker_id: 'vo', text: 'Done.', start_seconds: 3, end_seconds: 4 },
    ],
  };
  const model = buildSceneModel({ blueprint_title: 'Guide title' }, { blueprint });
  assert.deepEqual(model.speakers.map((s) => [s.id, s.label, s.voiceOnly, s.segments.map((p) => [p.id, p.number]), s.script]), [
    ['host', 'Host', false, [['speech-1', 1]], 'Hi. I am here.'],
    ['narrator_2', 'Narrator', true, [['speech-2', 2]], 'Meanwhile.'],
    ['guest', 'Speaker 3', false, [['speech-3', 3]], 'Yes.'],
    ['vo', 'Speaker 4', true, [['speech-4', 4]], 'Done.'],
  ]);
  assert.equal(model.title, 'Guide title');
  assert.equal(model.script, 'Hi. I am here.\n\nMeanwhile. Yes. Done.');

  const full = buildSceneModel({ guide: {} }, { blueprint: { scenes: [scene(1, 0, 4)], full_script: ['Read all of this.'], target_duration_seconds: 30, title: 'T' } });
  assert.deepEqual(full.speakers.map((s) => [s.id, s.label, s.segments.map((p) => [p.id, p.start_seconds, p.end_seconds])]),
    [['narrator', 'Narrator', [['full-script', 0, 30]]]]);
  assert.equal(full.script, 'Read all of this.');
  assert.equal(full.title, 'T');
  assert.equal(full.duration, 4);

  const spoken = buildSceneModel({ guide: { full_script: 'Guide script.' } },
    { blueprint: { scenes: [scene(7, 0, 2, { spoken_text: 'Scene words.' })] } });
  assert.deepEqual(spoken.speakers[0].segments.map((p) => [p.id, p.scene_number]), [['scene-7', 7]]);
  assert.equal(spoken.script, 'Scene words.');

  const empty = buildSceneModel({}, {});
  assert.deepEqual([empty.scenes, empty.speakers, empty.script, empty.title, empty.duration, empty.audioReady, empty.music, empty.checks],
    [[], [], '', 'Production Guide', 0, true, '', []]);
  const untimed = buildSceneModel({ guide: { editing: { music: { notes: 'Soft piano' } }, final_checks: ['a'] } },
    { blueprint: { target_duration_seconds: 12, audio_direction: { music: 'Loud' } } });
  assert.deepEqual([untimed.duration, untimed.music, untimed.checks], [12, 'Soft piano', ['a']]);
});

test('a saved scene image is the reference unless skipped or stale', () => {
  const blueprint = { scenes: [scene(1, 0, 1), scene(2, 1, 2), scene(3, 2, 3), scene(4, 3, 4)] };
  const references = {
    scene_images: [{ scene_number: 1 }, { scene_number: '1', path: '/r/1.jpg' }, { scene_number: 2, path: '/r/2.jpg' },
      { scene_number: 3, path: '/r/3.jpg' }, { scene_number: 4, path: '/r/4.jpg' }],
    scene_choices: { 2: 'skip', 4: 'generate' },
    scene_stale: { 3: true, 4: false },
  };
  const model = buildSceneModel({ references, guide: { scene_plan: [{ scene_number: 4, reference_filename: 'own.jpg' }] } }, { blueprint });
  assert.deepEqual(model.scenes.map((s) => [s.reference?.path ?? null, s.referenceName, s.thumbnail]), [
    ['/r/1.jpg', 'S001_REFERENCE.jpg', '/r/1.jpg'],
    [null, null, null],
    [null, null, null],
    ['/r/4.jpg', 'own.jpg', '/r/4.jpg'],
  ]);
});

test('audio is ready by the guide\'s audio method', () => {
  const blueprint = { scenes: [scene(1, 0, 2)], audio_timeline: [
    { speaker_id: 'a', text: 'One.', start_seconds: 0, end_seconds: 1 }, { speaker_id: 'b', text: 'Two.', start_seconds: 1, end_seconds: 2 }] };
  const both = [{ speaker_id: 'a' }, { speaker_id: 'b' }];
  const cases = [
    { name: 'a CapCut guide uploading audio without a finished job', guide: { platform_key: 'capcut', workflow_ui: { uploaded_audio: both } }, ready: false },
    { name: 'a CapCut guide with a finished job', guide: { platform_key: 'capcut', capcut: { job: { status: 'completed' } } }, prepared: [{ scene_number: 1 }], ready: true },
    { name: 'a finished job without prepared scenes', guide: { platform_key: 'capcut', capcut: { job: { status: 'completed' } } }, ready: false },
    { name: 'platform audio marked ready', guide: { platform_key: 'heygen', workflow_ui: { platform_audio_ready: true } }, ready: true },
    { name: 'platform audio marked ready only by a truthy text', guide: { workflow_ui: { platform_audio_ready: 'yes' } }, ready: false },
    { name: 'uploads for every speaker', guide: { workflow_ui: { audio_method: 'upload', uploaded_audio: both } }, ready: true },
    { name: 'uploads missing a speaker', guide: { workflow_ui: { audio_method: 'upload', uploaded_audio: both.slice(1) } }, ready: false },
    { name: 'a CapCut guide on the platform method', guide: { platform_key: 'capcut', workflow_ui: { audio_method: 'platform', platform_audio_ready: true } }, ready: true },
  ];
  for (const c of cases) assert.equal(buildSceneModel(c.guide, { blueprint }, c.prepared).audioReady, c.ready, c.name);
  assert.equal(buildSceneModel({ platform_key: 'capcut' }, { blueprint: { scenes: [scene(1, 0, 1)] } }).audioReady, true, 'nothing is spoken');
});

test('building the model fails as the speech units do', () => {
  const blueprint = { scenes: [scene(1, 5, 6)], audio_timeline: [{ text: 'Unlinked.', start_seconds: 0, end_seconds: 1 }] };
  assert.throws(() => buildSceneModel({}, { blueprint }), { message: 'A speech passage has no linked visual scene. Review the guide before preparation.' });
  // Without scenes there is nothing to link, and no failure.
  assert.equal(buildSceneModel({}, { blueprint: { audio_timeline: blueprint.audio_timeline } }).speakers.length, 1);
});

test('avatar characters', () => {
  const cast = [
    { character_id: 'c1', role: 'Chef', presence_type: 'visible_person', avatar_required: true, avatar_profile: 'Chef profile', voice_profile: 'Warm' },
    { character_id: 'c2', presence_type: 'visible_person', avatar_required: true },
    { character_id: 'c3', presence_type: 'visible_person', avatar_required: 'yes' },
    { character_id: 'c4', presence_type: 'voice_only', avatar_required: true },
  ];
  const guide = {
    references: { cast_avatars: {
      c1: { mode: 'kelvaro_avatar', selected: { path: '/a/1.jpg' }, candidates: [{ path: '/a/0.jpg' }] },
      c2: { mode: 'platform_avatar', selected: { path: '/a/2.jpg' } },
    } },
    guide: {
      character_prompts: [{ character_id: 'c2', avatar_prompt: { hair_style: 'short', colours: ['red', 'blue'] }, voice_prompt: 'Deep' }],
      voice_prompt: 'Guide voice',
    },
    scene_workspace: { avatar_setup: { c1: { mode: 'create' } } },
  };
  const model = { speakers: [{ id: 'c2', segments: [{ delivery_mode: 'voiceover' }, { delivery_mode: 'On-Camera' }] }, { id: 'c1', segments: [{ delivery_mode: 'voiceover' }] }] };
  assert.deepEqual(avatarCharacterModels(guide, { blueprint: { cast, avatar_plan: { used: true } } }, model), [
    { id: 'c1', label: 'Chef', mode: 'create', selected: { path: '/a/1.jpg' }, candidates: [{ path: '/a/0.jpg' }],
      appearance: 'Chef profile', onCameraSpeech: false, voice: 'Warm' },
    { id: 'c2', label: 'Presenter', mode: '', selected: null, candidates: [],
      appearance: 'hair style: short\ncolours: red\nblue', onCameraSpeech: true, voice: 'Deep' },
  ]);

  const plan = { used: true, reusable_avatar_profile: 'Plan look', reusable_voice_profile: '' };
  assert.deepEqual(avatarCharacterModels({ guide: { voice_prompt: 'Guide voice' } }, { blueprint: { cast: cast.slice(2), avatar_plan: plan } }, {}), [
    { id: 'presenter', label: 'Presenter', mode: '', selected: null, candidates: [], appearance: 'Plan look', onCameraSpeech: false, voice: 'Guide voice' },
  ]);
  assert.equal(avatarCharacterModels({}, { blueprint: { avatar_plan: { used: true } } }, {})[0].voice,
    'Choose one voice and keep it for this character throughout the video.');
  assert.deepEqual(avatarCharacterModels({}, { blueprint: { avatar_plan: { used: false } } }, {}), []);
  assert.deepEqual(avatarCharacterModels({ references: { no_avatar_selected: true } }, { blueprint: { cast } }, model), []);
  assert.deepEqual(avatarCharacterModels({}, { references: { no_avatar_selected: true }, blueprint: { cast } }, model), []);
});
