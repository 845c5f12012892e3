// The product-URL import's state apart from its dialog: reading a page, previews, local
// photos, what the controls may do, and a save with its photo failures.

import test from 'node:test';
import assert from 'node:assert/strict';
import { ProductImportModel, READ_ADDRESS } from '../../src/products/product-import-model.js';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAAABJRU5ErkJggg==';

// A preview answer's draft, as the product-page import answers it.
const draft = (fields = {}) => ({
  name: 'Thermo mug', company_name: 'Acme', description: 'Mug', type: 'product', external_product_id: 'E1', original_title: 'T',
  notice: null, import_status: 'complete',
  image_candidates: [1, 2, 3].map((n) => ({ url: `https://shop.example/${n}.jpg`, role: n === 3 ? 'logo' : 'product_image', selected: n <= 2 })),
  ...fields,
});

function readModel(fields) {
  const model = new ProductImportModel('req-1');
  const { generation } = model.startRead('https://shop.example/mug');
  model.takeDraft(draft(fields));
  return { model, generation };
}

test('a read needs a web address, and only the latest read counts', () => {
  const model = new ProductImportModel('req-1');
  for (const url of ['', 'shop.example/mug', 'ftp://shop.example']) assert.deepEqual(model.startRead(url), { error: READ_ADDRESS }, url);
  assert.equal(model.busy, false);
  const first = model.startRead('https://shop.example/a').generation;
  const second = model.startRead('HTTP://shop.example/b').generation;
  assert.equal(model.busy, true);
  assert.equal(model.isCurrent(first), false);
  assert.equal(model.isCurrent(second), true);
});

test('a draft fills the fields and keeps the local photos ahead of the page ones', () => {
  const model = new ProductImportModel('req-1');
  model.addLocal([{ path: '/home/me/mug.png', data_url: PNG }]);
  model.startRead('https://shop.example/mug');
  const cases = [
    { fields: {}, values: { company_name: 'Acme', supporting_notes: '', name: 'Thermo mug', script_name: 'Thermo mug', description: 'Mug', type: 'product' } },
    { fields: { script_name: 'Mug', type: 'service', company_name: null }, values: { company_name: '', supporting_notes: '', name: 'Thermo mug', script_name: 'Mug', description: 'Mug', type: 'service' } },
  ];
  for (const row of cases) assert.deepEqual(model.takeDraft(draft(row.fields)), row.values, JSON.stringify(row.fields));
  assert.deepEqual(model.cards.map((card) => card.path || card.url), ['/home/me/mug.png', 'https://shop.example/1.jpg', 'https://shop.example/2.jpg', 'https://shop.example/3.jpg']);
  assert.equal(model.busy, false);
  assert.equal(model.meta.external_product_id, 'E1');
});

test('previews: a picture is kept, anything else leaves the card unavailable and unselected', () => {
  const { model } = readModel();
  const [one, two, three] = model.cardsToPreview();
  model.takePreview(one, { data_url: PNG, image_token: 'tok-1' });
  model.takePreview(two, { data_url: 'javascript:alert(1)' });
  model.takePreview(three, null, true);
  assert.deepEqual([one.unavailable, one.selected, one.image_token], [undefined, true, 'tok-1']);
  assert.deepEqual([two.unavailable, two.selected], [true, false]);
  assert.deepEqual([three.unavailable, three.selected], [true, false]);
  assert.deepEqual(model.cardsToPreview(), [three], 'only a card without a picture is asked for again');
  assert.deepEqual(model.previewSummary(), {
    text: 'Review the imported details and photos. 2 photo previews were unavailable. Upload replacement photos if needed. Suitable photos are selected. Click Save Product when ready.',
    kind: 'error',
  });
});

test('what the controls may do follows the read, the previews and the save', () => {
  const cases = [
    { name: 'a fresh dialog', model: () => new ProductImportModel('r'), type: 'product', expect: { all: false, cancel: false, address: false, saveAndUpload: false, saveLabel: 'Save Product', selection: 'Photos are optional. Save now and add them later in your timeline.' } },
    { name: 'a service', model: () => new ProductImportModel('r'), type: 'service', expect: { saveLabel: 'Save Service' } },
    { name: 'previews loading', model: () => Object.assign(readModel().model, { previewsLoading: true }), type: 'product', expect: { address: true, saveAndUpload: true, selection: '2 product photos selected. You can save without photos and add them later in your timeline.' } },
    { name: 'saving', model: () => { const { model } = readModel(); model.startSave(true); return model; }, type: 'product', expect: { all: true, cancel: true } },
    { name: 'saved once', model: () => Object.assign(readModel().model, { savedProduct: { id: 5 }, savedProductPhotos: 1 }), type: 'product', expect: { address: true, saveLabel: 'Save Photos & Continue', selection: '2 product photos selected. A product photo is already saved.' } },
  ];
  for (const row of cases) {
    const controls = row.model().controls(row.type);
    for (const [key, value] of Object.entries(row.expect)) assert.equal(controls[key], value, `${row.name}: ${key}`);
  }
  const { model } = readModel();
  model.cards[1].unavailable = true;
  model.cards[2].uploaded = true;
  assert.deepEqual(model.controls('product').cards, [{ select: false, role: false }, { select: true, role: false }, { select: true, role: true }]);
});

test('a save is refused without a name or with a bad address', () => {
  const model = new ProductImportModel('r');
  const cases = [
    ['', '', { text: 'Enter a product or service name before saving.', focus: 'name' }],
    ['Mug', 'shop.example', { text: 'Enter a valid HTTP or HTTPS URL, or clear the URL to save manually.' }],
    ['Mug', '', null],
    ['Mug', 'https://shop.example/mug', null],
  ];
  for (const [name, url, expected] of cases) assert.deepEqual(model.saveRefusal(name, url), expected, `${name} ${url}`);
});

test('a save sends the selected page photos, keeps the request id and marks what failed', () => {
  const { model } = readModel();
  model.addLocal([{ path: '/home/me/mug.png', data_url: PNG }, { path: '/home/me/mug.png', data_url: PNG }]);
  for (const card of model.cardsToPreview()) model.takePreview(card, { data_url: PNG, image_token: `tok-${card.url.at(-5)}` });
  const { addressCards, localCards } = model.startSave(true);
  assert.deepEqual(localCards.map((card) => card.path), ['/home/me/mug.png'], 'one local card per path');
  const request = model.saveRequest({ name: 'Thermo mug', script_name: '  ', type: 'product', company_name: 'Acme', supporting_notes: '', description: 'Mug', url: '' }, addressCards);
  assert.deepEqual(request, {
    external_product_id: 'E1', original_title: 'T', request_id: 'req-1', product_service_id: null, action: 'save',
    name: 'Thermo mug', script_name: 'Thermo mug', type: 'product', company_name: 'Acme', supporting_notes: '', description: 'Mug', website_url: null,
    images: [{ url: 'https://shop.example/1.jpg', asset_type: 'product_image', image_token: 'tok-1' }, { url: 'https://shop.example/2.jpg', asset_type: 'product_image', image_token: 'tok-2' }],
  });
  const failures = model.takeSaveAnswer({ product_service: { id: 9, images: [] }, saved_image_count: 1, image_failures: [{ url: 'https://shop.example/2.jpg' }] }, addressCards);
  assert.deepEqual(failures, ['A selected photo could not be saved. Try Save again or upload a replacement.']);
  assert.deepEqual(addressCards.map((card) => [card.uploaded, card.note]), [[true, ''], [undefined, 'Could not save this photo. Retry Save or upload a replacement.']]);
  assert.equal(model.savedProductPhotos, 1);
  assert.deepEqual(model.uploadRequest(localCards[0]), { action: 'upload_local', product_service_id: 9, path: '/home/me/mug.png', asset_type: 'product_image' });
  model.localSaved(localCards[0]);
  assert.equal(model.savedProductPhotos, 2);
  model.idle();
  assert.deepEqual(model.saveRequest({ name: 'Thermo mug', script_name: 'Mug', type: 'product', company_name: '', supporting_notes: '', description: '', url: 'https://shop.example/mug' }, []).product_service_id, 9, 'a retry saves the same product');
  assert.deepEqual(model.startSave(true).addressCards.map((card) => card.url), ['https://shop.example/2.jpg'], 'a retry sends only the photo that failed');
  assert.deepEqual(model.startSave(false), { addressCards: [], localCards: [] });
});
