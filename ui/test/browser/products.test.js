import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const HOSTILE = '<img src=x onerror="window.__pwned=1">';

function product(id, extra = {}) {
  return { id, type: 'product', name: `Product ${id}`, company_name: 'Acme', description: 'd', is_default: false, images: [], ...extra };
}

async function openProducts(handlers) {
  const session = await harness.open({ native: new NativeDouble(signedInAccount(handlers)) });
  await session.page.waitForSelector('.app-shell');
  await session.page.click('.sidebar [data-route="products"]');
  return session;
}

const noPwn = async (page) => assert.equal(await page.evaluate(() => window.__pwned), undefined);

test('the products page lists, searches, sets the default and archives after confirmation', async () => {
  let products = [
    product(1, { name: HOSTILE, description: 'x'.repeat(300), images: [{ asset_uuid: 'a1' }] }),
    product(2, { type: 'service', company_name: null, is_default: true }),
  ];
  const { page, native, context } = await openProducts({
    desktop_products: () => ({ products_services: products }),
    product_asset_data_url: PNG,
    desktop_product_mutation: ({ action, payload }) => {
      if (action === 'set_default') products = products.map((item) => ({ ...item, is_default: item.id === payload.id }));
      if (action === 'archive') products = products.filter((item) => item.id !== payload.id);
      return { ok: true };
    },
  });
  try {
    await page.waitForSelector('[data-product-index]');
    const cards = await page.$$eval('.kv-product-card', (items) => items.map((card) => ({
      name: card.querySelector('h3').textContent,
      line: card.querySelector('.muted').textContent,
      description: card.querySelector('.kv-product-card-text p:last-child').textContent.length,
      defaultDisabled: card.querySelector('[data-product-default]').disabled,
      empty: card.querySelector('.kv-product-thumb-empty')?.textContent ?? null,
    })));
    assert.deepEqual(cards, [
      { name: HOSTILE, line: 'Product · Acme', description: 200, defaultDisabled: false, empty: null },
      { name: 'Product 2', line: 'Service · Default', description: 1, defaultDisabled: true, empty: 'Photos can be added later' },
    ]);
    await waitFor(() => page.evaluate(() => document.querySelector('[data-product-thumb]').src.startsWith('data:image/png')), 'thumbnail');

    await page.fill('[data-products-search]', 'SERVICE');
    assert.equal(await page.locator('.kv-product-card').count(), 1);
    await page.fill('[data-products-search]', 'nothing');
    assert.equal(await page.textContent('[data-products-list]'), 'No matching products.');
    await page.fill('[data-products-search]', '');

    await page.click('[data-product-index="0"] [data-product-default]');
    await waitFor(() => page.evaluate(() => document.querySelector('[data-product-index="0"] [data-product-default]').disabled
      && !document.querySelector('[data-product-index="1"] [data-product-default]').disabled), 'default moved');
    assert.deepEqual(native.callsOf('desktop_product_mutation')[0], { action: 'set_default', payload: { id: 1 } });

    await page.click('[data-product-index="1"] [data-product-archive]');
    await page.waitForSelector('.sw-choice-overlay');
    assert.equal(await page.textContent('.sw-choice-overlay h2'), 'Archive Product 2?');
    assert.equal(await page.locator('#page button:disabled').count() > 3, true, 'one action at a time');
    await page.click('.sw-choice-overlay >> text=Cancel');
    assert.equal(native.callsOf('desktop_product_mutation').length, 1);
    await page.click('[data-product-index="1"] [data-product-archive]');
    await page.click('.sw-choice-overlay >> text=Continue');
    await waitFor(() => page.locator('.kv-product-card').count().then((n) => n === 1), 'archived');
    assert.deepEqual(native.callsOf('desktop_product_mutation')[1], { action: 'archive', payload: { id: 2 } });

    native.set({ desktop_product_mutation: () => { throw 'Product not found.'; } });
    await page.click('[data-product-index="0"] [data-product-archive]');
    await page.click('.sw-choice-overlay >> text=Continue');
    await waitFor(() => page.textContent('[data-products-status]').then((t) => t === 'Product not found.'), 'failure on the status line');
    await noPwn(page);
  } finally {
    await context.close();
  }
});

test('a failed first load offers Retry; an empty account says how to start', async () => {
  let fail = true;
  const { page, context } = await openProducts({
    desktop_products: () => { if (fail) throw 'No desktop session is stored. Sign in again.'; return { products_services: [] }; },
  });
  try {
    await page.waitForSelector('[data-products-retry]');
    assert.match(await page.textContent('#page'), /No desktop session is stored\. Sign in again\./);
    fail = false;
    await page.click('[data-products-retry]');
    await page.waitForSelector('[data-products-list] p');
    assert.equal(await page.textContent('[data-products-list]'), 'No products or services yet. Add one manually or import a URL to get started.');
  } finally {
    await context.close();
  }
});

test('the editor refuses credentials, keeps forty photos at most, reloads its grid after every choice and reports a partial upload', async () => {
  const images = Array.from({ length: 37 }, (_, index) => ({ asset_uuid: `a${index}`, original_filename: `p${index}.jpg`, asset_type: 'product_image', image_analysis: { status: 'completed' } }));
  let products = [product(5, { images })];
  let uploads = 0;
  const { page, native, context } = await openProducts({
    desktop_products: () => ({ products_services: products }),
    product_asset_data_url: PNG,
    product_upload_analysis: { payment_source: 'platform_credits', credits_per_image: 2 },
    'plugin:dialog|open': ['/p/1.jpg', '/p/2.jpg', '/p/3.jpg', '/p/4.jpg'],
    prepare_product_upload_image: ({ sourcePath }) => ({ path: sourcePath, data_url: PNG }),
    desktop_product_asset_upload: () => {
      uploads += 1;
      if (uploads === 2) throw 'Use an image of 5 MB or less.';
      products = [{ ...products[0], images: [...products[0].images, { asset_uuid: `n${uploads}`, original_filename: 'n.jpg', asset_type: 'product_image' }] }];
      return { asset: {} };
    },
    desktop_product_mutation: ({ action, payload }) => ({ product_service: { ...products[0], ...payload, action } }),
  });
  try {
    await page.click('[data-product-edit]');
    const dialog = page.locator('.kv-product-import-overlay.desktop-product-editor [role="dialog"]');
    await dialog.waitFor();
    assert.equal(await dialog.locator('h2').textContent(), 'Edit Product / Service');
    await waitFor(() => page.textContent('[data-product-pricing]').then((t) => t === 'Uploads save immediately. Analysis costs 2 credits per new unique image. Saved analyses are reused.'), 'pricing');
    assert.equal(await page.locator('.kv-product-photo').count(), 37);

    // A photo added elsewhere meanwhile shows once the refused choice has reloaded the grid.
    products = [{ ...products[0], images: [...images, { asset_uuid: 'web', original_filename: 'web.jpg', asset_type: 'product_image' }] }];
    const listings = native.callsOf('desktop_products').length;
    await page.click('[data-product-add-photos]');
    await waitFor(() => page.textContent('[data-product-status]').then((t) => t === 'A product can have up to 40 images. Remove an image before adding more.'), 'limit');
    await waitFor(() => page.locator('.kv-product-photo').count().then((n) => n === 38), 'grid reloaded after the refusal');
    assert.equal(native.callsOf('desktop_products').length, listings + 1);
    assert.equal(uploads, 0);

    // 38 photos take two more, not three.
    native.set({ 'plugin:dialog|open': ['/p/1.jpg', '/p/2.jpg', '/p/3.jpg'] });
    await page.click('[data-product-add-photos]');
    await waitFor(() => native.callsOf('desktop_products').length === listings + 2, 'grid reloaded after the second refusal');
    assert.equal(await page.textContent('[data-product-status]'), 'A product can have up to 40 images. Remove an image before adding more.');
    assert.equal(uploads, 0);
    native.set({ 'plugin:dialog|open': ['/p/1.jpg', '/p/2.jpg'] });
    await page.click('[data-product-add-photos]');
    await waitFor(() => page.textContent('[data-product-status]').then((t) => t === '1 photo saved. Use an image of 5 MB or less.'), 'partial upload');
    await waitFor(() => page.locator('.kv-product-photo').count().then((n) => n === 39), 'grid reloaded after the uploads');

    await page.fill('#kv-product-website_url', 'https://ana:secret@shop.example/');
    await page.click('[data-product-submit]');
    await waitFor(() => page.textContent('[data-product-status]').then((t) => t === 'Enter an HTTP or HTTPS website URL without credentials.'), 'credentials refused');
    assert.equal(native.callsOf('desktop_product_mutation').length, 0);

    await page.selectOption('select[name="type"]', 'service');
    assert.equal(await page.textContent('[data-product-submit]'), 'Save Service');
    assert.equal(await page.locator('[data-product-field="service_area"].hidden').count(), 0);
    await page.fill('#kv-product-website_url', 'https://shop.example/');
    await page.click('[data-product-submit]');
    await waitFor(() => page.locator('.desktop-product-editor').count().then((n) => n === 0), 'closed after save');
    const [update] = native.callsOf('desktop_product_mutation');
    assert.equal(update.action, 'update');
    assert.equal(update.payload.id, 5);
    assert.equal(update.payload.type, 'service');
    assert.equal(update.payload.website_url, 'https://shop.example/');
  } finally {
    await context.close();
  }
});

test('the import dialog reads a page, previews four at a time, and saves once under one request id', async () => {
  let inFlight = 0;
  let peak = 0;
  let started = 0;
  // Previews are held until four are in flight (or all six have started), then a
  // moment longer so a fifth would show, so a loaded machine cannot finish one
  // before the page has asked for the fourth.
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  const failing = new Set(['https://shop.example/3.jpg', 'https://shop.example/5.jpg']);
  let saves = 0;
  const { page, native, context } = await openProducts({
    desktop_products: { products_services: [] },
    product_url_import: async ({ payload }) => {
      if (payload.action === 'preview') {
        return { draft: {
          name: HOSTILE, company_name: 'Acme', description: 'Mug', type: 'product', external_product_id: 'E1', original_title: 'T',
          notice: null, import_status: 'complete',
          image_candidates: [1, 2, 3, 4, 5, 6].map((n) => ({ url: `https://shop.example/${n}.jpg`, role: n === 6 ? 'logo' : 'product_image', selected: n <= 3 })),
        } };
      }
      if (payload.action === 'image') {
        inFlight += 1;
        started += 1;
        peak = Math.max(peak, inFlight);
        if (inFlight === 4 || started === 6) setTimeout(release, 200);
        await gate;
        inFlight -= 1;
        if (failing.has(payload.url)) throw 'The address is not public.';
        return { data_url: PNG, image_token: `tok-${payload.url.at(-5)}` };
      }
      saves += 1;
      if (saves === 1) return { product_service: { id: 9, images: [] }, saved_image_count: 1, image_failures: [{ url: 'https://shop.example/2.jpg' }] };
      return { product_service: { id: 9, images: [{ asset_type: 'product_image' }] }, saved_image_count: 1, image_failures: [] };
    },
  });
  try {
    await page.click('[data-products-import]');
    await page.waitForSelector('.kv-product-import-overlay [role="dialog"]');
    await page.fill('[data-import-url]', 'shop.example/mug');
    await page.click('[data-import-read]');
    assert.match(await page.textContent('[data-import-status]'), /^Enter the specific product page URL/);
    await page.fill('[data-import-url]', 'HTTPS://shop.example/mug');
    await page.press('[data-import-url]', 'Enter');
    await waitFor(() => page.textContent('[data-import-status]').then((t) => t.startsWith('Review the imported details')), 'previews done');
    assert.equal(peak, 4);
    assert.equal(await page.textContent('[data-import-status]'), 'Review the imported details and photos. 2 photo previews were unavailable. Upload replacement photos if needed. Suitable photos are selected. Click Save Product when ready.');
    assert.match(await page.getAttribute('[data-import-status]', 'class'), /error/);
    assert.equal(await page.inputValue('[data-import-field="name"]'), HOSTILE);
    assert.equal(await page.textContent('[data-import-selection]'), '2 product photos selected. You can save without photos and add them later in your timeline.');
    assert.equal(await page.locator('[data-import-card="2"] [data-card-select]').isDisabled(), true, 'an unavailable photo cannot be chosen');
    assert.equal(await page.locator('.kv-import-card img[src^="https"]').count(), 0, 'addresses are never image sources');

    await page.click('[data-import-save]');
    await waitFor(() => page.isVisible('[data-import-continue]'), 'partial save');
    assert.equal(await page.textContent('[data-import-status]'), 'Product details were saved, but some selected photos could not be saved. Retry Save, upload replacements, or continue without the missing photos. Your product will not be duplicated. A selected photo could not be saved. Try Save again or upload a replacement.');
    // The answer counts one saved photo but lists none on the product: the saved card counts.
    assert.equal(await page.textContent('[data-import-selection]'), '2 product photos selected. A product photo is already saved.');
    assert.equal(await page.textContent('[data-import-save]'), 'Save Photos & Continue');
    assert.equal(await page.locator('[data-import-url]').isDisabled(), true);
    await page.click('[data-import-save]');
    await waitFor(() => page.locator('.kv-product-import-overlay').count().then((n) => n === 0), 'closed');
    const saved = native.callsOf('product_url_import').filter((args) => args.payload.action === 'save').map((args) => args.payload);
    assert.equal(saved.length, 2);
    assert.deepEqual(Object.keys(saved[0]), ['external_product_id', 'original_title', 'request_id', 'product_service_id', 'action', 'name', 'script_name', 'type', 'company_name', 'supporting_notes', 'description', 'website_url', 'images']);
    assert.match(saved[0].request_id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.equal(saved[1].request_id, saved[0].request_id);
    assert.equal(saved[0].product_service_id, null);
    assert.equal(saved[1].product_service_id, 9);
    assert.deepEqual(saved[0].images, [
      { url: 'https://shop.example/1.jpg', asset_type: 'product_image', image_token: 'tok-1' },
      { url: 'https://shop.example/2.jpg', asset_type: 'product_image', image_token: 'tok-2' },
    ]);
    assert.deepEqual(saved[1].images.map((image) => image.url), ['https://shop.example/2.jpg']);
    await noPwn(page);
  } finally {
    await context.close();
  }
});

test('the import dialog keeps the focus inside and closes on Escape; a cancelled photo choice adds nothing', async () => {
  const { page, native, context } = await openProducts({ desktop_products: { products_services: [] }, 'plugin:dialog|open': null });
  try {
    await page.click('[data-products-import]');
    await page.waitForSelector('.kv-product-import-overlay [role="dialog"]');
    assert.equal(await page.textContent('[data-import-selection]'), 'Photos are optional. Save now and add them later in your timeline.');
    for (let index = 0; index < 25; index += 1) {
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => Boolean(document.activeElement.closest('.kv-product-import-overlay'))), true);
    }
    await page.click('[data-import-upload]');
    await waitFor(() => page.evaluate(() => !document.querySelector('[data-import-upload]').disabled), 'upload done');
    assert.equal(await page.locator('[data-import-card]').count(), 0);
    assert.doesNotMatch(await page.textContent('[data-import-status]'), /Photo selected/);
    assert.equal(await page.locator('[data-import-status]').isHidden(), true, 'no empty status bar');
    await page.click('[data-import-save-bare]');
    assert.equal(await page.textContent('[data-import-status]'), 'Enter a product or service name before saving.');
    await page.keyboard.press('Escape');
    await waitFor(() => page.locator('.kv-product-import-overlay').count().then((n) => n === 0), 'closed');
    assert.equal(native.callsOf('product_url_import').length, 0);
    assert.equal(await page.evaluate(() => document.activeElement.matches('[data-products-import]')), true);
  } finally {
    await context.close();
  }
});
