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
  await loadModules(opened.page, ['src/common/escape.js', 'src/blueprints/footage-mode.js']);
  await opened.page.evaluate(() => {
    const opener = document.createElement('button');
    opener.id = 'opener';
    document.body.appendChild(opener);
    opener.focus();
    window.__choices = [];
    window.__open = (previous, title) => window.__kv.chooseFootageMode(window.__kv.escapeHtml, previous,
      (value) => window.__choices.push(value), title);
  });
  return opened;
}

test('the footage dialog preselects the previous mode and answers after Continue', async () => {
  const { page, context } = await openBlank();
  try {
    await page.evaluate(() => window.__open('all_ai', 'Regenerate CapCut Guide'));
    const overlay = page.locator('.production-prep-overlay');
    assert.equal(await overlay.locator('h2').textContent(), 'Regenerate CapCut Guide');
    assert.equal(await overlay.locator('.capcut-mode-question').textContent(), 'Will you record the main footage?');
    assert.deepEqual(await overlay.locator('input[name="capcut-mode"]').evaluateAll((inputs) => inputs.map((i) => [i.value, i.checked])),
      [['record_myself', false], ['all_ai', true]]);
    assert.equal(await page.evaluate(() => document.activeElement.value), 'all_ai');
    await overlay.locator('input[value="record_myself"]').check();
    await overlay.getByRole('button', { name: 'Continue' }).click();
    assert.equal(await overlay.count(), 0);
    assert.deepEqual(await page.evaluate(() => window.__choices), ['record_myself']);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'opener');

    await page.evaluate(() => window.__open());
    assert.equal(await overlay.locator('h2').textContent(), 'Create CapCut Guide');
    assert.equal(await overlay.locator('input[value="record_myself"]').isChecked(), true);
    await overlay.getByRole('button', { name: 'Continue' }).click();
    assert.deepEqual(await page.evaluate(() => window.__choices), ['record_myself', 'record_myself']);
  } finally {
    await context.close();
  }
});

test('the footage dialog closes without an answer by Cancel, ×, Escape or the backdrop', async () => {
  const { page, context } = await openBlank();
  try {
    const overlay = page.locator('.production-prep-overlay');
    const dismissals = [
      () => overlay.getByRole('button', { name: 'Cancel' }).click(),
      () => overlay.getByRole('button', { name: 'Close' }).click(),
      () => page.keyboard.press('Escape'),
      () => overlay.click({ position: { x: 5, y: 5 } }),
    ];
    for (const dismiss of dismissals) {
      await page.evaluate(() => window.__open('<img src=x onerror=alert(1)>', '<b>x</b>'));
      assert.equal(await overlay.locator('h2').textContent(), '<b>x</b>');
      assert.equal(await overlay.locator('b, img').count(), 0);
      await dismiss();
      assert.equal(await overlay.count(), 0);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'opener');
    }
    assert.deepEqual(await page.evaluate(() => window.__choices), []);
  } finally {
    await context.close();
  }
});
