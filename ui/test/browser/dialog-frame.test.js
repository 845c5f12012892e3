// The one dialog frame in a real page, through the options its dialogs differ by: where keys
// are heard, the topmost rule, Escape and the backdrop (also set after opening), the busy
// state, the focus given back (or not), an end by removal, and a dialog nothing may get past.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble } from './harness.js';
import { loadModules } from './modules.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

async function openBlank() {
  const opened = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }) });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, ['src/common/dialog-frame.js']);
  await opened.page.evaluate(() => {
    const style = document.createElement('style');
    style.textContent = '.test-overlay{position:fixed;inset:0;z-index:10}.test-overlay section{margin:200px;background:#fff}';
    document.head.appendChild(style);
    const opener = document.createElement('button');
    opener.id = 'opener';
    opener.textContent = 'Open';
    document.body.prepend(opener);
    window.__events = [];
    window.__open = (extra = {}) => {
      document.getElementById('opener').focus();
      window.__frame = window.__kv.openDialogFrame({
        overlayClass: 'test-overlay',
        markup: `<section role="dialog" aria-modal="true" aria-label="Test"><button id="one">One</button><button id="two">Two</button></section>`,
        onEscape: () => window.__events.push('escape'),
        onBackdrop: () => window.__events.push('backdrop'),
        initialFocus: '#one',
        onClose: () => window.__events.push('closed'),
        ...extra,
      });
    };
  });
  return opened;
}

const focused = (page) => page.evaluate(() => document.activeElement.id);
const events = (page) => page.evaluate(() => window.__events.splice(0));

test('Escape and the backdrop reach the dialog unless it is busy; the dialog decides what they mean', async () => {
  const { page, context, pageErrors } = await openBlank();
  try {
    await page.evaluate(() => window.__open());
    assert.equal(await focused(page), 'one');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'one', 'Tab wraps inside');
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5);
    await page.getByRole('button', { name: 'Two' }).click();
    assert.deepEqual(await events(page), ['escape', 'backdrop'], 'a click inside is no backdrop click');

    await page.evaluate(() => window.__frame.setBusy(true, [document.getElementById('two')]));
    assert.equal(await page.locator('#two').isDisabled(), true);
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5);
    assert.deepEqual(await events(page), [], 'refused while busy');
    await page.evaluate(() => window.__frame.setBusy(false, [document.getElementById('two')]));
    await page.evaluate(() => { window.__frame.onBackdrop = () => window.__events.push('later'); });
    await page.mouse.click(5, 5);
    assert.deepEqual(await events(page), ['later'], 'an answer set after opening');

    await page.evaluate(() => { window.__frame.close(); window.__frame.close(); });
    assert.deepEqual(await events(page), ['closed'], 'closes once');
    assert.equal(await page.locator('.test-overlay').count(), 0);
    assert.equal(await focused(page), 'opener');
    await page.keyboard.press('Escape');
    assert.deepEqual(await events(page), [], 'a closed frame hears nothing');
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('the options a dialog keeps: keys only inside, only on top, none; no focus back; an end by removal', async () => {
  const { page, context } = await openBlank();
  try {
    // Keys heard on the backdrop only answer while the focus is inside.
    await page.evaluate(() => window.__open({ keys: 'overlay' }));
    await page.evaluate(() => document.getElementById('opener').focus());
    await page.keyboard.press('Escape');
    assert.deepEqual(await events(page), []);
    await page.locator('#one').focus();
    await page.keyboard.press('Escape');
    assert.deepEqual(await events(page), ['escape']);
    await page.evaluate(() => window.__frame.close());
    await events(page);

    // Two stacked frames that answer only on top: Escape reaches the upper one alone.
    await page.evaluate(() => {
      window.__open({ topmost: '.test-overlay', onEscape: () => window.__events.push('lower') });
      window.__lower = window.__frame;
      window.__open({ topmost: '.test-overlay', onEscape: () => window.__events.push('upper') });
    });
    await page.keyboard.press('Escape');
    assert.deepEqual(await events(page), ['upper']);
    await page.evaluate(() => { window.__frame.close(); window.__lower.close(); });
    await events(page);

    // No keyboard handling and no focus given back.
    await page.evaluate(() => window.__open({ keys: 'none', returnFocus: false }));
    await page.keyboard.press('Escape');
    assert.deepEqual(await events(page), []);
    await page.evaluate(() => window.__frame.close());
    assert.notEqual(await focused(page), 'opener');
    await events(page);

    // Removed from the page by other code: the frame still ends and gives the focus back.
    await page.evaluate(() => window.__open({ watchRemoval: true }));
    await page.evaluate(() => document.querySelector('.test-overlay').remove());
    await page.waitForFunction(() => document.activeElement.id === 'opener');
    assert.deepEqual(await events(page), ['closed']);
    assert.equal(await page.evaluate(() => window.__frame.isClosed()), true);
  } finally {
    await context.close();
  }
});

test('a dialog nothing may get past keeps Tab and Escape from the page', async () => {
  const { page, context } = await openBlank();
  try {
    await page.evaluate(() => {
      document.addEventListener('keydown', (event) => window.__events.push(`page:${event.key}`));
      window.__open({ stopKeys: true, onEscape: () => {} });
    });
    await page.keyboard.press('Escape');
    await page.keyboard.press('Tab');
    assert.deepEqual(await events(page), []);
    assert.equal(await focused(page), 'two');
  } finally {
    await context.close();
  }
});

// The finished-media picker sits on the image dialog's frame; it used to add a keyboard trap of
// its own as well, so one Tab moved the focus two controls on.
test('Tab in the finished-media picker moves one control at a time', async () => {
  const opened = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }) });
  const { page, context } = opened;
  try {
    await page.waitForSelector('#login-email');
    await loadModules(page, ['src/references/finished-media-picker.js', 'src/common/media-modal.js']);
    await page.evaluate(() => {
      window.__kv.chooseFinishedMedia({
        candidates: [0, 1, 2].map((i) => ({ label: 'Uploaded video', name: `clip-${i}.mp4`, duration: 2, asset: { asset_uuid: `a${i}`, has_video: true } })),
        overlay: (title, body) => window.__kv.openMediaModal(title, body),
        invoke: () => new Promise(() => {}),
        importExisting: async () => null,
      }).then((answer) => { window.__answer = answer; });
    });
    const at = () => page.evaluate(() => document.activeElement.dataset.mediaOption ?? document.activeElement.className);
    assert.equal(await at(), '0');
    const seen = [];
    for (let i = 0; i < 3; i += 1) {
      await page.keyboard.press('Tab');
      seen.push(await at());
    }
    assert.deepEqual(seen, ['1', '2', 'prep-close']);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.__answer === null);
  } finally {
    await context.close();
  }
});
