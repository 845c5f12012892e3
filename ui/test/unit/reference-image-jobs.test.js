import test from 'node:test';
import assert from 'node:assert/strict';
import { referenceJobKey, referenceJobFingerprint, runReferenceImageJob } from '../../src/references/reference-image-jobs.js';
import { getOrCreateSceneReference } from '../../src/references/scene-reference-generation.js';
import { masterVisualPrompt, sceneImagePrompt, sharedBaseReferenceNote } from '../../src/references/reference-prompts.js';
import { sceneReferenceKey } from '../../src/references/scene-reference-key.js';
import { PageState, resetPageState } from '../../src/common/state.js';
import { drive, flush } from './mock-clock.js';
import { installFakeBridge } from './fake-bridge.js';


const IMAGE = { index: 0, b64_json: 'QUJD' };
const record = {
  blueprint_id: 'bp1', job_uuid: 'bp-job', product_service_mode: 'none', source_video_ids: ['v1'],
  blueprint: { scenes: [
    { scene_number: 1, start_seconds: 1, end_seconds: 2, image_prompt: 'Kitchen counter', environment: 'Kitchen', camera_direction: 'Wide', editing_direction: 'Cut' },
    { scene_number: 2, reference_scene_number: 1, start_seconds: 2, end_seconds: 3, image_prompt: 'Other words', camera_direction: 'Zoom' },
    { scene_number: 3, start_seconds: 3, end_seconds: 4, image_prompt: 'Street', environment: 'N/A' },
  ] },
};

function service(t, statuses, guides = []) {
  const bridge = installFakeBridge({
    authorize_reference_image: ({ referenceType }) => ({ request_uuid: `req-${referenceType}` }),
    create_reference_image_job: ({ requestUuid }) => ({ job: { job_uuid: `job-${requestUuid}` } }),
    reference_image_job_status: () => ({ job: { status: statuses.length > 1 ? statuses.shift() : statuses[0] } }),
    reference_image_job_result: ({ jobUuid }) => ({ result: { images: [IMAGE], note: jobUuid } }),
    save_local_production_guide: ({ guide }) => { guides.unshift(guide); return { ok: true }; },
    list_local_production_guides: () => guides,
    local_image_data_url: ({ path }) => ({ data_url: `data:image/jpeg;base64,${path.length}` }),
    save_production_guide_reference_image: ({ filename }) => `/refs/${filename}`,
  });
  t.mock.timers.enable({ apis: ['setTimeout'] });
  return bridge;
}

test('job keys name the asset a job is for', () => {
  const cases = [
    [['scene', 4, 'x', null], 'scene:4'],
    [['avatar_candidates', null, 'Create one standalone fictional casting option for character host_2, role Lead.', 2], 'avatar:host_2:2'],
    [['avatar_candidates', null, 'One standalone fictional person matching this approved appearance profile', null], 'avatar:legacy:0'],
    [['environment', null, 'x', null], 'master:environment'],
  ];
  for (const [args, expected] of cases) assert.equal(referenceJobKey(...args), expected, args[2]);
});

test('a new job is recorded in pending_jobs before the first poll and answers its result with the job id', async (t) => {
  resetPageState();
  PageState.videos = [{ video_id: 'v1', frames: [{ time_seconds: 1, path: '/ev/f1.jpg' }, { time_seconds: 9, path: '/ev/f9.jpg' }] }];
  const bridge = service(t, ['queued', 'processing', 'completed']);
  const guide = { production_guide_id: 'g1', references: { scene_asset_uuids: { 1: [] } } };
  const refs = [{ asset_uuid: 'as1', path: '/ignored.jpg' }, { job_uuid: 'jA', reference_role: 'character_host' }, { path: '/master.jpg', reference_role: 'shared_master_visual' }];
  const { value } = await drive(t, runReferenceImageJob(guide, record, 'scene', 1, 'P', refs, [], null));
  assert.deepEqual(value, { images: [IMAGE], note: 'job-req-scene', job_uuid: 'job-req-scene' });
  const order = bridge.commands().filter((cmd) => !cmd.startsWith('list_'));
  assert.deepEqual(order, ['authorize_reference_image', 'local_image_data_url', 'local_image_data_url', 'create_reference_image_job', 'save_local_production_guide',
    'reference_image_job_status', 'reference_image_job_status', 'reference_image_job_status', 'reference_image_job_result']);
  const create = bridge.calls.find((call) => call.cmd === 'create_reference_image_job').args;
  assert.deepEqual(create, {
    requestUuid: 'req-scene', blueprintJobUuid: 'bp-job', referenceType: 'scene', sceneNumber: 1, prompt: 'P', assetUuids: [], avatarCandidateNumber: null,
    referenceJobUuids: [{ asset_uuid: 'as1', role: 'supporting_reference' }, { job_uuid: 'jA', index: 0, role: 'character_host' }, { data_url: 'data:image/jpeg;base64,11', role: 'shared_master_visual' }],
    sourceFrameDataUrl: 'data:image/jpeg;base64,10',
  });
  const saved = bridge.calls.find((call) => call.cmd === 'save_local_production_guide').args.guide;
  assert.deepEqual(saved.references.pending_jobs, { 'scene:1': { job_uuid: 'job-req-scene', fingerprint: referenceJobFingerprint('P', [], refs) } });
  assert.ok(guide.references.pending_jobs['scene:1'], 'the caller that stores the image removes the entry');
});

test('a recorded job resumes without a new authorisation; changed inputs are refused; 150 polls leave the entry', async (t) => {
  const fingerprint = referenceJobFingerprint('M', [], []);
  const guide = { production_guide_id: 'g1', references: { pending_jobs: { 'master:environment': { job_uuid: 'old-job', fingerprint } } } };
  let bridge = service(t, ['processing']);
  const { error } = await drive(t, runReferenceImageJob(guide, record, 'environment', null, 'M', [], null, null));
  assert.equal(error.message, 'Image job old-job is still pending. Use Generate Missing Selected Assets again to resume this saved job; it will not start a second paid request.');
  assert.deepEqual([...new Set(bridge.commands())], ['reference_image_job_status']);
  assert.equal(bridge.commands().length, 150);
  assert.deepEqual(guide.references.pending_jobs['master:environment'], { job_uuid: 'old-job', fingerprint });

  t.mock.timers.reset();
  bridge = service(t, ['completed']);
  const resumed = await drive(t, runReferenceImageJob(guide, record, 'environment', null, 'M', [], null, null));
  assert.equal(resumed.value.job_uuid, 'old-job');
  assert.deepEqual(bridge.commands(), ['reference_image_job_status', 'reference_image_job_result']);

  t.mock.timers.reset();
  bridge = service(t, ['completed']);
  const changed = await drive(t, runReferenceImageJob(guide, record, 'environment', null, 'M', [{ path: '/new.jpg' }], null, null));
  assert.equal(changed.error.message, 'A previous image job for this asset is still recorded with different inputs. Restore its original choices and resume it before replacing the reference.');
  assert.deepEqual(bridge.commands(), []);

  t.mock.timers.reset();
  bridge = service(t, ['failed']);
  const failed = await drive(t, runReferenceImageJob(guide, record, 'environment', null, 'M', [], null, null));
  assert.equal(failed.error.message, 'Reference image generation failed.');
  assert.deepEqual(guide.references.pending_jobs, {});
  assert.deepEqual(bridge.calls.find((call) => call.cmd === 'save_local_production_guide').args.guide.references.pending_jobs, {});
});

test('scenes with one reference key share one paid job; the second answers which scene it reuses', async (t) => {
  resetPageState();
  const guide = { production_guide_id: 'g1', visual_preferences: { presenter: 'self' }, references: {} };
  const scenes = record.blueprint.scenes;
  assert.equal(sceneReferenceKey(guide, record, scenes[0]), sceneReferenceKey(guide, record, scenes[1]));
  assert.notEqual(sceneReferenceKey(guide, record, scenes[0]), sceneReferenceKey(guide, record, scenes[2]));
  const bridge = service(t, ['completed']);
  const both = Promise.all([getOrCreateSceneReference(guide, record, 1, []), getOrCreateSceneReference(guide, record, 0, [])]);
  const { value: [second, first] } = await drive(t, both);
  assert.equal(bridge.commands().filter((cmd) => cmd === 'create_reference_image_job').length, 1);
  const { prompt, sceneNumber } = bridge.calls.find((call) => call.cmd === 'create_reference_image_job').args;
  assert.equal(sceneNumber, 1);
  assert.ok(prompt.endsWith(sharedBaseReferenceNote(record, scenes[0])));
  assert.match(sharedBaseReferenceNote(record, scenes[0]), /serves scenes 1, 2\. .*Required framing\/edit instructions: Scene 1: Wide; Cut \| Scene 2: Zoom; $/);
  assert.deepEqual([first.scene_number, first.reused_from_scene_number, second.scene_number, second.reused_from_scene_number], [1, undefined, 2, 1]);
  assert.equal(first.path, second.path);
  assert.equal(second.reference_key, sceneReferenceKey(guide, record, scenes[1]));
});

test('a Blueprint without a usable environment has no master prompt', () => {
  const noSetting = { blueprint: { scenes: [{ environment: 'none' }, { environment: ' N/A ' }, { environment: '' }, {}] } };
  assert.equal(masterVisualPrompt({}, noSetting), 'Master setting unavailable: the Blueprint needs an explicit scene environment before a master visual can be generated.');
  assert.match(masterVisualPrompt({}, record), /Room\/set description: Kitchen\. Lighting: Lighting consistent with the chosen scene setting\./);
});

test('the scene prompt names each character by its identity mode and carries the scene audio and construction', () => {
  const body = {
    cast: [{ character_id: 'guest', role: 'Friend' }],
    audio_timeline: [{ segment_id: 'a1', start_seconds: 0, end_seconds: 1, text: 'One' }, { segment_id: 'a2', start_seconds: 1, end_seconds: 2, text: 'Two' }],
    scenes: [],
  };
  const guide = { references: { cast_avatars: { host: { mode: 'kelvaro_avatar' }, guest: { mode: 'platform_avatar' } } } };
  const scene = { scene_number: 4, generation_prompt: 'Desk', visual_direction: 'Warm', framing: 'Medium', visible_character_ids: ['host', 'guest', 'extra'],
    start_seconds: 1.5, end_seconds: 3, environment: 'Office', lighting: null, ignored: 'x' };
  const lines = sceneImagePrompt(guide, { blueprint: body }, scene).split('\n');
  assert.deepEqual(lines.slice(0, 6), [
    'Create one coherent vertical 9:16 reference frame. Scene 4. Desk',
    'Image brief: Warm',
    'Camera: Medium',
    'Visible characters: host: use the attached chosen identity; guest: show this person using the character brief {"character_id":"guest","role":"Friend"}; their final HeyGen avatar will be selected later; extra: use the character description in the scene; no generated avatar identity supplied',
    'Audio assignments for context only: [{"segment_id":"a2","start_seconds":1,"end_seconds":2,"text":"Two"}]',
    'Scene construction: {"environment":"Office","lighting":null}',
  ]);
  assert.equal(lines.length, 7);
  assert.match(sceneImagePrompt(guide, { blueprint: body }, { scene_number: 2, image_strategy: { method: 'use_uploaded_asset' }, image_brief: 'Jar on shelf' }),
    /^Scene 2: use the selected authentic image directly; no AI image generation is needed\. .*Planned composition: Jar on shelf\. /);
});

test('the reference key follows identities, the master choice and the factual sources as the guide kind defines them', () => {
  const scenes = [
    { scene_number: 1, image_prompt: 'Bottle on table', visible_character_ids: ['host'] },
    { scene_number: 2, reference_scene_number: 1, image_prompt: 'x', image_brief: 'A jar close-up', visible_character_ids: ['host'], image_strategy: { base_asset_role: 'hero' } },
  ];
  const rec = { blueprint_id: 'bp', blueprint: { scenes } };
  const refs = (extra) => ({ cast_avatars: { host: { mode: 'kelvaro_avatar', selected: { job_uuid: 'j', index: 1, path: '/h.jpg' } } },
    master_visual: { path: '/m.jpg', asset_uuid: 'm1' }, scene_asset_uuids: { 1: ['b', 'a'] }, ...extra });
  const key = (guide, scene = scenes[1]) => JSON.parse(sceneReferenceKey(guide, rec, scene));
  const flow = { creation_entry_point: 'create_production_guide', visual_preferences: null, references: refs() };
  assert.deepEqual(key(flow), {
    scene_contract: 'scene_field_ownership_v2', blueprint: 'bp', base: 1, brief: 'Bottle on table', prefs: null,
    cast: [['host', { mode: 'kelvaro_avatar', selected: { job_uuid: 'j', index: 1 } }]], master: { asset_uuid: 'm1' },
    media: ['a', 'b'], baseRole: 'hero', photo: true,
  });
  assert.equal(key({ ...flow, references: refs({ master_choice: 'skip' }) }).master, null);
  assert.deepEqual(key({ ...flow, references: refs({ scene_asset_uuids: { 2: [] , 1: ['a'] } }) }, scenes[1]).media, []);
  const other = { references: refs() };
  assert.deepEqual(key(other).cast, [['host', other.references.cast_avatars.host]]);
  assert.deepEqual(key(other).master, { path: '/m.jpg', asset_uuid: 'm1' });
  assert.deepEqual([key(other, scenes[0]).photo, key(other, scenes[0]).media], [true, ['a', 'b']]);
  assert.deepEqual(key({ references: refs({ scene_asset_uuids: {} }) }, { scene_number: 3, image_prompt: 'Desk' }).media, []);
});
