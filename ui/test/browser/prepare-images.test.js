import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';
import { loadModules } from './modules.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const HOSTILE = '<img src=x onerror="window.__pwned=1">"\'></textarea>';
const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const images = ['p1', 'p2', 'p3', 'p4', 'p5'].map((id, index) => ({
  asset_uuid: id, id: index + 1, asset_type: 'product_image', asset_name: `${HOSTILE} ${id}`, sha256: `h${id}`,
  created_at: `2026-12-0${index + 1} 10:00:00`, image_analysis: { status: 'completed' },
}));
const record = {
  blueprint_id: 'bp-1', job_uuid: 'bp-job', product_service_id: 7, product_service_name: HOSTILE, source_video_ids: [],
  blueprint: {
    cast: [{ character_id: 'host', role: HOSTILE, presence_type: 'visible_person', avatar_required: true }],
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 2, image_brief: HOSTILE, spoken_text: HOSTILE, asset_roles: ['product_image'],
        visible_character_ids: ['host'], media_requests: [{ description: HOSTILE, required: true }] },
      { scene_number: 2, start_seconds: 2, end_seconds: 4, image_strategy: { method: 'none' } },
    ],
  },
};
const guide = {
  production_guide_id: 'pg-1', blueprint_id: 'bp-1', guide_type: 'ai_platform', platform_key: 'arcads', product_service_name: HOSTILE,
  visual_preferences: { presenter: 'kelvaro_avatar', master_visual: true, scene_references: true },
  guide: { media_review: [{ scene_number: 1, matches: [{ asset_uuid: 'p2', reason: HOSTILE }] }], inspected_media: [{ asset_uuid: 'p2', sha256: 'hp2' }] },
};

async function openPage() {
  const saved = [];
  const native = new NativeDouble(signedInAccount({
    list_local_production_guides: [],
    save_local_production_guide: ({ guide: item }) => { saved.push(item); return { ok: true }; },
    desktop_products: { products_services: [{ id: 7, images }] },
    product_asset_data_url: PIXEL,
  }));
  const session = await harness.open({ native });
  await session.page.waitForSelector('.app-shell');
  await loadModules(session.page, ['src/references/prepare-images.js']);
  await session.page.evaluate(({ g, r }) => window.__kv.renderPrepareImagesPage(g, r), { g: guide, r: record });
  await session.page.waitForSelector('.guide-media-page');
  return { ...session, native, saved };
}

test('a scene takes at most four factual source images; the fifth is refused and cleared', async () => {
  const { page, context, native, saved } = await openPage();
  try {
    const boxes = page.locator('[data-scene-media="1"]');
    assert.equal(await boxes.count(), 5);
    for (let index = 0; index < 4; index += 1) {
      await boxes.nth(index).check();
      await waitFor(() => saved.length >= 2 + index, `save after box ${index + 1}`);
    }
    await boxes.nth(4).click();
    await page.waitForSelector('#guide-prep-status.error');
    assert.equal(await page.locator('#guide-prep-status').textContent(), 'Choose at most four factual source images for one scene.');
    assert.equal(await boxes.nth(4).isChecked(), false);
    assert.equal(saved.length, 5, 'the refused box saved nothing');
    assert.deepEqual([...saved.at(-1).references.scene_asset_uuids['1']].sort(), ['p2', 'p3', 'p4', 'p5'], 'newest images are listed first');
    assert.equal(saved.at(-1).visual_preparation_status, 'pending');
    await waitFor(() => native.callsOf('product_asset_data_url').length === 5, 'each product picture is read');
  } finally {
    await context.close();
  }
});

test('the page shows service and user values as text and Finish lists what still blocks it', async () => {
  const { page, context } = await openPage();
  try {
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.equal(await page.locator('.guide-media-page img:not([data-local-image]):not([data-product-image])').count(), 0, 'no injected element');
    assert.equal(await page.locator('.guide-media-page textarea').count(), 0);
    const scene = page.locator('.guide-media-scene[data-scene="1"]');
    assert.match(await scene.textContent(), /Image brief: <img src=x onerror="window.__pwned=1">"'><\/textarea>/);
    assert.equal(await scene.locator('.guide-media-speech').textContent(), HOSTILE);
    assert.match(await scene.textContent(), /Suggested: <img src=x/, 'the inspected match is suggested');
    assert.equal(await page.locator('[data-scene-choice="2"]').inputValue(), 'skip');
    assert.equal(await scene.locator('.guide-media-sources').getAttribute('open'), '');

    await page.click('#guide-media-finish');
    await page.waitForSelector('#guide-prep-status.error');
    assert.equal(await page.locator('#guide-prep-status').textContent(), [
      'Choose an identity for host, reuse/upload one, or select platform handling.',
      'Generate, upload or reuse the Master Visual, or skip it.',
      'Scene 1: generate its reference or Skip Image.',
    ].join('\n'));
  } finally {
    await context.close();
  }
});

test('a Prepare Images failure after the waiting page opens the attention overlay with its text', async () => {
  const native = new NativeDouble(signedInAccount({ list_local_production_guides: [] }));
  const { page, context } = await harness.open({ native });
  try {
    await page.waitForSelector('.app-shell');
    await loadModules(page, ['src/production/guide-image-preparation.js']);
    const crowded = { ...record, blueprint: { ...record.blueprint, cast: ['a', 'b', 'c', 'd'].map((id) => ({ character_id: id, presence_type: 'visible_person', avatar_required: true })) } };
    await page.evaluate(({ g, r }) => {
      window.__kv.renderGuidePreparationPage(g);
      return window.__kv.startGuideImagePreparation(g, r);
    }, { g: guide, r: crowded });
    const overlay = page.locator('.guide-asset-overlay');
    assert.equal(await overlay.locator('h2').textContent(), 'Image preparation needs attention');
    assert.equal(await overlay.locator('.guide-prep-error-text').textContent(),
      'This guide has more than three avatar characters. Review the cast before using the three-character preparation workflow.');
    assert.equal(await page.locator('#guide-main-prep-status').textContent(), 'Preparing images…', 'the waiting page stays beneath');
    assert.match(await page.locator('.guide-prep-page').textContent(), /Arcads\.ai · <img src=x/);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'guide-prep-retry');

    // Retry runs again with the same record: still one overlay. Without a Blueprint record the overlay says so.
    const first = await overlay.elementHandle();
    await page.click('#guide-prep-retry');
    await waitFor(() => first.evaluate((element) => !element.isConnected), 'the overlay to be replaced');
    await page.waitForSelector('.guide-asset-overlay');
    assert.equal(await page.locator('.guide-asset-overlay').count(), 1);
    await page.evaluate((g) => window.__kv.startGuideImagePreparation(g, null), guide);
    assert.equal(await page.locator('.guide-asset-overlay .guide-prep-error-text').textContent(),
      'The saved Blueprint is unavailable. Open its matching Blueprint before preparing images.');
    assert.equal(await page.locator('.guide-asset-overlay').count(), 1);
    assert.equal(native.callsOf('save_local_production_guide').length, 0, 'nothing was saved');
  } finally {
    await context.close();
  }
});

test('a HeyGen guide opens its view with the Blueprint record it was given, even one not listed yet', async () => {
  const heygenRecord = {
    blueprint_id: 'bp-h', created_at: '2026-11-30T10:00:00Z', job_uuid: 'bp-h-job', product_service_id: null, product_service_mode: 'none', product_service_name: 'None',
    source_video_ids: [], references: null,
    blueprint: { title: 'Mug launch', scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 3, spoken_text: 'Meet the mug.', image_strategy: { method: 'none' } }] },
  };
  const heygen = {
    production_guide_id: 'h-1', blueprint_id: 'bp-h', blueprint_title: 'Mug launch', product_service_name: 'None', guide_type: 'ai_platform', platform_key: 'heygen',
    platform_name: 'HeyGen', created_at: '2026-12-01T10:00:00Z', job_uuid: 'gj-h', visual_preferences: { presenter: 'self', master_visual: false, scene_references: false },
    references: { avatar_candidates: [], selected_avatar_job: null, selected_avatar_index: 0, master_visual: null, scene_images: [] },
    guide: { full_script: 'Meet the mug.' }, visual_preparation_status: 'complete', visual_preparation_stage: 'complete', visual_preparation_error: null,
  };
  const native = new NativeDouble(signedInAccount({
    list_local_production_guides: [heygen],
    save_local_production_guide: { ok: true },
    save_local_blueprint: { ok: true },
    production_guide_media_state: { state: null, revision: 1 },
    desktop_products: { products_services: [] },
    product_image_recommendations_current: { result: null },
    local_image_data_url: PIXEL,
  }));
  const { page, context, pageErrors } = await harness.open({ native });
  try {
    await page.waitForSelector('.app-shell');
    await loadModules(page, ['src/production/guide-image-preparation.js']);
    await page.evaluate(({ g, r }) => window.__kv.startGuideImagePreparation(g, r), { g: heygen, r: heygenRecord });
    await page.waitForSelector('#page .kv-guide-workspace');
    assert.equal(await page.locator('.guide-asset-overlay').count(), 0);
    assert.deepEqual(native.callsOf('save_local_blueprint').map((args) => args.blueprint.blueprint_id), ['bp-h']);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});
