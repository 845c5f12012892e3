import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge, reject } from './fake-bridge.js';
import { listProductionMedia, readGuideMediaState, writeGuideMediaState, rateProductionGuide } from '../../src/api/guides.js';
import { currentProductImageRecommendations, importProductUrl, listProducts, productImageDataUrl } from '../../src/api/products.js';
import { scriptReviewContext, listScriptReviewJobs } from '../../src/api/blueprints.js';
import { installCapcutProject, uploadCapcutRecording } from '../../src/api/capcut.js';

// Answers as the service double gives them through the native side (each reply carries ok: true).
test('a production media page gives its items and where the next page starts', async () => {
  const cases = [
    [{ ok: true, items: [], next_offset: null, backfill_remaining: 0 }, { items: [], next: null }],
    [{ ok: true, items: [{ asset_uuid: 'a' }], next_offset: 24, backfill_remaining: 0 }, { items: [{ asset_uuid: 'a' }], next: 24 }],
    [{ ok: true, items: [{ asset_uuid: 'a' }], next_offset: '48' }, { items: [{ asset_uuid: 'a' }], next: 48 }],
    // While the service still fills the library, a page without a next one starts again at 0.
    [{ ok: true, items: [], next_offset: null, backfill_remaining: 3 }, { items: [], next: 0 }],
    [null, { items: [], next: null }],
  ];
  for (const [answer, expected] of cases) {
    const fake = installFakeBridge({ production_media_list: answer });
    assert.deepEqual(await listProductionMedia('scene', 0, false), expected, JSON.stringify(answer));
    assert.deepEqual(fake.calls[0].args, { kind: 'scene', offset: 0, archived: false });
  }
});

test('the guide media state reads its state and revision; a store gives the new revision', async () => {
  const cases = [
    [{ ok: true, state: null, revision: 0 }, { state: null, revision: 0 }],
    [{ ok: true, state: { references: {} }, revision: 4 }, { state: { references: {} }, revision: 4 }],
    [{ ok: true, state: ['not', 'a', 'state'], revision: '2' }, { state: null, revision: 2 }],
    [{ ok: true }, { state: null, revision: 0 }],
  ];
  for (const [answer, expected] of cases) {
    const fake = installFakeBridge({ production_guide_media_state: answer });
    assert.deepEqual(await readGuideMediaState('g1'), expected, JSON.stringify(answer));
    assert.deepEqual(fake.calls[0].args, { productionGuideId: 'g1', state: null, revision: null });
  }
  for (const [answer, expected] of [[{ ok: true, revision: 5 }, 5], [{ ok: true, revision: null }, null], [{ ok: true }, null]]) {
    const fake = installFakeBridge({ production_guide_media_state: answer });
    assert.equal(await writeGuideMediaState('g1', { references: {} }, 4), expected, JSON.stringify(answer));
    assert.deepEqual(fake.calls[0].args, { productionGuideId: 'g1', state: { references: {} }, revision: 4 });
  }
});

test('feedback, recommendations and script reviews read their fields once', async () => {
  installFakeBridge({
    submit_production_guide_rating: { ok: true, feedback_uuid: 'feedback-g1' },
    product_image_recommendations_current: { ok: true, result: { assets: [], scenes: [] }, pending_job: null },
    script_review_request: ({ action }) => (action === 'list'
      ? { ok: true, jobs: [{ job_uuid: 'j1', status: 'awaiting_script' }] }
      : { ok: true, job_status: 'awaiting_script', context: {} }),
  });
  assert.equal(await rateProductionGuide({ productionGuideId: 'g1', productionGuideName: 'Guide', rating: 5 }), 'feedback-g1');
  assert.deepEqual(await currentProductImageRecommendations('bp'), { result: { assets: [], scenes: [] }, pendingJob: null });
  assert.deepEqual(await listScriptReviewJobs(), [{ job_uuid: 'j1', status: 'awaiting_script' }]);
  assert.deepEqual(await scriptReviewContext('j1'), { context: {}, jobStatus: 'awaiting_script' });

  installFakeBridge({
    submit_production_guide_rating: { ok: true },
    product_image_recommendations_current: { ok: true, pending_job: { job_uuid: 'j' } },
    script_review_request: null,
  });
  assert.equal(await rateProductionGuide({ productionGuideId: 'g1', productionGuideName: 'Guide', rating: 1 }), '');
  assert.deepEqual(await currentProductImageRecommendations('bp'), { result: undefined, pendingJob: { job_uuid: 'j' } });
  assert.deepEqual(await listScriptReviewJobs(), []);
  assert.deepEqual(await scriptReviewContext('j1'), { context: {}, jobStatus: undefined });
});

test('products, pictures, recordings and installs come back as plain values', async () => {
  const fake = installFakeBridge({
    desktop_products: { ok: true, products_services: [{ id: 1, name: 'Product 1', images: [] }] },
    product_asset_data_url: ({ assetUuid }) => (assetUuid === 'text' ? 'data:image/png;base64,AA' : { data_url: 'data:image/webp;base64,BB' }),
    capcut_upload_recording: { ok: true, asset: { asset_uuid: 'r1' } },
    capcut_send_project: { path: '/projects/Kelvaro 1', project_name: 'Kelvaro 1' },
  });
  assert.deepEqual(await listProducts(), [{ id: 1, name: 'Product 1', images: [] }]);
  assert.equal(await productImageDataUrl('text'), 'data:image/png;base64,AA');
  assert.equal(await productImageDataUrl('object'), 'data:image/webp;base64,BB');
  assert.deepEqual(await uploadCapcutRecording('/a.mp4'), { asset_uuid: 'r1' });
  assert.deepEqual(await installCapcutProject('job', 'g1'), { path: '/projects/Kelvaro 1', project_name: 'Kelvaro 1' });
  assert.deepEqual(fake.calls.map((call) => [call.cmd, call.args]), [
    ['desktop_products', {}],
    ['product_asset_data_url', { assetUuid: 'text' }],
    ['product_asset_data_url', { assetUuid: 'object' }],
    ['capcut_upload_recording', { sourcePath: '/a.mp4' }],
    ['capcut_send_project', { jobUuid: 'job', productionGuideId: 'g1' }],
  ]);

  installFakeBridge({ desktop_products: { ok: true, items: [{ id: 1 }] }, capcut_upload_recording: { ok: true } });
  assert.deepEqual(await listProducts(), []);
  assert.deepEqual(await uploadCapcutRecording('/a.mp4'), {});
});

test('a product-page import refused by an older desktop asks for the update; other refusals pass unchanged', async () => {
  installFakeBridge({ product_url_import: reject('Command product_url_import not found') });
  await assert.rejects(importProductUrl({ action: 'preview', url: 'https://example.com/p' }),
    (error) => error === 'This desktop version needs an update before it can read product URLs. Install the rebuilt desktop app.');
  installFakeBridge({ product_url_import: reject('Enter the product or service page URL rather than an image or file URL.') });
  await assert.rejects(importProductUrl({ action: 'preview', url: 'https://example.com/p.png' }),
    (error) => error === 'Enter the product or service page URL rather than an image or file URL.');
});
