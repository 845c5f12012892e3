import test from 'node:test';
import assert from 'node:assert/strict';
import { resetPageState } from '../../src/common/state.js';
import {
  avatarCharacters, guideImageBlockers, markIdentityChange, normalizeGuideReferences,
} from '../../src/guides/guide-references.js';
import {
  generateCastAvatarOptions, generateMissingSelectedAssets, generateSceneReferences, sceneSpeechLines,
} from '../../src/references/prepare-images-runs.js';
import { renderPrepareImagesPage } from '../../src/references/prepare-images.js';
import { installFakeBridge } from './fake-bridge.js';

const person = (id) => ({ character_id: id, role: `Role ${id}`, presence_type: 'visible_person', avatar_required: true });

function record(overrides = {}) {
  return {
    blueprint_id: 'bp-1',
    job_uuid: 'bp-job',
    product_service_id: 7,
    blueprint: {
      cast: [person('host'), { character_id: 'narrator', role: 'Narrator', presence_type: 'voice_only' }],
      scenes: [
        { scene_number: 1, start_seconds: 0, end_seconds: 2.5, visible_character_ids: ['host'], image_strategy: { method: 'generate' } },
        { scene_number: 2, start_seconds: 2.5, end_seconds: 5, image_strategy: { method: 'none' } },
        { scene_number: 3, start_seconds: 5, end_seconds: 8, image_strategy: { method: 'generate' } },
      ],
      ...overrides,
    },
  };
}

function guide(overrides = {}) {
  return {
    production_guide_id: 'pg-1',
    blueprint_id: 'bp-1',
    guide_type: 'ai_platform',
    platform_key: 'arcads',
    visual_preferences: { presenter: 'kelvaro_avatar', master_visual: true, scene_references: true },
    ...overrides,
  };
}

test('normalising fills in the choices a guide has not made yet', () => {
  const cases = [
    {
      name: 'preferences with nothing chosen',
      guide: guide(),
      expect: { mode: 'kelvaro_avatar', master: 'generate', choices: { 1: 'generate', 2: 'skip', 3: 'generate' } },
    },
    {
      name: 'no preferences on an AI platform: skip; a saved scene image means upload; a saved Master Visual means reuse',
      guide: guide({ visual_preferences: {}, references: { master_visual: { path: '/m.jpg' }, scene_images: [{ scene_number: 3, path: '/s3.jpg' }] } }),
      expect: { mode: 'self', master: 'reuse', choices: { 1: 'skip', 2: 'skip', 3: 'upload' } },
    },
    {
      name: 'a HeyGen guide leaves undecided scenes pending and turns a filmed person into platform handling',
      guide: guide({ platform_key: 'heygen', visual_preferences: { presenter: 'creator' } }),
      expect: { mode: 'platform_avatar', master: 'skip', choices: { 1: 'pending', 2: 'skip', 3: 'pending' } },
    },
    {
      name: 'stored choices stay',
      guide: guide({ references: { master_choice: 'upload', scene_choices: { 1: 'skip' }, cast_avatars: { host: { mode: 'platform_avatar' } } } }),
      expect: { mode: 'platform_avatar', master: 'upload', choices: { 1: 'skip', 2: 'skip', 3: 'generate' } },
    },
  ];
  for (const { name, guide: item, expect } of cases) {
    normalizeGuideReferences(item, record());
    const references = item.references;
    assert.equal(references.cast_avatars.host.mode, expect.mode, name);
    assert.deepEqual(references.cast_avatars.host.candidates, [], name);
    assert.equal(references.cast_avatars.narrator, undefined, `${name}: voice-only cast has no identity`);
    assert.equal(references.master_choice, expect.master, name);
    assert.deepEqual(references.scene_choices, expect.choices, name);
    assert.deepEqual(references.scene_asset_uuids, { 1: [], 2: [], 3: [] }, name);
    assert.ok(Array.isArray(references.scene_images), name);
  }
});

test('normalising reads older selection forms', () => {
  const legacyJob = guide({
    references: {
      scene_images: 'broken',
      cast_avatars: { host: { mode: 'kelvaro_avatar', selected_job_uuid: 'j2', selected_index: 1, candidates: [{ job_uuid: 'j2', index: 0, path: '/a' }, { job_uuid: 'j2', index: 1, path: '/b' }] } },
    },
  });
  normalizeGuideReferences(legacyJob, record());
  assert.equal(legacyJob.references.cast_avatars.host.selected.path, '/b');
  assert.deepEqual(legacyJob.references.scene_images, []);

  // The single-presenter form carries over to a guide's only character as a copy.
  const legacyPresenter = guide({
    visual_preferences: { presenter: 'platform_avatar' },
    references: { avatar_candidates: [{ job_uuid: 'old', index: 0, path: '/p.jpg' }], selected_avatar_job: 'old' },
  });
  normalizeGuideReferences(legacyPresenter, record());
  const host = legacyPresenter.references.cast_avatars.host;
  assert.deepEqual(host.selected, { job_uuid: 'old', index: 0, path: '/p.jpg' });
  assert.notEqual(host.selected, legacyPresenter.references.avatar_candidates[0]);
  assert.equal(host.mode, 'kelvaro_avatar');
});

test('avatar characters are the visible cast that needs an avatar, else the planned presenter', () => {
  assert.deepEqual(avatarCharacters(guide(), record()).map((item) => item.character_id), ['host']);
  const planned = record({ cast: [], avatar_plan: { used: true, reusable_avatar_profile: { hair: 'red' } } });
  assert.deepEqual(avatarCharacters(guide(), planned), [{
    character_id: 'presenter', role: 'Presenter', avatar_required: true, presence_type: 'visible_person',
    reusable_avatar_profile: { hair: 'red' }, reusable_voice_profile: undefined,
  }]);
  assert.deepEqual(avatarCharacters(guide(), record({ cast: [] })), []);
});

test('a fourth avatar character stops the page before anything is saved; three open it', async () => {
  resetPageState();
  const bridge = installFakeBridge({});
  const four = record({ cast: ['a', 'b', 'c', 'd'].map(person) });
  await assert.rejects(renderPrepareImagesPage(guide(), four, {}, null),
    { message: 'This guide has more than three avatar characters. Review the cast before using the three-character preparation workflow.' });
  await assert.rejects(renderPrepareImagesPage(guide(), null, {}, null), { message: 'Blueprint context is unavailable.' });
  assert.deepEqual(bridge.commands(), []);
});

test('a new identity makes the scenes that show the character stale; the same picture changes nothing', () => {
  const item = guide({
    references: {
      cast_avatars: { host: { mode: 'kelvaro_avatar', selected: { path: '/old.jpg' } } },
      scene_images: [{ scene_number: 1, path: '/s1.jpg' }, { scene_number: 3, path: '/s3.jpg' }],
    },
  });
  markIdentityChange(item, record(), 'host', { path: '/old.jpg' });
  assert.equal(item.references.scene_stale, undefined);
  markIdentityChange(item, record(), 'host', { path: '/new.jpg' });
  assert.deepEqual(item.references.scene_stale, { 1: true });
  assert.deepEqual(item.references.scene_errors, {
    1: "Character host's identity changed. Replace this reference to match the selected identity, or Skip Image.",
  });
  assert.equal(item.references.cast_avatars.host.selected.path, '/old.jpg', 'the caller sets the selection');

  const first = guide({ references: { cast_avatars: { host: { mode: 'kelvaro_avatar', selected: null } }, scene_images: [{ scene_number: 1, path: '/s1.jpg' }] } });
  markIdentityChange(first, record(), 'host', { path: '/new.jpg' });
  assert.equal(first.references.scene_stale, undefined, 'a first choice is no change');
});

test('Finish is blocked by every identity, Master Visual and scene still missing, in order', () => {
  const item = guide({
    references: {
      cast_avatars: { host: { mode: 'kelvaro_avatar', selected: null } },
      master_choice: 'generate',
      scene_choices: { 1: 'generate', 2: 'skip', 3: 'upload' },
      scene_images: [{ scene_number: 1, path: '/s1.jpg' }, { scene_number: 2, path: '/s2.jpg' }],
      scene_stale: { 1: true },
    },
  });
  assert.deepEqual(guideImageBlockers(item, record()), [
    'Choose an identity for host, reuse/upload one, or select platform handling.',
    'Generate, upload or reuse the Master Visual, or skip it.',
    'Scene 1: generate its reference or Skip Image.',
    'Scene 3: upload its reference or Skip Image.',
  ]);
  Object.assign(item.references, {
    cast_avatars: { host: { mode: 'platform_avatar' } },
    master_choice: 'skip',
    scene_stale: {},
    scene_choices: { 1: 'generate', 2: 'skip', 3: 'skip' },
  });
  assert.deepEqual(guideImageBlockers(item, record()), [], 'a skipped scene keeps its picture and does not block');
});

test('speech lines name speaker, delivery and times of each linked segment', () => {
  const withAudio = record({
    audio_timeline: [
      { segment_id: 'a', speaker_id: 'host', delivery_mode: 'on_camera', start_seconds: 0, end_seconds: 1.26, text: 'Hi' },
      { segment_id: 'b', speaker_id: 'narrator', delivery_mode: 'voiceover', start_seconds: 1.26, end_seconds: 2.5, text: 'Then' },
      { segment_id: 'c', speaker_id: 'host', delivery_mode: 'on_camera', start_seconds: 6, end_seconds: 7, text: 'Later' },
    ],
  });
  assert.equal(sceneSpeechLines(withAudio, withAudio.blueprint.scenes[0]), 'host (on_camera, 0.0–1.3s): Hi\nnarrator (voiceover, 1.3–2.5s): Then');
  assert.equal(sceneSpeechLines(record(), record().blueprint.scenes[0]), '');
});

// A service for the generation runs: the commands they call through the bridge.
function service({ covered = true } = {}) {
  const saved = [];
  const bridge = installFakeBridge({
    quote_video_plan: { ok: true, covered, required_credits: 12, balance_credits: 3, shortfall_credits: 9 },
    save_local_production_guide: ({ guide: item }) => { saved.push(structuredClone(item)); return { ok: true }; },
    list_local_production_guides: [],
    save_production_guide_reference_image: ({ filename }) => `/store/${filename}`,
    desktop_products: { products_services: [{ id: 7, images: [{ asset_uuid: 'p1', asset_type: 'product_image', image_analysis: { status: 'completed' } }] }] },
  });
  return { bridge, saved };
}

// Reference-image primitives that answer at once and record what they were asked.
function fakeJobs({ failScenes = [] } = {}) {
  const asked = [];
  return {
    asked,
    async runReferenceImageJob(item, rec, type, scene, prompt, refs, products, candidate) {
      asked.push({ type, candidate, prompt });
      return { job_uuid: `job-${candidate}`, images: [{ b64_json: 'QUJD', index: 0 }] };
    },
    async generateMasterVisual(item) {
      asked.push({ type: 'environment' });
      item.references.master_visual = { job_uuid: 'm', path: '/master.jpg' };
    },
    async getOrCreateSceneReference(item, rec, index) {
      const number = rec.blueprint.scenes[index].scene_number;
      asked.push({ type: 'scene', number });
      if (failScenes.includes(number)) throw new Error(`boom ${number}`);
      return { scene_number: number, job_uuid: `s${number}`, path: `/scene-${number}.jpg` };
    },
    rememberPreviousReference(item, kind, entry) {
      item.references.history = [...(item.references.history ?? []), { ...entry, kind }];
    },
  };
}

test('a credit shortage stops the run before any image is requested', async () => {
  resetPageState();
  const { bridge } = service({ covered: false });
  const jobs = fakeJobs();
  await assert.rejects(generateMissingSelectedAssets(guide(), record(), jobs), /needs about 12 credits\. Your balance is 3; the shortfall is 9\./);
  assert.deepEqual(jobs.asked, []);
  const quote = bridge.calls.find((call) => call.cmd === 'quote_video_plan').args;
  assert.deepEqual(quote, {
    durationSeconds: 0, platformKey: 'arcads', presenter: 'kelvaro_avatar', masterVisual: true, sceneReferences: true,
    sceneCount: 2, includeAnalysis: false, includeBlueprint: false, reuseAvatar: false, includeGuide: false, avatarOptionCount: 2,
  });
});

test('only the missing option of a character is generated; with both present none is', async () => {
  resetPageState();
  service();
  const one = guide({ references: { cast_avatars: { host: { mode: 'kelvaro_avatar', selected: null, candidates: [{ job_uuid: 'x', index: 0, option_number: 1, path: '/o1.jpg' }] } } } });
  const jobs = fakeJobs();
  await generateCastAvatarOptions(one, record(), null, null, jobs);
  assert.deepEqual(jobs.asked.map((item) => item.candidate), [2]);
  assert.match(jobs.asked[0].prompt, /^Create one standalone fictional casting option for character host, role Role host\. Appearance profile: \{\}\..*This is option 2 of two/);
  const candidates = one.references.cast_avatars.host.candidates;
  assert.equal(candidates.length, 2);
  assert.deepEqual({ ...candidates[1], path: undefined }, { job_uuid: 'job-2', index: 0, option_number: 2, path: undefined });
  assert.match(candidates[1].path, /^\/store\/avatar_host_\d+_1\.jpg$/);

  const again = fakeJobs();
  await generateCastAvatarOptions(one, record(), null, null, again);
  assert.deepEqual(again.asked, []);
});

test('the run makes missing and stale scenes, keeps choices, and reports scenes left waiting for an identity', async () => {
  resetPageState();
  const { saved } = service();
  const item = guide({
    visual_preferences: { presenter: 'kelvaro_avatar', master_visual: false, scene_references: true },
    references: {
      cast_avatars: { host: { mode: 'kelvaro_avatar', selected: null, candidates: [{ option_number: 1, path: '/o1' }, { option_number: 2, path: '/o2' }] } },
      scene_images: [{ scene_number: 3, path: '/old-3.jpg' }],
      scene_choices: { 3: 'generate' },
      scene_stale: { 3: true },
      scene_errors: { 3: 'Product image changed.' },
      pending_jobs: { 'scene:3': { job_uuid: 'p' } },
    },
  });
  const jobs = fakeJobs();
  await assert.rejects(generateMissingSelectedAssets(item, record(), jobs),
    { message: '1 selected scene(s) need an avatar selection or source media. Details appear on each scene. Other eligible images were saved.' });
  assert.deepEqual(jobs.asked, [{ type: 'scene', number: 3 }], 'scene 1 waits for the host identity');
  const references = item.references;
  assert.deepEqual(references.scene_images, [{ scene_number: 3, job_uuid: 's3', path: '/scene-3.jpg' }]);
  assert.deepEqual(references.history, [{ scene_number: 3, path: '/old-3.jpg', kind: 'scene' }]);
  assert.deepEqual(references.scene_errors, { 1: "Choose host's avatar before generation." });
  assert.deepEqual(references.scene_stale, {});
  assert.deepEqual(references.pending_jobs, {});
  assert.deepEqual(references.scene_choices, { 1: 'generate', 2: 'skip', 3: 'generate' });
  assert.deepEqual(saved.at(-1).references.scene_images, references.scene_images, 'the result was saved');
});

test('scene failures are collected after the others were saved', async () => {
  resetPageState();
  service();
  const item = guide({ references: { cast_avatars: { host: { mode: 'platform_avatar' } } } });
  normalizeGuideReferences(item, record());
  const progress = [];
  await assert.rejects(
    generateSceneReferences(item, record(), [1, 3], [], (n, state, error) => progress.push(`${n}:${state}${error ? `:${error}` : ''}`), fakeJobs({ failScenes: [1] })),
    { message: '1/2 scene images saved. Retry only the failed scenes: 1.\nScene 1: boom 1' },
  );
  assert.deepEqual(progress.sort(), ['1:Failed:boom 1', '1:Generating', '3:Generating', '3:Saved', '3:Saving']);
  assert.deepEqual(item.references.scene_errors, { 1: 'boom 1' });
  assert.deepEqual(item.references.scene_images.map((image) => image.scene_number), [3]);

  const unready = guide({ references: {} });
  const spoken = record({ audio_timeline: [{ segment_id: 'a', speaker_id: 'host', text: 'Hi', start_seconds: 0, end_seconds: 1 }] });
  await assert.rejects(generateSceneReferences(unready, spoken, [1], [], undefined, fakeJobs()),
    { message: 'Complete the Audio step before generating scene references.' });
});
