import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

function policy({ current = '0.3.0', minimum = '0.2.0', force = false, recommended = true, url } = {}) {
  return {
    ok: true,
    policy: { current_version: current, minimum_supported_version: minimum, force_update: force, recommended_update: recommended },
    current_release: { version: current, download_url: url || `https://kelvaro.ai/download/Kelvaro-${current}.exe` },
    installed_version: '0.2.3',
    platform: 'windows',
  };
}

// The page runs on a controlled clock so the 30-second spacing and the 1-second render
// timer can be stepped through.
async function openWith(overrides) {
  const native = new NativeDouble(signedInAccount(overrides));
  const session = await harness.open({
    native,
    beforeLoad: async (page) => {
      await page.clock.install();
    },
  });
  await session.page.waitForSelector('.app-shell');
  return session;
}

const focusWindow = (page) => page.evaluate(() => window.dispatchEvent(new Event('focus')));

test('a recommended update shows a corner notice that opens the download and can be put off', async () => {
  let openFails = true;
  const { page, native } = await openWith({
    desktop_update_policy: policy(),
    open_external_url: () => { if (openFails) throw 'Could not open'; return null; },
  });
  await page.waitForSelector('.kv-update-notice .kv-update-panel[role="status"]');
  const panel = await page.evaluate(() => {
    const section = document.querySelector('.kv-update-panel');
    return {
      heading: section.querySelector('h2').textContent,
      text: section.querySelector('p').textContent,
      buttons: [...section.querySelectorAll('button')].map((b) => [b.textContent, b.className]),
      last: document.body.lastElementChild.className,
    };
  });
  assert.equal(panel.heading, 'A Kelvaro update is available');
  assert.equal(panel.text, 'Version 0.3.0 is ready. Download and run the installer, then reopen Kelvaro.');
  assert.deepEqual(panel.buttons, [['Download update', 'btn btn-primary'], ['Later', 'btn']]);
  assert.equal(panel.last, 'kv-update-notice');

  await page.click('text=Download update');
  await page.waitForSelector('.kv-update-panel [role="alert"]:has-text("Could not open the download. Please try again.")');
  openFails = false;
  await page.click('text=Download update');
  await page.waitForSelector('.kv-update-panel [role="alert"]:has-text("After installing, reopen Kelvaro.")');
  assert.deepEqual(native.callsOf('open_external_url'), [
    { url: 'https://kelvaro.ai/download/Kelvaro-0.3.0.exe' }, { url: 'https://kelvaro.ai/download/Kelvaro-0.3.0.exe' },
  ]);

  await page.click('text=Later');
  assert.equal(await page.locator('.kv-update-notice').count(), 0);
  // Within 30 seconds the service is not asked again; the put-off version stays hidden.
  const asked = native.callsOf('desktop_update_policy').length;
  await focusWindow(page);
  await page.clock.runFor(2000);
  assert.equal(native.callsOf('desktop_update_policy').length, asked);
  assert.equal(await page.locator('.kv-update-notice').count(), 0);

  native.set({ desktop_update_policy: policy({ current: '0.3.1' }) });
  await page.clock.runFor(30000);
  await focusWindow(page);
  await waitFor(() => native.callsOf('desktop_update_policy').length === asked + 1, 'the next check');
  await page.waitForSelector('.kv-update-notice:has-text("Version 0.3.1 is ready.")');
});

test('a required update blocks the window, keeps the focus and goes away on sign-out', async () => {
  const { page } = await openWith({ desktop_update_policy: policy({ minimum: '0.3.0', force: true, recommended: false }), logout: {} });
  await page.waitForSelector('.kv-update-backdrop');
  const dialog = await page.evaluate(() => {
    const section = document.querySelector('.kv-update-backdrop .kv-update-panel');
    return {
      role: section.getAttribute('role'), modal: section.getAttribute('aria-modal'), label: section.getAttribute('aria-label'),
      heading: section.querySelector('h2').textContent,
      buttons: [...section.querySelectorAll('button')].map((b) => b.textContent),
      focused: document.activeElement.textContent,
    };
  });
  assert.deepEqual(dialog, {
    role: 'dialog', modal: 'true', label: 'Update required', heading: 'Update Kelvaro to continue',
    buttons: ['Download update'], focused: 'Download update',
  });
  for (const key of ['Tab', 'Shift+Tab', 'Tab', 'Escape']) {
    await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Download update', key);
  }
  await page.clock.runFor(3000);
  assert.equal(await page.locator('.kv-update-backdrop').count(), 1, 'Escape does not dismiss it');
  const covering = await page.evaluate(() => {
    const target = document.elementFromPoint(200, 400);
    return Boolean(target && target.closest('.kv-update-backdrop'));
  });
  assert.equal(covering, true, 'the sidebar is covered');

  await page.evaluate(() => document.querySelector('#logout').click());
  await page.waitForSelector('#login-email');
  await page.clock.runFor(1000);
  assert.equal(await page.locator('.kv-update-backdrop').count(), 0);
});

test('a notice waits while another dialog is open and then covers every overlay', async () => {
  let release;
  const answered = new Promise((resolve) => { release = resolve; });
  const { page } = await openWith({
    desktop_update_policy: async () => { await answered; return policy({ minimum: '0.3.0', force: true }); },
  });
  await page.evaluate(() => {
    document.body.insertAdjacentHTML('beforeend', '<div class="production-prep-overlay"><div role="dialog" id="busy" class="production-prep-modal">Preparing…</div></div>');
  });
  release();
  await page.clock.runFor(2000);
  assert.equal(await page.locator('.kv-update-backdrop').count(), 0, 'waits for the open dialog');
  await page.evaluate(() => document.querySelector('#busy').removeAttribute('role'));
  await page.clock.runFor(1000);
  await page.waitForSelector('.kv-update-backdrop');
  const top = await page.evaluate(() => document.elementFromPoint(640, 100).closest('.kv-update-backdrop') !== null);
  assert.equal(top, true, 'the update dialog lies above the preparation overlay');
});

test('a failing or unsafe policy shows nothing and is retried after 30 seconds', async () => {
  const { page, native, consoleLines } = await openWith({ desktop_update_policy: () => { throw 'Service unavailable'; } });
  await waitFor(() => consoleLines.some((line) => line.startsWith('Update check unavailable; will retry later')), 'the log line');
  native.set({ desktop_update_policy: policy({ url: 'http://kelvaro.ai/Kelvaro.exe' }) });
  await focusWindow(page);
  assert.equal(native.callsOf('desktop_update_policy').length, 1);
  await page.clock.runFor(30000);
  await focusWindow(page);
  await waitFor(() => native.callsOf('desktop_update_policy').length === 2, 'the retry');
  await page.clock.runFor(1000);
  assert.equal(await page.locator('.kv-update-notice, .kv-update-backdrop').count(), 0);
});
