// The Products & Services page in the real window against the loopback double: a product added
// by hand (the address with credentials refused first), its photos added through the open dialog
// and the native upload (more than 40 refused), and a product imported with a local photo whose
// first upload fails, saved again without a second product. Reading a product page needs a public
// web address, which a test without network cannot offer: only the refusal of the double's runs.
// The double keeps no products, so each list the service would now answer is scripted just
// before the page asks for it.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, openWindow, shotsDir, signIn, startDouble } from './harness.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const work = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-products-'));
const SAMPLE = { id: 1, name: 'Sample product', company_name: 'Sample company', website_url: 'https://shop.example/item', is_default: true, images: [] };
const photos = (count) => Array.from({ length: count }, (_, index) => ({
  asset_uuid: `asset-${index + 1}`, original_filename: `photo-${index + 1}.png`, asset_type: 'product_image', image_analysis: { status: 'completed' },
}));
const serum = (images) => ({ id: 2, type: 'product', name: 'Window serum', company_name: 'Glow Lab', website_url: 'https://shop.example/serum',
  description: 'A serum added in the window.', is_default: false, images });
const IMPORTED = { id: 3, type: 'product', name: 'Imported cream', company_name: '', website_url: null, is_default: false, images: photos(1) };

function png(name, colour) {
  const path = join(work, name);
  execFileSync(join(BIN, 'ffmpeg'), ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${colour}:s=64x64`, '-frames:v', '1', path]);
  return path;
}

const listed = (products) => double.script('GET', '/desktop/products.php', 200, { ok: true, products_services: products });

test('products are added, given photos up to the limit, and imported with a partial save retried', async () => {
  const shots = shotsDir('kelvaro-products-window');
  const images = ['red', 'green', 'blue'].map((colour) => png(`${colour}.png`, colour));
  const answer = join(work, 'dialog.json');
  const choose = (paths) => writeFileSync(answer, JSON.stringify(paths));
  const window = await openWindow({ double, dialogAnswer: answer });
  const { session } = window;
  const clear = async (selector) => session.command('POST', `/element/${Object.values(await session.find(selector))[0]}/clear`, {});
  const cards = () => session.execute("return [...document.querySelectorAll('.kv-product-card')].map((card) => [card.querySelector('h3').textContent, card.querySelector('p.muted').textContent]);");
  const posted = async (path) => (await double.requests()).filter((r) => r.method === 'POST' && r.path === `/api${path}`).map((r) => JSON.parse(r.body));
  try {
    await signIn(session);
    await session.click('.sidebar [data-route="products"]');
    await session.waitForRendered('.kv-product-card');
    assert.deepEqual(await cards(), [['Sample product', 'Product · Sample company · Default']]);

    // Added by hand: an address carrying a user name and password is refused before any request.
    await session.click('[data-products-add]');
    await session.waitForRendered('.desktop-product-editor #kv-product-name');
    await session.sendKeys('#kv-product-name', 'Window serum');
    await session.sendKeys('#kv-product-company_name', 'Glow Lab');
    await session.sendKeys('#kv-product-website_url', 'https://buyer:secret@shop.example/serum');
    await session.sendKeys('.desktop-product-editor textarea[name="description"]', 'A serum added in the window.');
    await session.click('[data-product-submit]');
    await session.waitForRendered('[data-product-status].error');
    assert.equal(await session.text('[data-product-status]'), 'Enter an HTTP or HTTPS website URL without credentials.');
    await session.screenshot(join(shots, '1-credentials.png'));
    assert.deepEqual(await posted('/products/create.php'), []);
    await clear('#kv-product-website_url');
    await session.sendKeys('#kv-product-website_url', 'https://shop.example/serum');
    await listed([SAMPLE, serum([])]);
    await session.click('[data-product-submit]');
    await session.waitFor("!document.querySelector('.desktop-product-editor') && document.querySelectorAll('.kv-product-card').length === 2", { what: 'the new product listed' });
    assert.deepEqual(await cards(), [['Sample product', 'Product · Sample company · Default'], ['Window serum', 'Product · Glow Lab']]);
    const [created] = await posted('/products/create.php');
    assert.deepEqual(created, {
      source_platform: null, external_product_id: null, original_title: null, seller_name: null, type: 'product', description: 'A serum added in the window.',
      is_default: false, name: 'Window serum', script_name: '', company_name: 'Glow Lab', website_url: 'https://shop.example/serum', pronunciation: '',
      service_area: '', intended_customer: '', problems_solved: '', supporting_notes: '',
    });

    // Its photos: with 38 saved, three more are refused before any upload, two are uploaded.
    await listed([SAMPLE, serum(photos(38))]);
    await session.click('[data-product-index="1"] [data-product-edit]');
    await session.waitFor("document.querySelectorAll('.desktop-product-editor [data-photo-index]').length === 38 && !document.querySelector('[data-product-add-photos]').disabled",
      { what: 'the 38 saved photos' });
    choose(images);
    await session.click('[data-product-add-photos]');
    await session.waitForRendered('[data-product-status].error');
    assert.equal(await session.text('[data-product-status]'), 'A product can have up to 40 images. Remove an image before adding more.');
    assert.deepEqual(await posted('/desktop/product-asset-upload.php'), []);
    await session.screenshot(join(shots, '2-photo-limit.png'));
    choose(images.slice(0, 2));
    await listed([SAMPLE, serum(photos(40))]);
    await session.click('[data-product-add-photos]');
    await session.waitForRendered('[data-product-status].success');
    assert.equal(await session.text('[data-product-status]'), '2 photos saved. Image analysis runs separately.');
    await session.waitFor("document.querySelectorAll('.desktop-product-editor [data-photo-index]').length === 40", { what: 'the grid reloaded' });
    const uploads = await posted('/desktop/product-asset-upload.php');
    assert.deepEqual(uploads.map((body) => [body.product_service_id, body.asset_type, body.filename, body.b64]),
      images.slice(0, 2).map((path, index) => [2, 'product_image', ['red.png', 'green.png'][index], readFileSync(path).toString('base64')]));
    await listed([SAMPLE, serum(photos(40))]);
    await listed([SAMPLE, serum(photos(40))]);
    await session.click('[data-product-cancel]');
    await session.waitFor("!document.querySelector('.desktop-product-editor') && document.querySelector('[data-product-index=\"1\"] img[data-product-thumb]')?.src.startsWith('data:image/png;base64,')",
      { what: 'the product listed with its first photo' });

    // Imported: the local photo's upload fails once, so the product is saved and the photo kept
    // for another Save, which sends the same request and product and closes the dialog.
    await session.click('[data-products-import]');
    await session.waitForRendered('[data-import-field="name"]');
    // The page is read by this computer from public addresses only; the double's own is refused.
    await session.sendKeys('[data-import-url]', `${double.baseUrl}/item`);
    await session.click('[data-import-read]');
    await session.waitForRendered('[data-import-status].error');
    assert.equal(await session.text('[data-import-status]'), 'Use a public HTTP or HTTPS URL on port 80 or 443, without credentials.');
    await clear('[data-import-url]');
    await session.sendKeys('[data-import-field="name"]', 'Imported cream');
    choose([images[2]]);
    await session.click('[data-import-upload]');
    await session.waitFor("document.querySelectorAll('[data-import-card]').length === 1 && !document.querySelector('[data-import-save]').disabled", { what: 'the photo card' });
    await double.script('POST', '/desktop/product-asset-upload.php', 500, { ok: false, message: 'Storage is busy.' });
    await session.click('[data-import-save]');
    await session.waitForRendered('[data-import-continue]');
    assert.equal(await session.text('[data-import-status]'), 'Product details were saved, but some selected photos could not be saved. Retry Save, '
      + 'upload replacements, or continue without the missing photos. Your product will not be duplicated. Storage is busy.');
    assert.equal(await session.text('[data-import-save]'), 'Save Photos & Continue');
    await session.screenshot(join(shots, '3-partial-save.png'));
    await listed([SAMPLE, serum(photos(40)), IMPORTED]);
    await session.click('[data-import-save]');
    await session.waitFor("!document.querySelector('.kv-product-import-overlay') && document.querySelectorAll('.kv-product-card').length === 3", { what: 'the imported product listed' });
    assert.deepEqual((await cards())[2], ['Imported cream', 'Product']);
    await session.screenshot(join(shots, '4-products.png'));

    const saves = (await posted('/products/import-url.php')).filter((body) => body.action === 'save');
    assert.equal(saves.length, 2);
    assert.equal(saves[0].request_id, saves[1].request_id);
    assert.deepEqual(saves.map((body) => [body.product_service_id, body.name, body.script_name, body.website_url, body.images]),
      [[null, 'Imported cream', 'Imported cream', null, []], [3, 'Imported cream', 'Imported cream', null, []]]);
    const photoUploads = (await posted('/desktop/product-asset-upload.php')).slice(2);
    assert.deepEqual(photoUploads.map((body) => [body.product_service_id, body.asset_type, body.filename]), [[3, 'product_image', 'blue.png'], [3, 'product_image', 'blue.png']]);
    assert.deepEqual(await posted('/products/create.php'), [created]);
  } finally {
    await window.close();
  }
});
