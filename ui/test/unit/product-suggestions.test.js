import test from 'node:test';
import assert from 'node:assert/strict';
import {
  sceneNeedsProductPhoto, productImageRequirement, validateSceneSources, productInventoryFingerprint,
} from '../../src/products/product-photo-rules.js';
import {
  loadProductRecommendations, renderSceneSuggestions, renderSuggestionsToolbar, quoteDialogBody,
} from '../../src/products/product-suggestions.js';
import { resetPageState } from '../../src/common/state.js';
import { installFakeBridge, reject } from './fake-bridge.js';

test('a scene needs a product photo by its flag, its roles or whole words of its brief', () => {
  const cases = [
    [{ image_strategy: { product_photo_required: false }, image_brief: 'A jar on a table' }, false],
    [{ image_strategy: { product_photo_required: true } }, true],
    [{ asset_roles: ['logo', 'packaging'] }, true],
    [{ image_brief: 'Hand holds the JAR' }, true],
    [{ visual_direction: 'a Physical Product on a shelf' }, true],
    [{ image_prompt: 'jargon on screen' }, false],
    [{ image_brief: 'bottles everywhere' }, false],
    [{ image_brief: 'UI capture', asset_roles: ['screen_capture'] }, false],
    [{}, false],
  ];
  for (const [scene, expected] of cases) assert.equal(sceneNeedsProductPhoto(scene), expected, JSON.stringify(scene));
});

test('the requirement label and reason of a scene', () => {
  const guide = (mode) => ({ _blueprint_record: { product_service_mode: mode, blueprint: {} } });
  const cases = [
    [guide('none'), { asset_roles: ['product_image'] }, 'No product or service', false],
    [guide('existing'), { image_strategy: { method: 'use_uploaded_asset' } }, 'Base image required (used directly)', false],
    [guide('existing'), { asset_roles: ['product_image'] }, 'Product photo required', true],
    [guide('existing'), { image_strategy: { base_asset_role: 'in_use' } }, 'Base asset optional', false],
    [guide('existing'), { image_strategy: { base_asset_role: 'none' } }, 'Product photo not needed', false],
  ];
  for (const [g, scene, label, any] of cases) {
    const requirement = productImageRequirement(g, scene);
    assert.equal(requirement.label, label);
    assert.equal(requirement.any, any);
    assert.deepEqual(requirement.roles, []);
  }
  assert.equal(productImageRequirement(guide('x'), { image_strategy: { reason: 'Because.' } }).reason, 'Because.');
  assert.equal(productImageRequirement(guide('x'), { asset_roles: ['packaging'] }).reason, 'An authentic physical-product image is needed for this generated composition.');
});

test('scene sources pass six checks in order', () => {
  const images = [
    { asset_uuid: 'p1', asset_type: 'product_image', image_analysis: { status: 'completed' } },
    { asset_uuid: 'p2', asset_type: 'in_use' },
    { asset_uuid: 'l1', asset_type: 'logo' },
    { asset_uuid: 'l2', asset_type: 'product_image', logo_only: true },
    { asset_uuid: 'q1', asset_type: 'packaging', image_analysis: { status: 'processing' } },
  ];
  const record = (scene, mode = 'existing') => ({ product_service_mode: mode, blueprint: { scenes: [{ scene_number: 3, ...scene }] } });
  const guide = (ids) => ({ references: { scene_asset_uuids: { 3: ids } } });
  const needs = { asset_roles: ['product_image'] };
  const cases = [
    [guide(['p1']), record(needs), 4, 'Scene 4 is unavailable.'],
    [guide(['p1', 'p2', 'l1', 'l2', 'q1']), record(needs), 3, 'Scene 3: choose at most four factual source images.'],
    [guide(['p1', 'gone']), record(needs), 3, 'Scene 3: a selected source image is unavailable. Refresh images and select its replacement.'],
    [guide(['q1', 'p1']), record(needs), 3, 'Scene 3: product image analysis is still running. Wait for its category recommendation, then retry.'],
    [guide(['l1']), record({ image_strategy: { method: 'use_uploaded_asset', product_photo_required: false } }), 3, 'Scene 3: select its authentic product image or full-screen capture to use directly, or upload a finished reference.'],
    [guide(['l1', 'l2']), record(needs), 3, /^Scene 3: select a suitable authentic product photo from any category\. A logo alone/],
  ];
  for (const [g, r, n, message] of cases) assert.throws(() => validateSceneSources(g, r, n, images), { message }, String(message));
  assert.deepEqual(validateSceneSources(guide(['p1', 'p2', 'p1', 'l1', 'l2']), record(needs), 3, images), ['p1', 'p2', 'l1', 'l2']);
  assert.deepEqual(validateSceneSources(guide(['l1', 'q1']), record({ image_brief: 'A logo card' }), 3, images), ['l1', 'q1'], 'a logo passes when no photo is needed');
  assert.deepEqual(validateSceneSources({}, record(needs, 'none'), 3, images), []);
});

test('the inventory fingerprint is the sorted triples of the images', () => {
  const a = [{ asset_uuid: 'b', sha256: 'h2', asset_type: 'logo' }, { asset_uuid: 'a', asset_type: 'product_image' }];
  assert.equal(productInventoryFingerprint(a), '[["a","","product_image"],["b","h2","logo"]]');
  assert.equal(productInventoryFingerprint([...a].reverse()), productInventoryFingerprint(a));
  assert.notEqual(productInventoryFingerprint([{ ...a[0], asset_type: 'packaging' }, a[1]]), productInventoryFingerprint(a));
  assert.equal(productInventoryFingerprint(null), '[]');
});

test('recommendations load once per inventory and only for the images they were made for', async () => {
  resetPageState();
  const images = [{ asset_uuid: 'a', sha256: 'h', asset_type: 'product_image' }];
  const result = { assets: images, scenes: [{ scene_number: 1, matches: [] }], analysis_errors: [] };
  const bridge = installFakeBridge({ product_image_recommendations_current: { result, pending_job: { job_uuid: 'j' } } });
  const record = { job_uuid: 'bp-job', product_service_mode: 'existing' };
  const guide = { guide: {} };
  await loadProductRecommendations(guide, record, images);
  assert.deepEqual(guide._productReview, result);
  assert.deepEqual(guide.guide.product_image_recommendations, result);
  assert.deepEqual(guide._suggestionJob, { job_uuid: 'j' });
  await loadProductRecommendations(guide, record, images);
  assert.equal(bridge.calls.length, 1, 'the same inventory is not asked again');
  assert.deepEqual(bridge.calls[0].args, { blueprintJobUuid: 'bp-job' });

  const more = [...images, { asset_uuid: 'b', sha256: 'h2', asset_type: 'product_image' }];
  await loadProductRecommendations(guide, record, more);
  assert.equal(guide._productReview, null, 'a result for other images is dropped');
  assert.equal(guide.guide.product_image_recommendations, undefined);
  assert.match(renderSuggestionsToolbar(guide), /Resume suggestions/);

  bridge.handlers.product_image_recommendations_current = reject('Service unavailable');
  await loadProductRecommendations(guide, record, images, true);
  assert.equal(guide._productReviewError, 'Service unavailable');
  assert.equal(guide._productReviewInventory, null);
  assert.match(renderSuggestionsToolbar(guide), /Suggestions unavailable\. You can still select sources manually\./);

  await loadProductRecommendations(guide, { ...record, product_service_mode: 'none' }, images);
  assert.equal(guide._productReviewError, '');
  assert.equal(bridge.calls.length, 3);
});

test('the scene panel answers the five cases and escapes what the service wrote', () => {
  const hostile = '<img src=x onerror=alert(1)>';
  const images = [{ asset_uuid: 'a', original_filename: hostile }, { asset_uuid: 'b', original_filename: 'b.jpg' }];
  const review = (entry) => ({ _productReview: { scenes: entry ? [{ scene_number: 2, ...entry }] : [] }, references: { ignored_product_suggestions: { 2: ['b'] } } });
  const scene = { scene_number: 2 };
  assert.match(renderSceneSuggestions({ creation_entry_point: 'create_production_guide' }, scene, [], images), /Product references are checked automatically/);
  assert.match(renderSceneSuggestions(review(null), scene, [], images), /Optional: use Suggest Images/);
  assert.match(renderSceneSuggestions(review({ requirement: 'not_needed' }), scene, [], images), /No product source needed for this scene\./);
  const none = renderSceneSuggestions(review({ matches: [{ asset_uuid: 'gone' }], explanation: hostile }), scene, [], images);
  assert.match(none, /class="kv-no-match"/);
  assert.match(none, /Upload a suitable authentic image if this scene needs one\./);
  assert.ok(!none.includes('<img src=x'));
  const list = renderSceneSuggestions(review({ matches: [{ asset_uuid: 'a', reason: hostile }, { asset_uuid: 'b', reason: 'r' }], explanation: 'fits' }), scene, [], images);
  assert.match(list, /class="kv-recommendation-list"/);
  assert.match(list, /Suggestions are not assigned automatically\. Review variant/);
  assert.equal((list.match(/data-kv-use-suggestion="2" data-id="a"/g) || []).length, 1);
  assert.ok(!list.includes('data-id="b"'), 'ignored suggestions are left out');
  assert.match(list, /data-kv-restore-suggestions="2"/);
  assert.ok(!list.includes('<img src=x'));
  const used = renderSceneSuggestions(review({ matches: [{ asset_uuid: 'a' }], explanation: 'fits' }), scene, ['a'], images);
  assert.match(used, /No remaining suggestions\. You can select sources manually\./);
});

test('the quote dialog shows numbers only through numeric conversion', () => {
  const body = quoteDialogBody({ new_image_count: '3<b>', cached_image_count: 2, pending_image_count: 0, required_credits: 6, credits_per_image: 2, payment_source: 'user_api_key', unavailable_assets: ['x'] });
  assert.match(body, /<strong>NaN new unique images to analyze<\/strong>/);
  assert.match(body, /2 saved descriptions reused · 0 already processing\./);
  assert.match(body, /<strong>6 credits total<\/strong> · 2 credits per new image\./);
  assert.match(body, /Uses your OpenAI API key; provider charges apply\. Clear product matches/);
  assert.match(body, /Some uploaded files are unavailable/);
});
