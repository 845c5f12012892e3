// The workspace dialog frame in a real page: focus, the Tab wrap, the ways of closing, the
// saving flag and the error line.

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
  await loadModules(opened.page, ['src/workspace/workspace-dialog.js']);
  return opened;
}

// Opens a dialog from a focused opener button; the cleanup counts its runs.
async function openDialog(page) {
  await page.evaluate(() => {
    const opener = document.createElement('button');
    opener.id = 'opener';
    opener.textContent = 'Open';
    document.body.prepend(opener);
    opener.focus();
    window.__cleanups = 0;
    const dialog = window.__kv.openWorkspaceDialog('Audio <for> scene');
    dialog.body.innerHTML = `<button id="one">One</button><button id="off" disabled>Off</button>
      <div class="hidden"><button id="unseen">Unseen</button></div>
      <select id="pick"><option>a</option></select><audio id="player" controls></audio><audio id="bare"></audio>`;
    dialog.setCleanup(() => { window.__cleanups += 1; });
    window.__dialog = dialog;
  });
}

const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.getAttribute('aria-label'));

test('the dialog is labelled by its title, focuses its close button and wraps Tab over the usable controls', async () => {
  const { page, context, pageErrors } = await openBlank();
  try {
    await openDialog(page);
    const dialog = page.getByRole('dialog', { name: 'Audio <for> scene' });
    assert.equal(await dialog.count(), 1);
    assert.equal(await focused(page), 'Close');
    const forward = [];
    for (let i = 0; i < 4; i += 1) {
      await page.keyboard.press('Tab');
      forward.push(await focused(page));
    }
    assert.deepEqual(forward, ['one', 'pick', 'player', 'Close']);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'player');

    await page.evaluate(() => window.__dialog.error(new Error('Recording is too large. Record a shorter take.')));
    assert.equal(await page.getByRole('alert').textContent(), 'Recording is too large. Record a shorter take.');
    await page.evaluate(() => window.__dialog.error('Plain text.'));
    assert.equal(await page.getByRole('alert').textContent(), 'Plain text.');
    await page.evaluate(() => window.__dialog.error());
    assert.equal(await page.locator('[data-aw-error]').isHidden(), true);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('closing is refused while saving, then any way of closing runs the cleanup once and gives the focus back', async () => {
  const { page, context } = await openBlank();
  try {
    const ways = {
      escape: () => page.keyboard.press('Escape'),
      button: () => page.getByRole('button', { name: 'Close' }).click(),
      backdrop: () => page.mouse.click(5, 5),
    };
    for (const [way, act] of Object.entries(ways)) {
      await openDialog(page);
      await page.evaluate(() => { window.__dialog.box.dataset.saving = 'true'; });
      await act();
      assert.equal(await page.locator('.sw-choice-overlay').count(), 1, `${way} while saving`);
      await page.evaluate(() => { delete window.__dialog.box.dataset.saving; });
      await page.getByRole('button', { name: 'One' }).click();
      assert.equal(await page.locator('.sw-choice-overlay').count(), 1, `${way}: a click inside keeps it open`);
      await act();
      assert.equal(await page.locator('.sw-choice-overlay').count(), 0, way);
      assert.equal(await page.evaluate(() => window.__cleanups), 1, way);
      assert.equal(await focused(page), 'opener', way);
      await page.evaluate(() => { window.__dialog.close(); document.getElementById('opener').remove(); });
      assert.equal(await page.evaluate(() => window.__cleanups), 1, `${way}: a second close runs nothing`);
    }
    // The code's own close is not held back by the flag.
    await openDialog(page);
    await page.evaluate(() => { window.__dialog.box.dataset.saving = 'true'; window.__dialog.close(); });
    assert.equal(await page.locator('.sw-choice-overlay').count(), 0);
  } finally {
    await context.close();
  }
});
