// Automatic product image choice: the score thresholds, the lead over the runner-up, the
// same-picture case and the service's own doubts, as tables.

import test from 'node:test';
import assert from 'node:assert/strict';
import { REJECTION, pickAutomaticProduct } from '../../src/references/automatic-product.js';

const image = (id, sha256, extra = {}) => ({ asset_uuid: id, sha256, asset_type: 'product_image', image_analysis: { status: 'completed' }, ...extra });
const SCENE = { scene_number: 3, image_strategy: { method: 'generate', product_photo_required: true } };

function guideWith(matches, ignored = []) {
  return {
    references: { ignored_product_suggestions: { 3: ignored } },
    _productReview: { scenes: [{ scene_number: 3, matches }] },
  };
}

test('a match is chosen only when it is clearly the product', () => {
  const cases = [
    { name: 'one picture stored twice, 0.70', images: [image('a', 'same'), image('b', 'same')], matches: [['a', 0.7]], expected: 'a' },
    { name: 'one picture, 0.64', images: [image('a', 'same'), image('b', 'same')], matches: [['a', 0.64]], expected: null },
    { name: 'one image without a digest, 0.65', images: [image('a')], matches: [['a', 0.65]], expected: 'a' },
    { name: 'two pictures, 0.90 and 0.80', images: [image('a', '1'), image('b', '2')], matches: [['a', 0.9], ['b', 0.8]], expected: null },
    { name: 'two pictures, 0.90 and 0.70', images: [image('a', '1'), image('b', '2')], matches: [['b', 0.7], ['a', 0.9]], expected: 'a' },
    { name: 'two pictures, 0.90 and 0.75 (lead 0.15)', images: [image('a', '1'), image('b', '2')], matches: [['a', 0.9], ['b', 0.75]], expected: 'a' },
    { name: 'two pictures, 0.95 and 0.80 (lead 0.15 in decimals)', images: [image('a', '1'), image('b', '2')], matches: [['a', 0.95], ['b', 0.8]], expected: 'a' },
    { name: 'two pictures, 0.95 and 0.81', images: [image('a', '1'), image('b', '2')], matches: [['a', 0.95], ['b', 0.81]], expected: null },
    { name: 'two pictures, one match of 0.84', images: [image('a', '1'), image('b', '2')], matches: [['a', 0.84]], expected: null },
    { name: 'two pictures, one match of 0.85', images: [image('a', '1'), image('b', '2')], matches: [['a', 0.85]], expected: 'a' },
    { name: 'a logo is never usable', images: [image('a', '1', { asset_type: 'logo' }), image('b', '2')], matches: [['a', 0.99]], expected: null },
    { name: 'an image still being analysed', images: [image('a', '1', { image_analysis: { status: 'processing' } }), image('b', '2')], matches: [['a', 0.99]], expected: null },
    { name: 'a match of an image not in the product', images: [image('b', '2')], matches: [['z', 0.99]], expected: null },
  ];
  for (const { name, images, matches, expected } of cases) {
    const guide = guideWith(matches.map(([asset_uuid, score]) => ({ asset_uuid, score, reason: 'Shows the bottle.' })));
    assert.equal(pickAutomaticProduct(guide, SCENE, images), expected, name);
  }
});

test('ignored suggestions and scenes without a product photo choose nothing', () => {
  const images = [image('a', '1'), image('b', '2')];
  assert.equal(pickAutomaticProduct(guideWith([{ asset_uuid: 'a', score: 0.95 }], ['a']), SCENE, images), null);
  const plain = { scene_number: 3, image_strategy: { method: 'generate', product_photo_required: false } };
  assert.equal(pickAutomaticProduct(guideWith([{ asset_uuid: 'a', score: 0.95 }]), plain, images), null);
  const direct = { scene_number: 3, image_strategy: { method: 'use_uploaded_asset', product_photo_required: false } };
  assert.equal(pickAutomaticProduct(guideWith([{ asset_uuid: 'a', score: 0.95 }]), direct, images), 'a');
});

test('the rejection pattern catches the service doubting the product', () => {
  const cases = [
    ['Wrong product shown.', true],
    ['A different model of the same brand.', true],
    ['Different variant (blue).', true],
    ['Not the same product.', true],
    ['not same product', true],
    ['Conflicting identity between label and shape.', true],
    ['Conflicting product details.', true],
    ['Not suitable for close-up.', true],
    ['Unsuitable angle.', true],
    ['Cannot confirm the exact model from this angle.', true],
    ['Not verified: packaging identity.', true],
    ['Uncertain whether it is the same product.', true],
    ['Uncertain product match.', true],
    ['cannot confirm it is this, because the photo was taken from very far away, the model', false],
    ['Cannot confirm lighting.', false],
    ['Shows the exact model and label.', false],
    ['Same product, front view.', false],
  ];
  for (const [reason, rejected] of cases) assert.equal(REJECTION.test(reason), rejected, reason);
  const guide = guideWith([{ asset_uuid: 'a', score: 0.95, reason: 'Cannot confirm the exact model.' }]);
  assert.equal(pickAutomaticProduct(guide, SCENE, [image('a', '1'), image('b', '2')]), null, 'a doubted match is never chosen');
});
