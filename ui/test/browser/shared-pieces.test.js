// Pieces the Tessary screen builds for other screens: the collapsible cards on any page, stored
// images filled from the native side, and the reference image viewer with its download.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { build } from 'esbuild';
import { startHarness, NativeDouble, uiRoot, waitFor } from './harness.js';

const RED_PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

let harness;
before(async () => {
  harness = await startHarness();
  const result = await build({
    entryPoints: [join(uiRoot, 'test/browser/entries/shared-pieces.js')], bundle: true, write: false, format: 'esm',
  });
  writeFileSync(join(harness.outdir, 'shared-pieces.js'), result.outputFiles[0].contents);
});
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

async function openPieces(handlers = {}) {
  const native = new NativeDouble({ restore_session: { authenticated: false }, ...handlers });
  const session = await harness.open({ native });
  await session.page.waitForSelector('#login-email');
  await session.page.addScriptTag({ url: '/shared-pieces.js', type: 'module' });
  await session.page.waitForFunction(() => window.kvPieces);
  return session;
}

const CARDS = `<div id="view">
  <button type="button" data-jump="b">jump</button>
  <section class="tessary-card" id="tessary-a"><div class="section-heading-row"><h3 class="section-title"> Alpha </h3><button type="button" class="copy">Copy</button></div><p>A body</p></section>
  <section class="tessary-card"><h3 class="section-title">No id</h3><p>B body</p></section>
  <section class="tessary-card" id="tessary-b"><h3 class="section-title">Beta</h3><p>C body</p></section>
  <section class="tessary-card"><p>No title: not a card</p></section>
</div>`;

test('cards collapse by their headings, remember their state and ignore a second call', async () => {
  const { page, context } = await openPieces();
  try {
    const render = () => page.evaluate((markup) => {
      document.getElementById('app').innerHTML = markup;
      window.kvPieces.makeCardsCollapsible(document.getElementById('view'), 'tessary:v9');
    }, CARDS);
    const state = () => page.$$eval('[data-collapsible]', (cards) => cards.map((card) => !card.classList.contains('is-collapsed')));
    await render();
    assert.deepEqual(await state(), [false, false, false]);
    const shape = await page.$eval('#tessary-a', (card) => ({
      children: [...card.children].map((child) => child.classList[0]),
      heading: [...card.querySelector('.kv-collapse-heading').children].map((child) => child.className),
      content: card.querySelector('.kv-collapse-content').id.startsWith('kv-card-content-'),
      hidden: card.querySelector('.kv-collapse-content').classList.contains('hidden'),
    }));
    assert.deepEqual(shape, {
      children: ['kv-collapse-heading', 'kv-collapse-content'],
      heading: ['section-heading-row', 'kv-collapse-toggle'],
      content: true,
      hidden: true,
    });
    await page.click('#tessary-a .copy');
    assert.deepEqual(await state(), [false, false, false], 'a button inside the heading does not toggle');
    await page.click('#tessary-a .section-title');
    await page.click('text=No id');
    await page.click('[data-jump="b"]');
    assert.deepEqual(await state(), [true, true, true]);
    await page.click('#tessary-b .kv-collapse-toggle');
    assert.equal(await page.$eval('#tessary-a .kv-collapse-toggle', (button) => button.getAttribute('aria-label')), 'Collapse Alpha');

    await page.evaluate(() => window.kvPieces.makeCardsCollapsible(document.getElementById('view'), 'tessary:v9'));
    assert.equal(await page.$$eval('.kv-collapse-all', (bars) => bars.length), 1);
    assert.equal(await page.$$eval('.kv-collapse-heading', (list) => list.length), 3, 'a second call changes nothing');

    await render();
    assert.deepEqual(await state(), [true, true, false], 'the same layout restores each card, the one without an id by position');
    await page.evaluate(() => window.kvPieces.makeCardsCollapsible(null, 'x'));
  } finally {
    await context.close();
  }
});

test('stored images are filled one after another; a failure is logged and the rest go on', async () => {
  const { page, native, context, consoleLines } = await openPieces({
    local_image_data_url: ({ path }) => {
      if (path === '/s/bad.jpg') throw 'Invalid local image path.';
      if (path === '/s/obj.jpg') return { data_url: RED_PIXEL };
      if (path === '/s/web.jpg') return 'https://elsewhere.example/p.png';
      return RED_PIXEL;
    },
  });
  try {
    await page.evaluate(() => {
      document.getElementById('app').innerHTML = ['/s/a.jpg', '/s/bad.jpg', '/s/obj.jpg', '/s/web.jpg', '/s/a.jpg']
        .map((path) => `<img data-local-image="${path}" alt="">`).join('');
      return window.kvPieces.loadLocalImages();
    });
    assert.deepEqual(native.callsOf('local_image_data_url').map((args) => args.path), ['/s/a.jpg', '/s/bad.jpg', '/s/obj.jpg', '/s/web.jpg', '/s/a.jpg']);
    const sources = await page.$$eval('img[data-local-image]', (list) => list.map((img) => img.getAttribute('src')));
    assert.deepEqual(sources, [RED_PIXEL, null, RED_PIXEL, null, RED_PIXEL]);
    assert.ok(consoleLines.some((line) => line.startsWith('Reference image load failed')));
  } finally {
    await context.close();
  }
});

test('the viewer shows one image, closes by its button, Escape or the surround, and downloads', async () => {
  let chosen = '/home/ana/Scene_3.jpeg';
  const { page, native, context } = await openPieces({
    local_image_data_url: ({ path }) => {
      if (path === '/s/missing.jpg') throw 'Invalid local image path.';
      return RED_PIXEL;
    },
    'plugin:dialog|save': () => chosen,
    download_reference_image: ({ targetPath }) => ({ ok: true, path: targetPath }),
  });
  const alerts = [];
  page.on('dialog', async (dialog) => { alerts.push(dialog.message()); await dialog.accept(); });
  try {
    const view = (path, title) => page.evaluate(([p, t]) => window.kvPieces.openReferenceImageViewer(p, t), [path, title]);
    await view('/s/one.jpg', 'Scene 3 <b>Reference</b>');
    await view('/s/two.jpg', 'Scene 3 <b>Reference</b>');
    assert.equal(await page.$$eval('.reference-modal', (list) => list.length), 1, 'at most one viewer');
    const look = await page.$eval('.reference-modal', (overlay) => ({
      title: overlay.querySelector('.reference-modal-head strong').innerHTML,
      alt: overlay.querySelector('img').alt,
      src: overlay.querySelector('img').src.startsWith('data:image/png'),
      z: getComputedStyle(overlay).zIndex,
      position: getComputedStyle(overlay).position,
      focused: document.activeElement.hasAttribute('data-modal-close'),
    }));
    assert.deepEqual(look, { title: 'Scene 3 &lt;b&gt;Reference&lt;/b&gt;', alt: 'Scene 3 <b>Reference</b>', src: true, z: '2147483000', position: 'fixed', focused: true });

    await page.click('.reference-modal-card img');
    assert.equal(await page.$$eval('.reference-modal', (list) => list.length), 1, 'a click inside the card keeps it open');
    await page.click('[data-modal-download]');
    await waitFor(() => alerts.length === 1, 'the saved alert');
    assert.deepEqual(native.callsOf('plugin:dialog|save')[0].options.defaultPath, 'Scene_3__b_Reference__b_.jpg');
    assert.deepEqual(native.callsOf('download_reference_image'), [{ sourcePath: '/s/two.jpg', targetPath: '/home/ana/Scene_3.jpeg.jpg' }]);
    assert.deepEqual(alerts, ['Image saved to /home/ana/Scene_3.jpeg.jpg']);
    assert.equal(await page.$$eval('.reference-modal', (list) => list.length), 1, 'the viewer stays open after a download');

    await page.mouse.click(5, 5);
    assert.equal(await page.$$eval('.reference-modal', (list) => list.length), 0, 'a click on the surround closes');
    await view('/s/one.jpg', 'x');
    await page.keyboard.press('Tab');
    assert.ok(await page.evaluate(() => document.activeElement.hasAttribute('data-modal-download')));
    await page.keyboard.press('Tab');
    assert.ok(await page.evaluate(() => document.activeElement.hasAttribute('data-modal-close')));
    await page.keyboard.press('Escape');
    assert.equal(await page.$$eval('.reference-modal', (list) => list.length), 0);
    await view('/s/one.jpg', 'x');
    await page.click('[data-modal-close]');
    assert.equal(await page.$$eval('.reference-modal', (list) => list.length), 0);

    await view('/s/missing.jpg', 'x');
    assert.equal(alerts.at(-1), 'Could not open image: Invalid local image path.');
    assert.equal(await page.$$eval('.reference-modal', (list) => list.length), 0);
  } finally {
    await context.close();
  }
});
