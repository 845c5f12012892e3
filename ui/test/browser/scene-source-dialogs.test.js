import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { startHarness, NativeDouble, waitFor } from './harness.js';
import { loadModules } from './modules.js';

let harness;
before(async () => { harness = await startHarness(); });
after(async () => { await harness.close(); });

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAAABJRU5ErkJggg=';
const HOSTILE = '<img src=x onerror=window.__hacked=1>"\'>';

async function openWith(native, modules) {
  native.set({ restore_session: { authenticated: false } });
  const opened = await harness.open({ native });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, modules);
  return opened;
}

test('scene sources: the original frame already among the photos is selected without an upload; at most four sources', async () => {
  const frame = PIXEL;
  const digest = createHash('sha256').update(Buffer.from(frame.split(',')[1], 'base64')).digest('hex');
  const saves = [];
  const images = [
    { asset_uuid: 'logo-1', asset_type: 'logo', sha256: digest, original_filename: 'logo.png', created_at: '2026-01-06T00:00:00Z' },
    { asset_uuid: 'p-known', asset_type: 'in_use', sha256: digest, original_filename: HOSTILE, created_at: '2026-01-05T00:00:00Z' },
    { asset_uuid: 'p2', asset_type: 'packaging', original_filename: 'box.jpg', created_at: '2026-01-04T00:00:00Z' },
    { asset_uuid: 'p3', asset_type: 'packaging', original_filename: 'box2.jpg', created_at: '2026-01-03T00:00:00Z' },
    { asset_uuid: 'p4', asset_type: 'product_image', original_filename: 'hero.jpg', created_at: '2026-01-02T00:00:00Z' },
  ];
  const native = new NativeDouble({
    desktop_products: { products_services: [{ id: 4, images }] },
    preview_upload_image: frame,
    local_image_data_url: frame,
    product_asset_data_url: ({ assetUuid }) => {
      if (assetUuid === 'p3') throw 'Product image exceeds 5 MB.';
      return PIXEL;
    },
    save_local_production_guide: ({ guide }) => { saves.push(guide); return { ok: true }; },
    list_local_production_guides: [],
  });
  const { page, context } = await openWith(native, ['src/production/scene-sources.js', 'src/state.js']);
  try {
    await page.evaluate((name) => {
      window.__kv.PageState.videos = [{ video_id: 'v1', frames: [{ time_seconds: 1, path: '/evidence/f1.jpg' }] }];
      window.__record = { source_video_ids: ['v1'], product_service_id: 4, product_service_name: name, blueprint: { scenes: [{ scene_number: 3, start_seconds: 1, asset_roles: ['logo', 'in_use'], image_brief: 'Mug on a desk.' }] } };
      window.__guide = { production_guide_id: 'g1', references: { scene_asset_uuids: { 3: ['p4'] } } };
      window.__kv.useOriginalFrameAsSource(window.__guide, window.__record, 3);
    }, HOSTILE);
    const dialog = page.locator('.kv-media-modal');
    await dialog.locator('#kv-frame-category').waitFor();
    assert.equal(await dialog.locator('h2').textContent(), 'Use original frame as product source · Scene 3');
    assert.equal(await dialog.locator('.prep-body p strong').first().textContent(), HOSTILE);
    assert.equal(await dialog.locator('#kv-frame-category').inputValue(), 'in_use');
    assert.equal(await dialog.locator('#kv-frame-category option[value="logo"]').count(), 0);
    await dialog.locator('.kv-modal-buttons .btn-primary').click();
    await waitFor(async () => (await page.locator('.production-prep-overlay').count()) === 0, 'the dialog closed');
    assert.deepEqual(native.callsOf('desktop_product_asset_upload'), []);
    assert.deepEqual(saves.at(-1).references.scene_asset_uuids, { 3: ['p4', 'p-known'] });

    await page.evaluate(() => window.__kv.selectSceneSources(window.__guide, window.__record, 3, 'packaging', () => { window.__followed = true; }));
    await dialog.locator('#kv-source-category').waitFor();
    assert.equal(await dialog.locator('h2').textContent(), 'Select source images · Scene 3');
    assert.deepEqual(await dialog.locator('.kv-source-entry:not(.hidden) .kv-source-name').allTextContents(), ['box.jpg', 'box2.jpg'], 'the preset category filters');
    await waitFor(async () => (await dialog.locator('[data-kv-product="p3"]').getAttribute('alt')) === 'Image unavailable; upload a replacement.', 'the failed picture');
    await dialog.locator('#kv-source-category').selectOption('');
    for (const id of ['logo-1', 'p2', 'p3']) await dialog.locator(`[data-select-product="${id}"]`).check();
    await dialog.locator('.kv-modal-buttons .btn-primary').click();
    assert.match(await dialog.locator('.kv-action-error pre').textContent(), /^Choose at most four source images\.$/);
    assert.equal(saves.length, 1, 'five sources are refused inside the dialog');
    await dialog.locator('[data-select-product="p4"]').uncheck();
    await dialog.locator('.kv-modal-buttons .btn-primary').click();
    await waitFor(() => page.evaluate(() => window.__followed === true), 'the follow-up');
    assert.deepEqual(saves.at(-1).references.scene_asset_uuids, { 3: ['logo-1', 'p-known', 'p2', 'p3'] });
    assert.equal(await page.evaluate(() => window.__hacked), undefined);
  } finally {
    await context.close();
  }
});
