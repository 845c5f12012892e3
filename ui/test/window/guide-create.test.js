// Creating a Record Myself guide in the real window against the loopback double: a stored
// Blueprint, "Create Guide", the preparation dialog, the paid job polled through queued and
// processing, and the saved guide opening; the double's requests are compared exactly.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openWindow, pageRun, shotsDir, signIn, startDouble } from './harness.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const BODY = { title: 'Window Blueprint', scenes: [{ scene_number: 1, purpose: 'Hook' }, { scene_number: 2, purpose: 'Proof' }], full_script: 'Hi.' };
const BLUEPRINT = {
  blueprint_id: 'bp-window', created_at: '2026-12-01T10:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
  comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: null,
  format_name: 'Talking head', job_uuid: 'bp-job-window', blueprint: BODY, references: null,
};

test('a Record Myself guide is created from the Blueprint view through the paid job and opens', async () => {
  const shots = shotsDir('kelvaro-page-guide-create');
  const window = await openWindow({ double });
  const { session } = window;
  try {
    await signIn(session);
    const seeded = await pageRun(session, `await window.__kelvaro.invoke('save_local_blueprint', { blueprint: ${JSON.stringify(BLUEPRINT)} });`);
    assert.ok(seeded.ok, seeded.error);
    await session.click('.sidebar [data-route="blueprints"]');
    await session.waitForRendered('[data-bp-view="bp-window"]');
    await session.click('[data-bp-view="bp-window"]');
    await session.waitForRendered('[data-cv-create="self_shoot"]');

    await double.script('GET', '/production-guides/status.php', 200, { ok: true, job: { job_uuid: 'x', status: 'queued' } });
    await double.script('GET', '/production-guides/status.php', 200, { ok: true, job: { job_uuid: 'x', status: 'processing' } });
    await double.clear();
    await session.click('[data-cv-create="self_shoot"]');
    await session.waitForRendered('.production-prep-overlay [data-prep-create]');
    await session.screenshot(join(shots, '1-prepare.png'));
    await session.click('.production-prep-overlay [data-prep-create]');
    await session.waitFor("document.querySelector('.sidebar [data-route=\"production_guides\"].active') !== null", { timeoutMs: 60000 });
    // The view looks up the product's address before it draws, so its first step means every
    // request of the opening has been made.
    await session.waitForRendered('.shoot-guide-v2 .sw-shell', { timeoutMs: 60000 });
    await session.screenshot(join(shots, '2-guide.png'));

    const stored = await pageRun(session, 'return await window.__kelvaro.invoke(\'list_local_production_guides\', {});');
    assert.ok(stored.ok, stored.error);
    const [guide] = stored.value;
    const requests = await double.requests();
    const requestUuid = JSON.parse(requests.find((r) => r.path === '/api/production-guides/create.php').body).request_uuid;
    assert.deepEqual(requests.map((r) => `${r.method} ${r.path}${r.query ? `?${r.query}` : ''}`), [
      'POST /api/usage/plan-preflight.php',
      'POST /api/usage/authorize.php',
      'POST /api/production-guides/create.php',
      ...Array(3).fill(`GET /api/production-guides/status.php?job_uuid=guide-job-${requestUuid}`),
      `GET /api/production-guides/result.php?job_uuid=guide-job-${requestUuid}`,
      'GET /api/desktop/products.php',
    ]);
    const [preflight, authorize, create] = requests.slice(0, 3).map((r) => JSON.parse(r.body));
    assert.deepEqual(preflight, { duration_seconds: 0, platform_key: 'self_shoot', presenter: 'no_avatar', master_visual: false, scene_references: false,
      scene_count: 0, include_analysis: false, include_blueprint: false, reuse_avatar: false, include_guide: true, avatar_option_count: 0 });
    assert.equal(authorize.operation_type, 'production_guide_generation');
    assert.deepEqual(authorize.pricing_metadata, { guide_type: 'self_shoot', platform_key: null });
    const preferences = { destination: 'self_shoot', presenter: 'self', master_visual: true, scene_references: true, avatar_source: 'regenerate' };
    assert.deepEqual(create, { request_uuid: authorize.request_uuid, blueprint_id: 'bp-window', blueprint_job_uuid: 'bp-job-window', guide_type: 'self_shoot',
      platform_key: null, blueprint: { ...BODY, _production_guide_visual_preferences: preferences } });

    assert.deepEqual([guide.production_guide_id, guide.guide_type, guide.platform_key, guide.platform_name, guide.version_number, guide.job_uuid, guide.blueprint_title],
      [`guide-guide-job-${requestUuid}`, 'self_shoot', null, 'Record Myself', 1, `guide-job-${requestUuid}`, 'Window Blueprint']);
    assert.deepEqual(guide.visual_preferences, preferences);
    assert.deepEqual(guide.guide, { title: 'A Production Guide from the double', scenes: [] });
  } finally {
    await window.close();
  }
});
