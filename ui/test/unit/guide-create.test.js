import test from 'node:test';
import assert from 'node:assert/strict';
import { createProductionGuide } from '../../src/blueprints/guide-create.js';
import { loadGuidePreferences, saveGuidePreferences } from '../../src/blueprints/guide-preferences.js';
import { guideVersions, versionNumberOf } from '../../src/blueprints/guide-destinations.js';
import { blueprintChosenPresenter, createdGuideRecord } from '../../src/blueprints/created-guide.js';
import { PageState, resetPageState } from '../../src/common/state.js';
import { captureConsole, installFakeBridge, memoryStorage, reject } from './fake-bridge.js';

const record = { blueprint_id: 'bp1', job_uuid: 'bp-job', product_service_name: 'Serum', blueprint: { title: 'T', scenes: [{}, {}] }, references: {} };

// Lets every settled promise run its continuation; timers stay where the test put them.
const flush = async () => { for (let i = 0; i < 20; i += 1) await new Promise((resolve) => setImmediate(resolve)); };

function service(statuses, overrides = {}) {
  const guides = [];
  return installFakeBridge({
    list_local_production_guides: () => structuredClone(guides),
    save_local_production_guide: ({ guide }) => { guides.unshift(guide); return { ok: true }; },
    quote_video_plan: { ok: true, covered: true },
    authorize_production_guide: { request_uuid: 'req' },
    create_production_guide_job: { job: { job_uuid: 'job-1' } },
    production_guide_job_status: () => ({ job: { status: statuses.shift() } }),
    production_guide_job_result: { production_guide_id: 'g1', guide: {} },
    ...overrides,
  });
}

test('the guide job is checked at once and 1.5 s after each running answer, without a limit, then saved and opened', async (t) => {
  resetPageState();
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const statuses = ['queued', ...Array(300).fill('processing'), 'completed'];
  const bridge = service(statuses);
  const run = createProductionGuide(record, 'self_shoot', null, 'Record Myself', null, false);
  await flush();
  const checks = () => bridge.commands().filter((cmd) => cmd === 'production_guide_job_status').length;
  assert.equal(checks(), 1);
  t.mock.timers.tick(1499);
  await flush();
  assert.equal(checks(), 1);
  t.mock.timers.tick(1);
  await flush();
  assert.equal(checks(), 2);
  for (let i = 0; i < 300; i += 1) {
    t.mock.timers.tick(1500);
    await flush();
  }
  await run;
  assert.equal(checks(), 302);
  assert.deepEqual([PageState.route, PageState.productionGuideId, PageState.productionGuides.length], ['production_guide_view', 'g1', 1]);
});

test('creation is single-flight per Blueprint and destination; a failure goes back to the Blueprint with its text', async () => {
  resetPageState();
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const bridge = service(['completed', 'completed'], {
    authorize_production_guide: async () => { await held; return { request_uuid: 'req' }; },
  });
  const first = createProductionGuide(record, 'self_shoot', null, 'Record Myself', null, true);
  const second = createProductionGuide(record, 'self_shoot', null, 'Record Myself', null, true);
  const capcut = createProductionGuide(record, 'ai_platform', 'capcut', 'CapCut', null, true);
  await second;
  release();
  await Promise.all([first, capcut]);
  assert.deepEqual(bridge.calls.filter((call) => call.cmd === 'create_production_guide_job').map((call) => call.args.platformKey), [null, 'capcut']);

  bridge.handlers.production_guide_job_status = { job: { status: 'failed' } };
  PageState.route = 'home';
  await createProductionGuide(record, 'self_shoot', null, 'Record Myself', null, true);
  assert.deepEqual([PageState.route, PageState.blueprintId, PageState.productionGuideError], ['blueprint_view', 'bp1', 'Error: Production Guide generation failed.']);
  bridge.handlers.production_guide_job_status = reject('Your session has expired.');
  await createProductionGuide(record, 'self_shoot', null, 'Record Myself', null, true);
  assert.equal(PageState.productionGuideError, 'Your session has expired.');
});

test('preferences come from the store, else the local copy, else the defaults; a failed store save keeps the local copy', async (t) => {
  const lines = captureConsole(t);
  const defaults = { presenter: 'self', master_visual: true, scene_references: true, avatar_source: 'reuse' };
  const cases = [
    { name: 'stored object', answer: { master_visual: false }, copy: '{"scene_references":false}', expected: { ...defaults, master_visual: false } },
    { name: 'nothing stored, local copy', answer: null, copy: '{"scene_references":false}', expected: { ...defaults, scene_references: false } },
    { name: 'store fails, unreadable copy', answer: reject('disk'), copy: '[1]', expected: defaults },
    { name: 'nothing anywhere', answer: null, copy: null, expected: defaults },
  ];
  for (const item of cases) {
    globalThis.localStorage = memoryStorage();
    if (item.copy !== null) globalThis.localStorage.setItem('kv.productionGuidePrep.self_shoot', item.copy);
    installFakeBridge({ load_production_guide_preferences: item.answer });
    assert.deepEqual(await loadGuidePreferences('self_shoot'), item.expected, item.name);
  }
  assert.deepEqual(lines, ['Could not load saved Production Guide preferences disk']);

  globalThis.localStorage = memoryStorage();
  installFakeBridge({ save_production_guide_preferences: reject('disk full') });
  assert.equal(await saveGuidePreferences('capcut', { master_visual: false }), true);
  assert.equal(globalThis.localStorage.getItem('kv.productionGuidePrep.capcut'), '{"master_visual":false}');
  globalThis.localStorage = { setItem() { throw new Error('quota'); } };
  assert.equal(await saveGuidePreferences('capcut', {}), false);
  delete globalThis.localStorage;
});

test('versions are newest first with zone-less times as UTC; the new record copies the chosen presenter for a Kelvaro avatar', () => {
  const guides = [
    { production_guide_id: 'a', blueprint_id: 'bp1', guide_type: 'self_shoot', created_at: '2026-01-01 10:00:00' },
    { production_guide_id: 'b', blueprint_id: 'bp1', guide_type: 'self_shoot', platform_key: null, created_at: '2026-01-01T10:30:00+01:00' },
    { production_guide_id: 'c', blueprint_id: 'bp1', guide_type: 'ai_platform', platform_key: 'capcut', created_at: '2026-02-01T00:00:00Z' },
    { production_guide_id: 'd', blueprint_id: 'bp2', guide_type: 'self_shoot', created_at: '2026-03-01T00:00:00Z' },
  ];
  assert.deepEqual(guideVersions(guides, 'bp1', 'self_shoot').map((guide) => guide.production_guide_id), ['a', 'b']);
  assert.deepEqual(guideVersions(guides, 'bp1', 'self_shoot').map((guide) => versionNumberOf(guide, guides)), [2, 1]);

  const chosen = { job_uuid: 'av', index: 1, path: '/p.jpg' };
  const withPresenter = { ...record, blueprint: {}, product_service_name: '', references: { avatar_candidates: [{ job_uuid: 'av', index: 1 }, chosen], selected_avatar_job: 'av', selected_avatar_index: 1 } };
  assert.equal(blueprintChosenPresenter(withPresenter), withPresenter.references.avatar_candidates[1]);
  const made = createdGuideRecord({ record: withPresenter, guideType: 'ai_platform', platformKey: 'capcut', platformName: 'CapCut',
    preferences: { presenter: 'kelvaro_avatar' }, result: {}, jobUuid: 'j', guides });
  assert.match(made.production_guide_id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.deepEqual([made.blueprint_title, made.product_service_name, made.version_number], ['Production Guide', 'Product / Service', 2]);
  assert.deepEqual(made.references, { avatar_candidates: [chosen], selected_avatar_job: 'av', selected_avatar_index: 1, master_visual: null, scene_images: [], cast_avatars: {} });
  assert.notEqual(made.references.avatar_candidates[0], chosen);
  const self = createdGuideRecord({ record: withPresenter, guideType: 'self_shoot', platformKey: null, platformName: 'Record Myself', preferences: { presenter: 'self' }, result: { production_guide: { x: 1 } }, jobUuid: 'j', guides });
  assert.deepEqual([self.references.avatar_candidates, self.guide, self.version_number], [[], { x: 1 }, 3]);
});
