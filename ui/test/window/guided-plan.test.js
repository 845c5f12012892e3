// The guided plan in the real window against the loopback double: an analysed video in the
// library, the four questions answered (CapCut, "Reuse Analyzed Video", an existing product),
// Start priced and confirmed, the Blueprint job's script review confirmed, and the saved guide
// opening; the double's requests from Start on are compared exactly.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, openWindow, pageRun, runIpc, shotsDir, startDouble } from './harness.js';
import { waitUntil } from './webdriver.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const TESSARY = {
  summary: 'A host explains a serum.',
  primary_format: { format_name: 'Talking head', confidence: 0.8, reason: 'One person to camera.' },
  structure: [
    { structure_type: 'hook', start_seconds: 0, end_seconds: 2, description: 'Hook', spoken_text: 'Look at this.' },
    { structure_type: 'proof', start_seconds: 2, end_seconds: 4, description: 'Proof', spoken_text: 'It works.' },
  ],
};

const REVIEW = {
  job_status: 'awaiting_script',
  context: {},
  review: {
    revision: 1,
    draft: { turns: [{ id: 't1', speaker_id: 'host_one', text: 'Our serum works fast for everyone who tries it.' }] },
    claims: [{ id: 'c1', turn_id: 't1', quote: 'works fast', status: 'new' }],
    sources: [], history: [],
  },
};

// An imported record made analysed: the library's own store, no clip needed for the plan.
function seedAnalysedVideo() {
  runIpc(double, 'send_login_code', { email: 'plan@example.com' });
  runIpc(double, 'verify_login_code', { email: 'plan@example.com', code: '123456' });
  runIpc(double, 'desktop_bootstrap');
  const folder = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-plan-'));
  const clip = join(folder, 'serum.mp4');
  execFileSync(join(BIN, 'ffmpeg'), ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=size=360x640:rate=25:duration=4',
    '-c:v', 'mpeg4', '-q:v', '5', clip]);
  const imported = runIpc(double, 'import_local_video', { sourcePath: clip, sourceUrl: null, sourceTitle: 'Serum reference' });
  const video = {
    ...imported, status: 'tessary_ready', duration_seconds: 4, width: 360, height: 640, shot_boundaries: [0, 2],
    analyzed_at: '2026-12-13T09:05:00Z', analysis_job_uuid: 'analysis-job-plan', tessary: TESSARY,
  };
  runIpc(double, 'save_local_video', { video });
  return video;
}

test('the guided plan takes an analysed video through its Blueprint and script review to a saved CapCut guide', async () => {
  const shots = shotsDir('kelvaro-guided-plan-window');
  const video = seedAnalysedVideo();
  const window = await openWindow({ double });
  const { session } = window;
  const requestLines = async () => (await double.requests()).map((r) => `${r.method} ${r.path}${r.query ? `?${r.query}` : ''}`);
  try {
    await session.waitForRendered('[data-reverse-form] [data-reverse-step="0"] h2');
    await session.click('[data-reverse-next]');
    await session.waitForRendered('[data-reverse-editor="capcut"]');
    await session.click('[data-reverse-editor="capcut"]');
    await session.click('[data-reverse-next]');
    await session.waitForRendered('[data-reverse-source="existing"]');
    await session.click('[data-reverse-source="existing"]');
    await session.waitForRendered('[data-reverse-existing]');
    await session.click('[data-reverse-existing]');
    await session.click(`[data-reverse-existing] option[value="${video.video_id}"]`);
    await session.waitFor("!document.querySelector('[data-reverse-next]').disabled", { what: 'the source complete' });
    await session.click('[data-reverse-next]');
    await session.waitForRendered('[data-reverse-product-method="existing"]');
    await session.click('[data-reverse-product-method="existing"]');
    await session.waitFor(`document.querySelector('[data-reverse-product] option[value="1"]') !== null`, { what: 'the products loaded' });
    await session.click('[data-reverse-product]');
    await session.click('[data-reverse-product] option[value="1"]');
    await session.waitFor("!document.querySelector('[data-reverse-next]').disabled", { what: 'the product complete' });
    await session.click('[data-reverse-next]');
    await session.waitForRendered('[data-reverse-summary] .reverse-summary-row');
    const summary = await session.execute("return [...document.querySelectorAll('.reverse-summary-row strong')].map((s) => s.textContent);");
    assert.deepEqual(summary, ['Record Myself', 'CapCut', 'Serum reference', 'Sample product — Sample company']);
    await session.screenshot(join(shots, '1-summary.png'));

    await double.clear();
    await double.script('GET', '/blueprints/status.php', 200, { ok: true, job: { job_uuid: 'x', status: 'awaiting_script' } });
    await double.script('GET', '/blueprints/script-review.php', 200, REVIEW);
    await double.script('POST', '/blueprints/script-review.php', 200, { ...REVIEW, job_status: 'queued', review: { ...REVIEW.review, revision: 2 } });
    await session.click('[data-reverse-start]');
    await session.waitForRendered('.sw-choice-overlay [data-choice-index="0"]');
    assert.equal(await session.text('.sw-choice-overlay h2'), 'Start reverse engineering');
    assert.equal((await session.text('.sw-choice-overlay .sw-choice-body p')).trim(),
      '12 credits estimated for adapting your saved Tessary and creating the guide.');
    await session.click('.sw-choice-overlay [data-choice-index="0"]');

    await session.waitForRendered('[data-guided-run]');
    assert.equal(await session.text('[data-guided-run] h1'), 'Preparing your CapCut Production Guide');
    await session.waitForRendered('.sr-overlay [data-sr-confirm]', { timeoutMs: 60000 });
    await session.screenshot(join(shots, '2-script-review.png'));
    await session.click('[data-sr-confirm]');
    await session.waitFor("!document.querySelector('[data-guided-run]') && document.querySelector('.sidebar [data-route=\"production_guides\"].active')",
      { what: 'the guide opened', timeoutMs: 60000 }).catch(async (error) => {
      const shown = await session.execute("return document.getElementById('page')?.innerText?.slice(0, 800);");
      throw new Error(`${error.message}: ${shown}; requests ${JSON.stringify(await requestLines())}`);
    });
    await session.screenshot(join(shots, '3-guide.png'));

    // Opening the CapCut guide mounts its scene workspace, which prepares the missing scene image
    // by itself (priced first); the run is compared once that has settled.
    await waitUntil(async () => {
      const generation = await pageRun(session, `const [guide] = await window.__kelvaro.invoke('list_local_production_guides', {});
        return guide?.scene_workspace?.reference_generation ?? null;`);
      return generation.ok && generation.value && generation.value.running === false && /scene images prepared\.$/.test(generation.value.message);
    }, 'the workspace\'s automatic scene image', { timeoutMs: 60000 });
    await session.screenshot(join(shots, '4-guide-images.png'));

    const stored = await pageRun(session, `return { guides: await window.__kelvaro.invoke('list_local_production_guides', {}),
      blueprints: await window.__kelvaro.invoke('list_local_blueprints', {}) };`);
    assert.ok(stored.ok, stored.error);
    const [blueprint] = stored.value.blueprints;
    const [guide] = stored.value.guides;
    assert.equal(stored.value.blueprints.length, 1);
    assert.equal(stored.value.guides.length, 1);

    const requests = await double.requests();
    const posted = (path) => requests.filter((r) => r.method === 'POST' && r.path === `/api${path}`).map((r) => JSON.parse(r.body));
    const [planAuthorize, guideAuthorize, imageAuthorize] = posted('/usage/authorize.php');
    const blueprintJob = `blueprint-job-${planAuthorize.request_uuid}`;
    const guideJob = `guide-job-${guideAuthorize.request_uuid}`;
    const imageJob = `reference-job-${imageAuthorize.request_uuid}`;
    const lines = await requestLines();
    // The run asks for the products and the formats together.
    lines.splice(2, 2, ...lines.slice(2, 4).sort());
    assert.deepEqual(lines, [
      'GET /api/desktop/products.php',
      'POST /api/usage/plan-preflight.php',
      'GET /api/desktop/formats.php',
      'GET /api/desktop/products.php',
      'POST /api/usage/authorize.php',
      'POST /api/blueprints/create.php',
      `GET /api/blueprints/status.php?job_uuid=${blueprintJob}`,
      `GET /api/blueprints/script-review.php?job_uuid=${blueprintJob}`,
      'POST /api/blueprints/script-review.php',
      `GET /api/blueprints/status.php?job_uuid=${blueprintJob}`,
      `GET /api/blueprints/result.php?job_uuid=${blueprintJob}`,
      'POST /api/usage/plan-preflight.php',
      'POST /api/usage/authorize.php',
      'POST /api/production-guides/create.php',
      `GET /api/production-guides/status.php?job_uuid=${guideJob}`,
      `GET /api/production-guides/result.php?job_uuid=${guideJob}`,
      'GET /api/desktop/products.php',
      `GET /api/product-image-analysis/current.php?blueprint_job_uuid=${blueprintJob}`,
      'POST /api/usage/plan-preflight.php',
      'POST /api/usage/authorize.php',
      'POST /api/reference-images/create.php',
      `GET /api/reference-images/status.php?job_uuid=${imageJob}`,
      `GET /api/reference-images/result.php?job_uuid=${imageJob}`,
    ]);

    const quote = { avatar_option_count: 0, duration_seconds: 4, include_analysis: false, include_blueprint: true, include_guide: true,
      master_visual: false, platform_key: 'capcut', presenter: 'no_avatar', reuse_avatar: false, scene_count: 0, scene_references: false };
    assert.deepEqual(posted('/usage/plan-preflight.php'), [
      quote,
      { ...quote, include_blueprint: false },
      { ...quote, duration_seconds: 0, include_blueprint: false, include_guide: false, presenter: 'platform_avatar', reuse_avatar: true,
        scene_count: 1, scene_references: true },
    ]);
    assert.equal(planAuthorize.operation_type, 'blueprint_generation');
    assert.deepEqual([guideAuthorize.operation_type, guideAuthorize.pricing_metadata],
      ['production_guide_generation', { guide_type: 'ai_platform', platform_key: 'capcut' }]);
    assert.equal(imageAuthorize.operation_type, 'screenshot_generation');

    const [create] = posted('/blueprints/create.php');
    assert.deepEqual({ ...create, source: undefined }, {
      format_id: 1, interactive_script_review: true, product_service_id: 1, request_uuid: planAuthorize.request_uuid, source_type: 'single_tessary', source: undefined,
    });
    assert.deepEqual(Object.keys(create.source), ['avatar_selection', 'capcut_footage_mode', 'product_service_mode', 'tessary', 'video']);
    assert.deepEqual([create.source.product_service_mode, create.source.capcut_footage_mode, create.source.avatar_selection],
      ['selected', 'record_myself', { custom_description: null, mode: 'auto', tessary_presenter_reference: null }]);
    assert.deepEqual(create.source.video, { analysis_job_uuid: 'analysis-job-plan', display_name: 'Serum reference', duration_seconds: 4, video_id: video.video_id });
    assert.deepEqual(create.source.tessary.shot_map.map((shot) => [shot.shot_number, shot.start_seconds, shot.end_seconds]), [[1, 0, 2], [2, 2, 4]]);
    assert.deepEqual(posted('/blueprints/script-review.php').map((body) => [body.action, body.job_uuid]), [['confirm', blueprintJob]]);

    const preferences = { avatar_source: 'regenerate', footage_mode: 'record_myself', master_visual: false, presenter: 'self', scene_references: true };
    assert.deepEqual(posted('/production-guides/create.php'), [{
      blueprint: { ...blueprint.blueprint, _production_guide_visual_preferences: preferences }, blueprint_id: blueprint.blueprint_id,
      blueprint_job_uuid: blueprintJob, guide_type: 'ai_platform', platform_key: 'capcut', request_uuid: guideAuthorize.request_uuid,
    }]);

    assert.deepEqual([blueprint.source_type, blueprint.source_video_ids, blueprint.source_video_names, blueprint.product_service_id,
      blueprint.product_service_mode, blueprint.product_service_name, blueprint.format_id, blueprint.format_name, blueprint.job_uuid],
    ['single_tessary', [video.video_id], ['Serum reference'], 1, 'selected', 'Sample product', 1, 'Talking head', blueprintJob]);
    assert.deepEqual([guide.production_guide_id, guide.blueprint_id, guide.guide_type, guide.platform_key, guide.platform_name, guide.version_number,
      guide.job_uuid, guide.product_service_name, guide.visual_preparation_status],
    [`guide-${guideJob}`, blueprint.blueprint_id, 'ai_platform', 'capcut', 'CapCut', 1, guideJob, 'Sample product', 'complete']);
    assert.deepEqual(guide.visual_preferences, preferences);
    assert.equal(guide.guide.title, 'A Production Guide from the double');
    assert.deepEqual(guide.references.scene_images.map((image) => [image.scene_number, image.job_uuid]), [[1, imageJob]]);
  } finally {
    await window.close();
  }
});
