import test from 'node:test';
import assert from 'node:assert/strict';
import { createPreparationQueue, preparationSignature } from '../../src/capcut/background-queue.js';

const blueprintRecord = {
  script_version: 2,
  blueprint: {
    scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 3 }],
    audio_timeline: [{ segment_id: 'p1', speaker_id: 'host', text: 'Hello there friend.', start_seconds: 0, end_seconds: 3 }],
  },
};

function guide(extra = {}) {
  return {
    production_guide_id: 'g1',
    scene_workspace: {
      version: 1,
      speakers: { host: { full_asset: 'take', scenes: {} } },
      assets: { take: { asset_uuid: 'take', has_audio: true } },
      processing_pending: true,
      ...extra,
    },
  };
}

const flush = async () => { for (let i = 0; i < 20; i += 1) await Promise.resolve(); };

// A page around the queue: saves counted, the route, a running preparation and an open dialog
// switchable, and a prepare hook whose answers the test gives.
const mocked = new WeakSet();
function page(t, options = {}) {
  if (!mocked.has(t)) t.mock.timers.enable({ apis: ['setTimeout'] });
  mocked.add(t);
  const env = {
    saves: 0, onGuide: true, preparing: false, dialog: false, logs: [], scenes: [], prepares: [], repaints: 0, refreshes: 0,
  };
  const queue = createPreparationQueue({
    save: async () => { env.saves += 1; if (options.saveFails) throw new Error('disk full'); },
    onGuide: () => env.onGuide,
    preparing: () => env.preparing,
    dialogOpen: () => env.dialog,
    buildSceneWorkspace: () => ({ scenes: env.scenes }),
    log: (...args) => env.logs.push(args),
  });
  env.hooks = {
    prepare: (selection) => new Promise((resolve, reject) => env.prepares.push({ selection, resolve, reject })),
    updatePreparationStatus: () => { env.repaints += 1; },
    refresh: () => { env.refreshes += 1; },
  };
  env.request = (g, opts) => queue.queuePreparation(g, blueprintRecord, env.hooks, opts);
  env.advance = async (ms) => { t.mock.timers.tick(ms); await flush(); };
  return env;
}

const state = (g) => g.scene_workspace.background_preparation;

test('saves within the debounce start one run, 1,800 ms after the last', async (t) => {
  const env = page(t);
  const g = guide();
  env.request(g);
  await env.advance(400);
  env.request(g);
  await env.advance(600);
  env.request(g);
  await env.advance(1799);
  assert.equal(env.prepares.length, 0);
  await env.advance(1);
  assert.equal(env.prepares.length, 1);
  assert.deepEqual(env.prepares[0].selection, { ids: ['take'], speechIds: ['take'] });
  assert.deepEqual(state(g), { status: 'running', message: 'Preparing your recordings and scene timing…', signature: preparationSignature(g, blueprintRecord) });
  env.prepares[0].resolve(true);
  await flush();
  assert.equal(state(g).status, 'complete');
  assert.equal(state(g).message, 'Your recordings and timeline are up to date.');
  assert.equal(g.scene_workspace.processing_pending, false);
  assert.equal(env.refreshes, 1);
  await env.advance(10000);
  assert.equal(env.prepares.length, 1);
  // Completed job and unchanged media: nothing to do, nothing saved.
  g.capcut = { job: { status: 'completed' } };
  const saves = env.saves;
  env.request(g);
  await env.advance(1800);
  assert.equal(env.prepares.length, 1);
  assert.equal(env.saves, saves);
});

test('saves during a run give exactly one more run, with the new inputs', async (t) => {
  const env = page(t);
  const g = guide();
  env.request(g);
  await env.advance(1800);
  const first = state(g).signature;
  g.scene_workspace.visuals = { 1: { kind: 'upload', asset_uuid: 'clip' } };
  env.request(g);
  env.request(g);
  await env.advance(5000);
  assert.equal(env.prepares.length, 1, 'nothing starts beside a run');
  env.prepares[0].resolve(true);
  await flush();
  const changed = preparationSignature(g, blueprintRecord);
  assert.notEqual(changed, first);
  assert.deepEqual(state(g), { status: 'queued', message: 'New recordings are saved and queued for the next update.', signature: changed });
  assert.equal(g.scene_workspace.processing_pending, true);
  await env.advance(1800);
  assert.equal(env.prepares.length, 2);
  assert.deepEqual(env.prepares[1].selection.ids, ['take', 'clip']);
  env.prepares[1].resolve(true);
  await flush();
  assert.equal(state(g).status, 'complete');
  await env.advance(10000);
  assert.equal(env.prepares.length, 2);
});

test('declined and failed inputs are not tried again until the user asks', async (t) => {
  const env = page(t);
  const g = guide();
  env.request(g);
  await env.advance(1800);
  g.scene_workspace.last_notice = 'Processing was not started. Your uploads are saved.';
  env.prepares[0].resolve(false);
  await flush();
  assert.deepEqual([state(g).status, state(g).message], ['paused', 'Processing was not started. Your uploads are saved.']);
  env.request(g);
  await env.advance(1800);
  assert.equal(env.prepares.length, 1, 'the same media do not ask again');
  // A pending retry survives a later plain request.
  env.request(g, { retry: true });
  env.request(g);
  await env.advance(1800);
  assert.equal(env.prepares.length, 2, 'Review processing cost asks again');
  env.prepares[1].reject(new Error('Choose distinct recordings'));
  await flush();
  assert.deepEqual([state(g).status, state(g).message, g.scene_workspace.last_error], ['failed', 'Choose distinct recordings', 'Choose distinct recordings']);
  assert.equal(env.logs.length, 0, 'a failed preparation is a state, not a failed run');
  env.request(g);
  await env.advance(1800);
  assert.equal(env.prepares.length, 2);
  g.scene_workspace.visuals = { 1: { kind: 'upload', asset_uuid: 'clip' } };
  env.request(g);
  await env.advance(1800);
  assert.equal(env.prepares.length, 3, 'changed media always run');
});

test('blockers are stored as waiting; leaving the guide stores queued', async (t) => {
  const env = page(t);
  const cases = [
    { name: 'revision', extra: { script_revision_scenes: [1] }, message: 'Record the revised lines to continue.' },
    { name: 'speech', extra: { speakers: {} }, message: 'Record or upload the remaining speech. Accepted takes will be processed together.' },
    { name: 'automatic placeholder', extra: { speakers: { host: { scenes: { 1: { placeholder: true, automatic: true } } } } }, message: 'Record or upload the remaining speech. Accepted takes will be processed together.' },
    { name: 'footage', scenes: [{ number: 1, footage: 'record', actual: { visual_filename: 'a.mp4' } }, { number: 3, footage: 'record', asset: { has_video: false } }], message: 'Record scene 3 to finish the required footage.' },
    { name: 'images', extra: { reference_generation: { checking: true } }, message: 'Scene images are still preparing. Your recordings are saved.' },
  ];
  for (const c of cases) {
    const g = guide(c.extra);
    env.scenes = c.scenes ?? [];
    env.request(g);
    await env.advance(1800);
    assert.deepEqual(state(g), { status: 'waiting', message: c.message, signature: preparationSignature(g, blueprintRecord) }, c.name);
  }
  assert.equal(env.prepares.length, 0);
  // An accepted placeholder lets the run go on.
  env.scenes = [];
  env.onGuide = false;
  const g = guide({ speakers: { host: { scenes: { 1: { placeholder: true } } } } });
  env.request(g);
  await env.advance(1800);
  assert.deepEqual([state(g).status, state(g).message], ['queued', 'Recordings saved. Background preparation resumes when you return to this guide.']);
  assert.equal(env.prepares.length, 0);
});

test('a run waits behind a preparation or an open dialog, and a failed run only reaches the console', async (t) => {
  const env = page(t);
  const g = guide();
  env.preparing = true;
  env.request(g);
  await env.advance(1800);
  await env.advance(800 * 3);
  assert.equal(env.prepares.length, 0);
  env.preparing = false;
  env.dialog = true;
  await env.advance(800);
  assert.equal(env.prepares.length, 0);
  env.dialog = false;
  await env.advance(799);
  assert.equal(env.prepares.length, 0);
  await env.advance(1);
  assert.equal(env.prepares.length, 1);
  env.prepares[0].resolve(true);
  await flush();

  const failing = page(t, { saveFails: true });
  const other = guide();
  failing.request(other);
  await failing.advance(1800);
  assert.deepEqual(failing.logs.map((args) => args[0]), ['Background preparation failed']);
  assert.equal(failing.prepares.length, 0);
  failing.request(other);
  await failing.advance(1800);
  assert.equal(failing.logs.length, 2, 'the queue keeps working after a failed run');
});
