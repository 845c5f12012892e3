import test from 'node:test';
import assert from 'node:assert/strict';
import { runProductImageSuggestions } from '../../src/references/suggestion-run.js';
import { productImagesForBlueprint } from '../../src/references/product-images.js';
import { resetPageState } from '../../src/common/state.js';
import { installFakeBridge, reject } from './fake-bridge.js';

// The activity notice is the only markup a run touches.
function fakeDocument() {
  const text = { textContent: '' };
  const notice = { querySelector: () => text, setAttribute() {}, innerHTML: '' };
  globalThis.document = {
    getElementById: () => notice,
    createElement: () => notice,
    body: { appendChild() {} },
    querySelectorAll: () => [],
  };
  return text;
}

const images = [{ asset_uuid: 'a', sha256: 'h', asset_type: 'product_image', created_at: '2026-01-01 00:00:00', id: 1 }];
const record = { job_uuid: 'bp-job', product_service_id: 3, product_service_mode: 'selected' };

function service(overrides = {}) {
  const saved = [];
  let statusCalls = 0;
  const bridge = installFakeBridge({
    product_image_analysis_quote: { required_credits: 4, credits_per_image: 2, payment_source: 'platform_credits', inventory_fingerprint: 'fp', pricing_version: '3', new_image_count: '2' },
    product_image_analysis_create: { job: { job_uuid: 'sj', status: 'queued' } },
    product_image_analysis_status: () => {
      statusCalls += 1;
      return statusCalls < 2
        ? { job: { job_uuid: 'sj', status: 'processing' }, analysis_progress: { completed: 1, pending: 1 } }
        : { job: { job_uuid: 'sj', status: 'completed' }, analysis_progress: { completed: 2 } };
    },
    desktop_products: { products_services: [{ id: 3, images }] },
    product_image_recommendations_current: { result: { assets: images, scenes: [] }, pending_job: null },
    save_local_production_guide: ({ guide }) => { saved.push(structuredClone(guide)); return { ok: true }; },
    list_local_production_guides: [],
    desktop_bootstrap: reject('offline'),
    ...overrides,
  });
  return { bridge, saved };
}

async function settle(t, promise) {
  let done = false;
  promise.then(() => { done = true; }, () => { done = true; });
  for (let round = 0; round < 50 && !done; round += 1) {
    await new Promise((resolve) => setImmediate(resolve));
    t.mock.timers.tick(2000);
  }
  return promise;
}

test('a run asks for consent, records its request before the paid create, and polls to the matches', async (t) => {
  resetPageState();
  const notice = fakeDocument();
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { bridge, saved } = service();
  const guide = { production_guide_id: 'g1', references: {}, guide: {} };
  const quotes = [];
  await settle(t, runProductImageSuggestions(guide, record, { confirmQuote: async (quote) => { quotes.push(quote); return true; } }));
  assert.equal(quotes.length, 1);
  assert.equal(saved[0].references.product_suggestion_request.status, 'creating', 'saved before the create');
  const [create] = bridge.calls.filter((call) => call.cmd === 'product_image_analysis_create');
  assert.deepEqual(create.args, { blueprintJobUuid: 'bp-job', requestUuid: saved[0].references.product_suggestion_request.request_uuid, inventoryFingerprint: 'fp', pricingVersion: 3, newImageCount: 2 });
  assert.equal(notice.textContent, 'Working: 2 images analyzed · 0 failed · 0 pending');
  assert.equal(guide.references.product_suggestion_request.status, 'completed');
  assert.equal(guide._mediaSuccessNotice, 'Product image suggestions are ready. Review the suggested sources beside each scene; no sources were assigned automatically.');
  assert.deepEqual(guide._productReview, { assets: images, scenes: [] });
  t.mock.timers.reset();
});

test('an interrupted create is retried under the same request id, and a declined quote ends the run', async (t) => {
  resetPageState();
  fakeDocument();
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { bridge } = service({ product_image_analysis_create: reject('Network timed out') });
  const guide = { production_guide_id: 'g2', references: {}, guide: {} };
  await assert.rejects(settle(t, runProductImageSuggestions(guide, record, { confirmQuote: async () => true })), (error) => error === 'Network timed out');
  const first = guide.references.product_suggestion_request.request_uuid;
  bridge.handlers.product_image_analysis_create = { job: { job_uuid: 'sj', status: 'completed' } };
  await settle(t, runProductImageSuggestions(guide, record, { confirmQuote: async () => true }));
  const creates = bridge.calls.filter((call) => call.cmd === 'product_image_analysis_create').map((call) => call.args.requestUuid);
  assert.deepEqual(creates, [first, first]);

  const other = { production_guide_id: 'g3', references: {}, guide: {} };
  assert.equal(await runProductImageSuggestions(other, record, { confirmQuote: async () => false }), false);
  assert.equal(other.references.product_suggestion_request, undefined);
  t.mock.timers.reset();
});

test('automatic runs skip the dialog only when nothing is charged to the user, or for guided guides', async (t) => {
  resetPageState();
  fakeDocument();
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const cases = [
    { quote: { required_credits: 0, payment_source: 'platform_credits' }, guide: {}, asked: false },
    { quote: { required_credits: 0, payment_source: 'user_api_key' }, guide: {}, asked: true },
    { quote: { required_credits: 6, payment_source: 'platform_credits' }, guide: { creation_entry_point: 'create_production_guide' }, asked: false },
    { quote: { required_credits: 6, payment_source: 'platform_credits' }, guide: {}, asked: true },
  ];
  for (const [index, { quote, guide, asked }] of cases.entries()) {
    service({ product_image_analysis_quote: quote, product_image_analysis_create: { job: { job_uuid: 'sj', status: 'completed' } } });
    let dialog = false;
    const target = { production_guide_id: `auto-${index}`, references: {}, guide: {}, ...guide };
    await settle(t, runProductImageSuggestions(target, record, { automatic: true, confirmQuote: async () => { dialog = true; return true; } }));
    assert.equal(dialog, asked, JSON.stringify(quote));
  }
  t.mock.timers.reset();
});

test('a completed job for changed images fails instead of showing stale matches; a failed job says why', async (t) => {
  resetPageState();
  fakeDocument();
  t.mock.timers.enable({ apis: ['setTimeout'] });
  service({ product_image_recommendations_current: { result: { assets: [], scenes: [] } } });
  const guide = { production_guide_id: 'g4', references: {}, guide: {}, _suggestionJob: { job_uuid: 'sj', status: 'completed' } };
  await assert.rejects(settle(t, runProductImageSuggestions(guide, record)), { message: 'Images or scene requirements changed while suggestions were processing. Refresh suggestions; saved analyses are reused.' });
  const failing = { production_guide_id: 'g5', references: {}, guide: {}, _suggestionJob: { job_uuid: 'sj', status: 'failed' }, _productReviewInventory: 'x' };
  await assert.rejects(settle(t, runProductImageSuggestions(failing, record)), { message: 'Product image suggestions failed. Saved descriptions are retained; retry only new or failed analyses.' });
  assert.equal(failing._suggestionJob, null);
  assert.equal(failing._productReviewInventory, null);
  t.mock.timers.reset();
});

test('product images come newest first, unreadable times last, ties by id', async () => {
  installFakeBridge({
    desktop_products: { products_services: [{ id: 3, images: [
      { id: 1, created_at: 'junk' }, { id: 2, created_at: '2026-01-01 10:00:00' }, { id: 3, created_at: '2026-01-01T10:00:00Z' }, { id: 4, created_at: '2026-02-01T00:00:00Z' },
    ] }] },
  });
  assert.deepEqual((await productImagesForBlueprint(record)).map((image) => image.id), [4, 3, 2, 1]);
  assert.deepEqual(await productImagesForBlueprint({ ...record, blueprint: { product_service_mode: 'none' } }), []);
});
