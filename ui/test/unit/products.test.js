import test from 'node:test';
import assert from 'node:assert/strict';
import { productPayload, photoLimitError } from '../../src/products/product-editor.js';
import { draftCards, previewStatus, runWorkers, savedProductPhotoCount } from '../../src/products/product-import-model.js';
import { matchingProducts } from '../../src/products/products-view.js';
import { productImportRequest } from '../../src/products/product-request.js';
import { installFakeBridge, reject } from './fake-bridge.js';

const values = (extra = {}) => ({ type: 'product', description: '  Nice  ', is_default: true, name: ' Mug ', website_url: '', ...extra });

test('the editor maps its values to the payload and refuses bad names and addresses', () => {
  const { payload } = productPayload({ id: '12', source_platform: 'shop', seller_name: 'S' }, values({ website_url: ' https://shop.example/mug ', service_area: ' x ' }));
  assert.deepEqual(payload, {
    source_platform: 'shop', external_product_id: null, original_title: null, seller_name: 'S',
    type: 'product', description: 'Nice', is_default: true,
    name: 'Mug', script_name: '', company_name: '', website_url: 'https://shop.example/mug', pronunciation: '',
    service_area: 'x', intended_customer: '', problems_solved: '', supporting_notes: '', id: 12,
  });
  assert.equal(Object.hasOwn(productPayload(null, values()).payload, 'id'), false);
  const refusals = [
    [values({ name: '   ' }), 'Enter a product or service name.'],
    [values({ website_url: 'ftp://shop.example' }), 'Enter an HTTP or HTTPS website URL without credentials.'],
    [values({ website_url: 'https://ana@shop.example' }), 'Enter an HTTP or HTTPS website URL without credentials.'],
    [values({ website_url: 'https://:pw@shop.example' }), 'Enter an HTTP or HTTPS website URL without credentials.'],
    [values({ website_url: 'javascript:alert(1)' }), 'Enter an HTTP or HTTPS website URL without credentials.'],
  ];
  for (const [input, expected] of refusals) assert.equal(productPayload(null, input).error, expected, JSON.stringify(input));
  assert.match(productPayload(null, values({ website_url: 'not a url' })).error, /Invalid URL/);
});

test('a product takes photos up to forty', () => {
  assert.equal(photoLimitError(38, 2), null);
  assert.equal(photoLimitError(38, 3), 'A product can have up to 40 images. Remove an image before adding more.');
  assert.equal(photoLimitError(0, 40), null);
});

test('the list search matches name, company and type in any case', () => {
  const products = [
    { name: 'Blue Mug', company_name: 'Acme', type: 'product' },
    { name: 'Plumbing', company_name: null, type: 'service' },
  ];
  const cases = [['mug', ['Blue Mug']], ['ACME', ['Blue Mug']], ['service', ['Plumbing']], ['', ['Blue Mug', 'Plumbing']], ['zzz', []]];
  for (const [search, expected] of cases) assert.deepEqual(matchingProducts(products, search).map((p) => p.name), expected, search);
});

test('a page read gives local photos first, then candidates or plain addresses', () => {
  const local = [{ path: '/a.png', local: true, selected: true, role: 'product_image' }];
  assert.deepEqual(draftCards({ image_candidates: [{ url: 'https://x/1.jpg', role: 'logo', selected: true }, { url: '' }], images: ['https://x/2.jpg'] }, local), [
    local[0], { url: 'https://x/1.jpg', role: 'logo', selected: true },
  ]);
  assert.deepEqual(draftCards({ images: ['https://x/2.jpg'] }, []), [{ url: 'https://x/2.jpg', role: 'product_image', selected: false }]);
  assert.deepEqual(draftCards({}, []), []);
});

test('the preview summary counts unavailable previews with the right number', () => {
  const cases = [
    [{ notice: null, unavailable: 0, anySelectedAvailable: true }, 'Review the imported details and photos. Suitable photos are selected. Click Save Product when ready.'],
    [{ notice: 'Partial.', unavailable: 1, anySelectedAvailable: false }, 'Partial. 1 photo preview was unavailable. Upload replacement photos if needed. You can save without photos and add them later in your timeline.'],
    [{ notice: '', unavailable: 2, anySelectedAvailable: true }, 'Review the imported details and photos. 2 photo previews were unavailable. Upload replacement photos if needed. Suitable photos are selected. Click Save Product when ready.'],
  ];
  for (const [input, expected] of cases) assert.equal(previewStatus(input), expected);
});

test('a save counts the product photos it listed, else the address cards it saved that are not logos', () => {
  const [hero, pack, logo] = [
    { url: 'https://shop.example/1.jpg', role: 'product_image' },
    { url: 'https://shop.example/2.jpg', role: 'packaging' },
    { url: 'https://shop.example/3.jpg', role: 'logo' },
  ];
  const failed = new Set([pack.url]);
  const listed = [{ asset_type: 'product_image' }, { asset_type: 'logo' }, { asset_type: 'in_use', logo_only: true }, { asset_type: 'packaging' }];
  const cases = [
    ['the listed images', { saved_image_count: 1 }, { images: listed }, [hero, pack, logo], 2],
    ['none listed though three saved', { saved_image_count: 3 }, { images: [] }, [hero, pack, logo], 1],
    ['none listed and no count', {}, {}, [hero], 0],
    ['none listed and none saved', { saved_image_count: 0 }, { images: [] }, [hero], 0],
    ['only a logo saved', { saved_image_count: 1 }, { images: [] }, [logo], 0],
  ];
  for (const [name, answer, product, saved, expected] of cases) {
    assert.equal(savedProductPhotoCount(answer, product, saved, failed), expected, name);
  }
});

test('previews run four at a time in order and stop when asked', async () => {
  let running = 0;
  let peak = 0;
  const started = [];
  await runWorkers([1, 2, 3, 4, 5, 6, 7, 8, 9], 4, async (item) => {
    started.push(item);
    running += 1;
    peak = Math.max(peak, running);
    await new Promise((resolve) => setImmediate(resolve));
    running -= 1;
  });
  assert.equal(peak, 4);
  assert.deepEqual(started, [1, 2, 3, 4, 5, 6, 7, 8, 9]);
  const taken = [];
  let stop = false;
  await runWorkers([1, 2, 3, 4, 5, 6], 2, async (item) => { taken.push(item); if (item === 2) stop = true; }, () => stop);
  assert.deepEqual(taken, [1, 2]);
});

test('product requests go to their commands; an outdated native side is named', async () => {
  const bridge = installFakeBridge({
    'plugin:dialog|open': ['/p/a.svg', '/p/b.jpg'],
    prepare_product_upload_image: ({ sourcePath }) => ({ path: `${sourcePath}.png`, data_url: 'data:image/png;base64,AA' }),
    desktop_product_asset_upload: { asset: { asset_uuid: 'u1' } },
    product_url_import: reject('Command product_url_import not found'),
  });
  const picked = await productImportRequest({ action: 'pick_local' });
  assert.deepEqual(picked.images.map((image) => image.path), ['/p/a.svg.png', '/p/b.jpg.png']);
  assert.deepEqual(bridge.calls[0].args.options.filters[0].extensions, ['jpg', 'jpeg', 'png', 'webp', 'svg', 'avif']);
  await productImportRequest({ action: 'upload_local', product_service_id: '7', asset_type: 'logo', path: '/p/a.png' });
  assert.deepEqual(bridge.calls.at(-1), { cmd: 'desktop_product_asset_upload', args: { productServiceId: 7, assetType: 'logo', sourcePath: '/p/a.png' } });
  await assert.rejects(productImportRequest({ action: 'preview', url: 'https://x' }),
    (error) => error === 'This desktop version needs an update before it can read product URLs. Install the rebuilt desktop app.');
  assert.deepEqual(bridge.calls.at(-1).args, { payload: { action: 'preview', url: 'https://x' } });
  bridge.handlers.product_url_import = reject('Page too large');
  await assert.rejects(productImportRequest({ action: 'image', url: 'https://x/1.jpg' }), (error) => error === 'Page too large');
  bridge.handlers['plugin:dialog|open'] = null;
  assert.deepEqual(await productImportRequest({ action: 'pick_local' }), { images: [] });
  bridge.handlers['plugin:dialog|open'] = ['/p/bad.gif'];
  bridge.handlers.prepare_product_upload_image = reject('Use a JPG, PNG, or WebP image.');
  await assert.rejects(productImportRequest({ action: 'pick_local' }), (error) => error === 'Use a JPG, PNG, or WebP image.');
});
