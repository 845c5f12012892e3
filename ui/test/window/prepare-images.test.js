// A stored AI-platform guide whose reference images are still pending, in the real window
// against the loopback double: opening it brings the Prepare Images page, "Generate Missing
// Selected Assets" pays for and stores the Master Visual and the scene reference, and "Finish
// Production Guide" opens the guide's own view.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openWindow, pageInvokeValue, pageRun, shotsDir, signIn, startDouble } from './harness.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const blueprint = {
  blueprint_id: 'bp-prep', created_at: '2026-12-01T10:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
  comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: null,
  format_name: 'Tessary recommended', job_uuid: 'bp-prep-job', references: null,
  blueprint: {
    title: 'Prepared images', cast: [],
    scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 3, image_brief: 'A bright kitchen counter', environment: 'A bright kitchen with a wooden counter', image_strategy: { method: 'generate' } }],
  },
};
const guide = {
  production_guide_id: 'pg-prep', blueprint_id: 'bp-prep', blueprint_title: 'Prepared images', guide_type: 'ai_platform', platform_key: 'arcads',
  product_service_name: 'None', product_service_url: null, platform_name: null, job_uuid: 'guide-job-prep', created_at: '2026-12-01T11:00:00Z', version_number: 1, name: 'Arcads guide',
  visual_preferences: { presenter: 'no_avatar', master_visual: true, scene_references: true },
  visual_preparation_status: 'pending', visual_preparation_stage: 'starting', visual_preparation_error: null,
  references: {}, guide: { quick_start_summary: 'Follow these steps in order.', steps: [], final_checks: ['Check the hook'] },
  _blueprint_record: blueprint,
};

test('a pending AI-platform guide is prepared through Prepare Images and finished into its view', async () => {
  const shots = shotsDir('kelvaro-page-prepare-images');
  const window = await openWindow({ double });
  const { session } = window;
  try {
    await signIn(session);
    await pageInvokeValue(session, 'save_local_blueprint', { blueprint });
    await pageInvokeValue(session, 'save_local_production_guide', { guide });
    await double.clear();

    await session.click('.sidebar [data-route="production_guides"]');
    await session.waitForRendered('[data-guide-open]');
    await session.click('[data-guide-open]');
    await session.waitForRendered('.guide-media-page', { timeoutMs: 30000 });
    assert.equal(await session.text('#guide-prep-status'), 'Choose the assets you need. Generation uses only missing selected assets.');
    await session.screenshot(join(shots, '1-prepare-images.png'));

    await session.click('#guide-media-execute');
    await session.waitFor("document.querySelector('.guide-media-scene img[alt=\"Scene 1 reference\"]') && !document.querySelector('#guide-media-execute').disabled",
      { what: 'the saved scene reference', timeoutMs: 60000 });
    assert.equal(await session.text('#guide-prep-status'), 'Choose the assets you need. Generation uses only missing selected assets.');
    await session.screenshot(join(shots, '2-generated.png'));

    await session.click('#guide-media-finish');
    await session.waitForRendered('#guide-list-back', { timeoutMs: 30000 });
    assert.match(await session.text('#page'), /AI Platform Production Guide/);
    const stored = await pageRun(session, `
      const list = await window.__kelvaro.invoke('list_local_production_guides', {});
      return list.find((item) => item.production_guide_id === 'pg-prep');`);
    assert.ok(stored.ok, stored.error);
    assert.equal(stored.value.visual_preparation_status, 'complete');
    assert.equal(stored.value.visual_preparation_stage, 'complete');
    assert.ok(stored.value.references.master_visual.path);
    assert.deepEqual(stored.value.references.scene_images.map((image) => image.scene_number), [1]);
    assert.deepEqual(stored.value.references.pending_jobs, {});
    await session.screenshot(join(shots, '3-guide-view.png'));
  } finally {
    await window.close();
  }

  const paid = (await double.requests()).filter((r) => r.path.startsWith('/api/reference-images/') || r.path.startsWith('/api/usage/'))
    .map((r) => `${r.method} ${r.path}`);
  assert.equal(paid.filter((line) => line === 'POST /api/reference-images/create.php').length, 2, paid.join('\n'));
  assert.equal(paid.filter((line) => line === 'GET /api/reference-images/result.php').length, 2, paid.join('\n'));
});
