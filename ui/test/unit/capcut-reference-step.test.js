import test from 'node:test';
import assert from 'node:assert/strict';
import { continueWithoutImages, prepareCapcutReferenceImages, isReferenceStepRunning } from '../../src/capcut/capcut-reference-step.js';
import { PageState, resetPageState } from '../../src/common/state.js';
import { installFakeBridge } from './fake-bridge.js';
import { drive } from './mock-clock.js';


const record = (extra = {}) => ({
  blueprint_id: 'bp1', job_uuid: 'bp-job', product_service_mode: 'none',
  blueprint: {
    cast: [{ character_id: 'host', presence_type: 'visible_person', avatar_required: true, avatar_profile: { hair: 'short' } }],
    scenes: [
      { scene_number: 1, visual_subject_type: 'person', visible_character_ids: ['host'], start_seconds: 0, end_seconds: 2 },
      { scene_number: 2, source_medium: 'product', visible_character_ids: ['host'], start_seconds: 2, end_seconds: 4, image_prompt: 'Hands pour coffee' },
      { scene_number: 3, source_medium: 'product', image_strategy: { method: 'none' }, start_seconds: 4, end_seconds: 5 },
    ],
  },
  ...extra,
});

function service(t, { images = [{ index: 0, b64_json: 'QUJD' }] } = {}) {
  const saved = [];
  const bridge = installFakeBridge({
    authorize_reference_image: ({ referenceType }) => ({ request_uuid: `req-${referenceType}` }),
    create_reference_image_job: ({ requestUuid }) => ({ job: { job_uuid: `job-${requestUuid}` } }),
    reference_image_job_status: () => ({ job: { status: 'completed' } }),
    reference_image_job_result: () => ({ result: { images } }),
    save_local_production_guide: ({ guide }) => { saved.push(guide); return { ok: true }; },
    list_local_production_guides: () => { throw 'offline'; },
    save_production_guide_reference_image: ({ filename }) => `/refs/${filename}`,
    local_image_data_url: ({ path }) => ({ data_url: `data:image/jpeg;base64,${btoa(path)}` }),
  });
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'], now: 1765000000000 });
  return { bridge, saved };
}

const guide = (mode, capcut = {}, references = {}) => ({
  production_guide_id: 'g1', blueprint_id: 'bp1', platform_key: 'capcut', visual_preferences: { footage_mode: mode },
  capcut: { storage_mode: 'local', job: { status: 'completed' }, images_ready: false, ...capcut }, references,
});

test('recording myself: the creator frame becomes the identity, its older images go stale and are made again', async (t) => {
  resetPageState();
  PageState.blueprints = [record()];
  const { bridge, saved } = service(t);
  const item = guide('record_myself', { assets: [{ creator_reference: null }, { creator_reference: { path: '/frames/me.jpg' } }] }, {
    cast_avatars: { host: { mode: 'self', selected: { path: '/old.jpg' }, candidates: [] } },
    scene_images: [{ scene_number: 2, path: '/refs/old2.jpg' }],
  });
  const lines = [];
  const run = prepareCapcutReferenceImages(item, (text) => lines.push(text));
  assert.equal(prepareCapcutReferenceImages(item), run, 'a second call joins the running step');
  assert.equal(isReferenceStepRunning(item), true);
  const { error } = await drive(t, run);
  assert.equal(error, undefined);
  assert.equal(isReferenceStepRunning(item), false);
  const references = item.references;
  assert.deepEqual(references.cast_avatars.host.selected, { path: '/frames/me.jpg' });
  assert.equal(references.cast_avatars.host.mode, 'kelvaro_avatar');
  assert.deepEqual(item.capcut.image_skips, []);
  assert.equal(references.scene_choices['2'], 'generate');
  assert.equal(references.scene_stale['2'], undefined);
  assert.deepEqual(references.scene_images.filter((image) => image.scene_number === 2).length, 1);
  assert.notEqual(references.scene_images.find((image) => image.scene_number === 2).path, '/refs/old2.jpg');
  assert.deepEqual(bridge.calls.filter((call) => call.cmd === 'authorize_reference_image').map((call) => call.args.referenceType), ['scene']);
  assert.ok(lines.includes('Reference image for scene 2: generating. Your prepared footage is saved.'), lines.join(' | '));
  const last = saved[saved.length - 1];
  assert.deepEqual([last.capcut.images_ready, last.capcut.image_error, last.capcut.image_skips], [true, null, []]);
});

test('a current scene image is kept as an upload; a missing creator frame or avatar image fails the step', async (t) => {
  resetPageState();
  PageState.blueprints = [record()];
  const { bridge } = service(t, { images: [] });

  const kept = guide('record_myself', { assets: [{ creator_reference: { path: '/frames/me.jpg' } }] }, {
    cast_avatars: { host: { mode: 'kelvaro_avatar', selected: { path: '/frames/me.jpg' } } },
    scene_images: [{ scene_number: 2, path: '/refs/s2.jpg' }],
  });
  assert.deepEqual(await drive(t, prepareCapcutReferenceImages(kept)), { value: undefined });
  assert.equal(kept.references.scene_choices['2'], 'upload');
  assert.equal(kept.capcut.images_ready, true);
  assert.deepEqual(bridge.commands().filter((cmd) => cmd.includes('reference_image')), [], 'nothing paid for');

  const noFrame = guide('record_myself', { assets: [{ creator_reference: null }] });
  const failed = await drive(t, prepareCapcutReferenceImages(noFrame));
  assert.equal(failed.error.message, 'A creator reference frame could not be prepared. Select a clear recording before generating scenes containing you.');
  assert.equal(noFrame.capcut.images_ready, false);

  const allAi = guide('all_ai', { assets: [] });
  const empty = await drive(t, prepareCapcutReferenceImages(allAi));
  assert.equal(empty.error.message, 'Avatar reference generation returned no image.');
  const create = bridge.calls.find((call) => call.cmd === 'create_reference_image_job').args;
  assert.equal(create.referenceType, 'avatar_candidates');
  assert.equal(create.prompt, 'One standalone fictional person matching this approved appearance profile: {"hair":"short"}. Single portrait, neutral background, even light. No collage or text.');
});

test('all-AI footage: a generated avatar is saved under its own name and becomes the only candidate', async (t) => {
  resetPageState();
  PageState.blueprints = [record()];
  const { bridge } = service(t);
  const item = guide('all_ai', { assets: [] });
  const { error } = await drive(t, prepareCapcutReferenceImages(item));
  assert.equal(error, undefined);
  const saves = bridge.calls.filter((call) => call.cmd === 'save_production_guide_reference_image').map((call) => call.args.filename);
  assert.match(saves[0], /^capcut_avatar_host_\d{13}\.jpg$/);
  const host = item.references.cast_avatars.host;
  assert.equal(host.mode, 'kelvaro_avatar');
  assert.deepEqual(host.selected, { job_uuid: 'job-req-avatar_candidates', index: 0, path: `/refs/${saves[0]}` });
  assert.deepEqual(host.candidates, [host.selected]);
  assert.equal(item.capcut.images_ready, true);
});

test('continuing without images skips only the generated scenes that lack a current image, and not while the step runs', async (t) => {
  resetPageState();
  PageState.blueprints = [record({ blueprint: { ...record().blueprint, scenes: [...record().blueprint.scenes, { scene_number: 4, source_medium: 'product', start_seconds: 5, end_seconds: 6 }] } })];
  service(t);
  const item = guide('all_ai', { image_error: 'x' }, { scene_images: [{ scene_number: 4, path: '/refs/s4.jpg' }], scene_choices: { 1: 'generate', 3: 'generate', 4: 'upload' } });
  await continueWithoutImages(item);
  assert.deepEqual(item.references.scene_choices, { 1: 'skip', 2: 'skip', 3: 'generate', 4: 'upload' }, 'scene 3 takes no reference, scene 4 has its image');
  assert.deepEqual([item.capcut.images_ready, item.capcut.image_error], [true, null]);

  const running = guide('record_myself', { assets: [] });
  const run = prepareCapcutReferenceImages(running);
  await assert.rejects(continueWithoutImages(running), { message: 'Reference images are still being prepared. Wait for this step to finish, then continue.' });
  await drive(t, run);
});
