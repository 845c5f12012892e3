import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble } from './harness.js';
import { loadModules } from './modules.js';

// A 2 × 4 red PNG.
const RED_PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAAECAIAAAArjXluAAAAEElEQVR4nGO4oKAARAzYKAB8nAiBTfeV4AAAAABJRU5ErkJggg==';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

test('a portrait product photo becomes a 1080 × 1920 JPEG with white bars left and right; unreadable photos are refused', async () => {
  const { page, context } = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }) });
  try {
    await page.waitForSelector('#login-email');
    await loadModules(page, ['src/references/product-photo.js']);
    const result = await page.evaluate(async () => {
      const source = document.createElement('canvas');
      source.width = 500;
      source.height = 1000;
      const paint = source.getContext('2d');
      paint.fillStyle = '#d02020';
      paint.fillRect(0, 0, 500, 1000);
      const jpeg = await window.__kv.productPhotoToReferenceJpeg(source.toDataURL('image/png'));
      const image = new Image();
      await new Promise((resolve) => { image.onload = resolve; image.src = jpeg; });
      const probe = document.createElement('canvas');
      probe.width = image.naturalWidth;
      probe.height = image.naturalHeight;
      const read = probe.getContext('2d');
      read.drawImage(image, 0, 0);
      const pixel = (x, y) => [...read.getImageData(x, y, 1, 1).data.slice(0, 3)];
      const refused = [];
      for (const input of ['data:text/plain;base64,QUJD', 'https://example.com/a.png', 'data:image/png;base64,QUJD']) {
        try {
          await window.__kv.productPhotoToReferenceJpeg(input);
          refused.push('accepted');
        } catch (error) {
          refused.push(error.message);
        }
      }
      return { prefix: jpeg.slice(0, 23), size: [image.naturalWidth, image.naturalHeight], left: pixel(20, 960), right: pixel(1059, 960), inside: pixel(540, 960), edge: pixel(70, 10), refused };
    });
    assert.equal(result.prefix, 'data:image/jpeg;base64,');
    assert.deepEqual(result.size, [1080, 1920]);
    const near = (actual, expected) => actual.every((value, i) => Math.abs(value - expected[i]) <= 8);
    assert.ok(near(result.left, [255, 255, 255]) && near(result.right, [255, 255, 255]), JSON.stringify(result));
    assert.ok(near(result.inside, [208, 32, 32]) && near(result.edge, [208, 32, 32]), JSON.stringify(result));
    assert.deepEqual(result.refused, ['The selected product image could not be read.', 'The selected product image could not be read.',
      'The selected product image could not be decoded.']);
  } finally {
    await context.close();
  }
});

test('a scene that uses its authentic image is stored from the product photo and uploaded, without a paid job', async () => {
  const native = new NativeDouble({
    restore_session: { authenticated: false },
    product_asset_data_url: ({ assetUuid }) => (assetUuid === 'photo' ? { data_url: RED_PNG } : 'data:image/png;base64,'),
    save_production_guide_reference_image: ({ filename }) => `/refs/${filename}`,
    production_media_upload: { asset: { asset_uuid: 'uploaded-1' } },
  });
  const { page, context } = await harness.open({ native });
  try {
    await page.waitForSelector('#login-email');
    await loadModules(page, ['src/references/scene-reference-generation.js']);
    const entry = await page.evaluate(async () => {
      const record = { blueprint_id: 'bp', product_service_mode: 'selected', blueprint: { scenes: [{ scene_number: 7, image_strategy: { method: 'use_uploaded_asset' } }] } };
      const guide = { production_guide_id: 'g1', references: { scene_asset_uuids: { 7: ['logo', 'photo'] } } };
      const images = [{ asset_uuid: 'logo', asset_type: 'logo' }, { asset_uuid: 'photo', asset_type: 'product_image', image_analysis: { status: 'completed' } }];
      return window.__kv.generateSceneReference(guide, record, 0, images);
    });
    assert.match(entry.path, /^\/refs\/scene_07_\d+\.jpg$/);
    assert.deepEqual({ ...entry, path: null, reference_key: typeof entry.reference_key },
      { scene_number: 7, path: null, source: 'uploaded', asset_uuid: 'uploaded-1', source_product_asset_uuid: 'photo', reference_key: 'string' });
    assert.deepEqual(native.commands(), ['restore_session', 'product_asset_data_url', 'save_production_guide_reference_image', 'production_media_upload']);
    const [saved] = native.callsOf('save_production_guide_reference_image');
    assert.match(saved.b64, /^\/9j\//, 'a JPEG');
    assert.deepEqual(native.callsOf('production_media_upload'), [{ kind: 'scene', sourcePath: entry.path }]);
  } finally {
    await context.close();
  }
});
