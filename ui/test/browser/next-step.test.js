// The next-step card and the product image approval dialog in a loaded page.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, waitFor } from './harness.js';
import { loadModules } from './modules.js';

const RED_PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

async function openBlank() {
  const opened = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }) });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, ['src/scene/next-step.js', 'src/references/product-approval.js']);
  await opened.page.evaluate((pixel) => {
    window.__pixel = pixel;
    const opener = document.createElement('button');
    opener.id = 'opener';
    opener.textContent = 'Open';
    document.body.appendChild(opener);
    opener.focus();
    // Hooks the test settles by hand: each call leaves its resolve and reject here.
    window.__pending = [];
    window.__deferred = (name, candidate) => new Promise((resolve, reject) => {
      window.__pending.push({ name, candidate, resolve, reject });
    });
  }, RED_PIXEL);
  return opened;
}

const focused = (page) => page.evaluate(() => document.activeElement.textContent.trim());
const area = (page) => page.locator('[data-candidate]');
const errorLine = (page) => page.textContent('[data-error]');

test('the card shows the step, its script and collapsed direction, and its two buttons', async () => {
  const { page, context } = await openBlank();
  try {
    await page.evaluate(() => {
      document.getElementById('app').innerHTML = window.__kv.renderNextStepCard({
        kind: 'review', title: 'Review <your> recording', body: 'Play it.', script: 'Say <this>', direction: 'Walk in.', label: 'Preview recording', secondary: 'Use this take',
      }) + window.__kv.renderNextStepCard({ kind: 'waiting', title: 'Wait', body: 'Busy.', label: 'Processing…', disabled: true });
    });
    const cards = page.locator('.gp-task');
    assert.equal(await cards.count(), 2);
    const first = cards.nth(0);
    assert.equal(await first.locator('.gp-eyebrow').textContent(), 'YOUR NEXT STEP');
    assert.equal(await first.locator('h2').textContent(), 'Review <your> recording');
    assert.match(await first.locator('.gp-script').textContent(), /Say this\s*Say <this>/);
    assert.equal(await first.locator('details').evaluate((d) => d.open), false);
    assert.equal(await first.locator('summary').textContent(), 'Filming direction');
    assert.equal(await first.locator('.gp-actions [data-guided-action]').textContent(), 'Preview recording');
    assert.equal(await first.locator('.gp-actions [data-guided-accept]').textContent(), 'Use this take');
    const second = cards.nth(1);
    assert.equal(await second.locator('[data-guided-action]').isDisabled(), true);
    assert.equal(await second.locator('[data-guided-accept], .gp-script, details').count(), 0);
  } finally {
    await context.close();
  }
});

test('one candidate: shown with its source, another cannot be asked for, approving answers true', async () => {
  const { page, context } = await openBlank();
  try {
    await page.evaluate(() => {
      window.__answer = window.__kv.askProductImageApproval({
        candidates: [{ id: 'c1', source: 'Product <page>' }],
        loadImage: (candidate) => window.__deferred('load', candidate),
        approve: (candidate) => window.__deferred('approve', candidate),
        upload: () => window.__deferred('upload'),
      });
    });
    const dialog = page.locator('.sr-overlay .gp-product[role="dialog"]');
    await dialog.waitFor();
    assert.equal(await page.textContent(`#${await dialog.getAttribute('aria-labelledby')}`), 'Use this product image?');
    assert.equal(await focused(page), 'Later');
    assert.equal(await area(page).textContent(), 'Loading the suggested image…');
    assert.equal(await page.isDisabled('[data-use]'), true);
    assert.equal(await page.isDisabled('[data-next]'), true);
    await page.evaluate(() => window.__pending.shift().resolve(window.__pixel));
    await page.waitForSelector('[data-candidate] img[alt="Proposed product image"]');
    assert.equal(await page.getAttribute('[data-candidate] img', 'src'), await page.evaluate(() => window.__pixel));
    assert.equal(await page.textContent('.gp-candidate-source'), 'Product <page> · 1 of 1');
    assert.equal(await page.isDisabled('[data-use]'), false);
    await page.click('[data-use]');
    assert.equal(await page.isDisabled('[data-use]'), true, 'one approval at a time');
    assert.deepEqual(await page.evaluate(() => window.__pending.map((p) => [p.name, p.candidate.id])), [['approve', 'c1']]);
    await page.evaluate(() => window.__pending.shift().resolve());
    assert.equal(await page.evaluate(() => window.__answer), true);
    assert.equal(await page.locator('.sr-overlay').count(), 0);
    assert.equal(await focused(page), 'Open');
  } finally {
    await context.close();
  }
});

test('no candidates: only upload and Later act; an uploaded list is shown and cycled', async () => {
  const { page, context } = await openBlank();
  try {
    await page.evaluate(() => {
      window.__loads = 0;
      window.__answer = window.__kv.askProductImageApproval({
        title: 'Scene 3 product',
        candidates: [],
        loadImage: (candidate) => { window.__loads += 1; return candidate.fail ? Promise.reject(new Error('Image missing on disk.')) : window.__pixel; },
        approve: () => window.__deferred('approve'),
        upload: () => window.__deferred('upload'),
      });
    });
    await page.locator('.gp-product').waitFor();
    assert.equal(await area(page).textContent(),
      'No suitable saved image was found. Upload a clear product photo or screenshot, and we will use it for the relevant scenes.');
    assert.equal(await page.isDisabled('[data-use]'), true);
    assert.equal(await page.isDisabled('[data-next]'), true);
    assert.equal(await page.evaluate(() => window.__loads), 0);
    // An upload that fails leaves its message; one that answers nothing changes nothing.
    await page.click('[data-upload]');
    await page.evaluate(() => window.__pending.shift().reject('Choose a PNG or JPEG image.'));
    await waitFor(async () => (await errorLine(page)) === 'Choose a PNG or JPEG image.', 'upload failure shown');
    await page.click('[data-upload]');
    await page.evaluate(() => window.__pending.shift().resolve(null));
    await page.click('[data-upload]');
    await page.evaluate(() => window.__pending.shift().resolve([{ id: 'u1' }, { id: 'u2', fail: true }]));
    await page.waitForSelector('[data-candidate] img');
    assert.equal(await page.textContent('.gp-candidate-source'), 'Saved product image · 1 of 2');
    assert.equal(await errorLine(page), '');
    await page.click('[data-next]');
    await waitFor(async () => (await errorLine(page)) === 'Image missing on disk.', 'load failure shown');
    assert.equal(await area(page).textContent(), 'This image could not be loaded. Try another image or upload your own.');
    assert.equal(await page.isDisabled('[data-use]'), true);
    await page.click('[data-next]');
    await waitFor(async () => (await page.textContent('[data-candidate]')).includes('1 of 2'), 'wrapped to the first');
    await page.click('[data-close]');
    assert.equal(await page.evaluate(() => window.__answer), false);
  } finally {
    await context.close();
  }
});

test('Escape is refused while approving; a failed approval keeps the candidate; Tab wraps among enabled buttons', async () => {
  const { page, context } = await openBlank();
  try {
    await page.evaluate(() => {
      window.__answer = window.__kv.askProductImageApproval({
        candidates: [{ id: 'a' }, { id: 'b' }],
        loadImage: () => window.__pixel,
        approve: (candidate) => window.__deferred('approve', candidate),
        upload: () => window.__deferred('upload'),
      });
      window.__answer.then((value) => { window.__settled = value; });
    });
    await page.waitForSelector('[data-candidate] img');
    // Later → Use this image → Show another → Upload my own → Later, and back the other way.
    const order = [];
    for (let i = 0; i < 4; i += 1) {
      await page.keyboard.press('Tab');
      order.push(await focused(page));
    }
    assert.deepEqual(order, ['Use this image', 'Show another', 'Upload my own', 'Later']);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'Upload my own');

    await page.click('[data-use]');
    await page.keyboard.press('Escape');
    await page.click('[data-close]');
    assert.equal(await page.locator('.gp-product').count(), 1, 'busy: the dialog stays');
    // While busy the disabled button drops out of the Tab cycle.
    await page.focus('[data-upload]');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'Later');
    await page.evaluate(() => window.__pending.shift().reject(new Error('Approval could not be saved.')));
    await waitFor(async () => (await errorLine(page)) === 'Approval could not be saved.', 'approval failure shown');
    assert.equal(await page.isDisabled('[data-use]'), false);
    assert.equal(await page.textContent('.gp-candidate-source'), 'Saved product image · 1 of 2');
    assert.equal(await page.evaluate(() => window.__settled), undefined);
    await page.keyboard.press('Escape');
    await waitFor(() => page.evaluate(() => window.__settled === false), 'closed by Escape');
    assert.equal(await page.locator('.sr-overlay').count(), 0);
  } finally {
    await context.close();
  }
});

test('a candidate that finishes loading after the dialog closed is dropped', async () => {
  const { page, context } = await openBlank();
  try {
    await page.evaluate(() => {
      window.__answer = window.__kv.askProductImageApproval({
        candidates: [{ id: 'slow' }],
        loadImage: (candidate) => window.__deferred('load', candidate),
        approve: () => Promise.resolve(),
        upload: () => null,
      });
    });
    await page.locator('.gp-product').waitFor();
    const dialog = await page.$('.gp-product');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => window.__answer), false);
    // The load's continuation runs in the microtasks that follow its resolution.
    await page.evaluate(async () => {
      window.__pending.shift().resolve(window.__pixel);
      for (let i = 0; i < 5; i += 1) await Promise.resolve();
    });
    assert.equal(await dialog.evaluate((node) => node.querySelectorAll('img').length), 0);
    assert.equal(await page.locator('.sr-overlay').count(), 0);
  } finally {
    await context.close();
  }
});
