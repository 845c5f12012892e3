import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

function signedOut(extra = {}) {
  return new NativeDouble({ ...signedInAccount(), restore_session: { authenticated: false }, ...extra });
}

const visible = (page, selector) => page.isVisible(selector);
const statusOf = (page) => page.evaluate(() => {
  const element = document.querySelector('#login-status');
  return { className: element.className, text: element.textContent, html: element.innerHTML };
});

test('without a stored sign-in the sign-in page shows, in sign-in mode, without the shell', async () => {
  const { page, native } = await harness.open({ native: signedOut() });
  await page.waitForSelector('.login-card.desktop-auth-card');
  assert.deepEqual(native.commands(), ['restore_session']);
  assert.equal(await page.locator('.sidebar').count(), 0);
  assert.equal(await page.textContent('.login-logo'), 'Kelvaro');
  assert.equal(await page.getAttribute('.login-logo img.brand-logo', 'alt'), 'Kelvaro');
  assert.equal(await page.getAttribute('#auth-signin-tab', 'class'), 'auth-tab active');
  assert.equal((await page.textContent('.eyebrow')).trim(), 'Desktop sign in');
  assert.equal((await page.textContent('#send-code')).trim(), 'Send login code');
  assert.equal(await visible(page, '#login-step-code'), false);
  assert.equal(await visible(page, '#login-status'), false);
  assert.equal((await page.textContent('.auth-foot')).trim(), 'New to Kelvaro? Create a free account');
  const field = await page.evaluate(() => {
    const code = document.querySelector('#login-code');
    const email = document.querySelector('#login-email');
    return [email.type, email.autocomplete, code.inputMode, code.maxLength, code.autocomplete, code.placeholder];
  });
  assert.deepEqual(field, ['email', 'email', 'numeric', 6, 'one-time-code', '000000']);
});

test('a failing session restore is logged and shows the sign-in page', async () => {
  const { page, consoleLines } = await harness.open({ native: signedOut({ restore_session: () => { throw 'boom'; } }) });
  await page.waitForSelector('#login-email');
  assert.ok(consoleLines.includes('boom'));
});

test('switching modes keeps the typed e-mail and returns to the e-mail step', async () => {
  const { page } = await harness.open({ native: signedOut() });
  await page.fill('#login-email', 'ana@example.com');
  await page.click('#auth-create-tab');
  assert.equal(await page.inputValue('#login-email'), 'ana@example.com');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'login-email');
  assert.equal((await page.textContent('.auth-heading')).trim(), 'Create your Kelvaro account');
  assert.equal((await page.textContent('.auth-callout')).trim(), 'Free starter AI creditsNo credit card required.');
  assert.equal((await page.textContent('#send-code')).trim(), 'Create free account');
  assert.equal((await page.textContent('.auth-foot')).trim(), 'Already have an account? Sign in');
  await page.click('#auth-foot-signin');
  assert.equal(await page.inputValue('#login-email'), 'ana@example.com');
  assert.equal(await page.locator('.auth-callout').count(), 0);
});

test('send code: empty e-mail, a refusal and success show their status lines', async () => {
  let refuse = true;
  const { page, native } = await harness.open({
    native: signedOut({
      send_login_code: () => { if (refuse) throw 'Enter a valid email address.'; return { ok: true }; },
    }),
  });
  await page.click('#send-code');
  assert.deepEqual(await statusOf(page), { className: 'status error', text: 'Enter your email.', html: 'Enter your email.' });
  assert.deepEqual(native.callsOf('send_login_code'), []);
  await page.fill('#login-email', '  bad@ ');
  await page.click('#send-code');
  await page.waitForFunction(() => document.querySelector('#login-status').textContent === 'Enter a valid email address.');
  assert.deepEqual(native.callsOf('send_login_code'), [{ email: 'bad@' }]);
  assert.equal(await visible(page, '#login-step-email'), true);

  refuse = false;
  await page.fill('#login-email', ' ana@example.com ');
  await page.click('#send-code');
  await page.waitForSelector('#login-step-code:not(.hidden)');
  assert.equal(await visible(page, '#login-step-email'), false);
  assert.equal(await page.textContent('#auth-code-copy'), 'We sent a 6-digit code to ana@example.com.');
  assert.deepEqual(await statusOf(page), { className: 'status success', text: 'Code sent. Check your email.', html: 'Code sent. Check your email.' });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'login-code');

  await page.click('#back-email');
  assert.equal(await visible(page, '#login-step-email'), true);
  assert.equal(await visible(page, '#login-step-code'), false);
  assert.equal(await visible(page, '#login-status'), false);
});

test('a malformed code is refused without asking the service; a refused code stays on the code step', async () => {
  const { page, native } = await harness.open({
    native: signedOut({ send_login_code: {}, verify_login_code: () => { throw 'Invalid or expired code.'; } }),
  });
  await page.fill('#login-email', 'ana@example.com');
  await page.click('#send-code');
  await page.waitForSelector('#login-step-code:not(.hidden)');
  for (const code of ['12345', '1234567', '12a456', '']) {
    // Set directly: the field's maxlength would cut a seven-character paste to six.
    await page.evaluate((value) => { document.querySelector('#login-code').value = value; }, code);
    await page.click('#verify-code');
    assert.equal((await statusOf(page)).text, 'Enter the 6-digit code from your email.', `code ${code}`);
  }
  assert.deepEqual(native.callsOf('verify_login_code'), []);
  await page.evaluate(() => { document.querySelector('#login-code').value = ' 123456 '; });
  await page.click('#verify-code');
  await page.waitForFunction(() => document.querySelector('#login-status').textContent === 'Invalid or expired code.');
  assert.deepEqual(native.callsOf('verify_login_code'), [{ email: 'ana@example.com', code: '123456' }]);
  assert.equal(await visible(page, '#login-step-code'), true);
});

test('creating an account verifies the code, runs the start-up in order and shows the shell', async () => {
  const { page, native, consoleLines } = await harness.open({
    native: signedOut({ send_login_code: {}, verify_login_code: { token_type: 'desktop', email: 'new@example.com' } }),
  });
  await page.click('#auth-create-tab');
  await page.fill('#login-email', 'new@example.com');
  await page.click('#send-code');
  await page.waitForSelector('#login-step-code:not(.hidden)');
  assert.equal((await statusOf(page)).text, 'Verify the code to create your account.');
  assert.equal((await page.textContent('#verify-code')).trim(), 'Verify & create account');
  await page.fill('#login-code', '654321');
  await page.click('#verify-code');
  await page.waitForSelector('.app-shell');
  const order = native.commands().filter((cmd) => cmd !== 'desktop_update_policy');
  assert.deepEqual(order, [
    'restore_session', 'send_login_code', 'verify_login_code', 'desktop_bootstrap', 'list_local_videos',
    'desktop_web_tessarys', 'desktop_video_inbox', 'list_local_blueprints', 'desktop_cloud_blueprints',
    'list_local_blueprints', 'desktop_products', 'desktop_bootstrap',
  ]);
  await waitFor(() => consoleLines.includes('Kelvaro account verified/created and desktop session established.'), 'the account log line');
  assert.equal((await page.textContent('.account-email')).trim(), 'ana@example.com');
});

test('a start-up failure after the code check is shown on the code step', async () => {
  const { page } = await harness.open({
    native: signedOut({
      send_login_code: {},
      verify_login_code: { email: 'ana@example.com' },
      desktop_bootstrap: () => { throw 'Account information is missing from desktop bootstrap.'; },
    }),
  });
  await page.fill('#login-email', 'ana@example.com');
  await page.click('#send-code');
  await page.fill('#login-code', '123456');
  await page.click('#verify-code');
  await page.waitForFunction(() => document.querySelector('#login-status').className === 'status error');
  assert.equal((await statusOf(page)).text, 'Account information is missing from desktop bootstrap.');
  assert.equal(await page.locator('.app-shell').count(), 0);
});

test('a credit error shows only its message with a Buy Credits link that opens the billing page', async () => {
  const { page, native } = await harness.open({
    native: signedOut({
      send_login_code: () => { throw 'Request failed: Error:  KV_INSUFFICIENT_CREDITS:: Insufficient AI credits. <b>x</b> '; },
      open_authenticated_console: null,
    }),
  });
  await page.fill('#login-email', 'ana@example.com');
  await page.click('#send-code');
  await page.waitForSelector('#login-status .inline-commerce-link');
  const status = await statusOf(page);
  assert.equal(status.className, 'status error');
  assert.equal(status.html, 'Insufficient AI credits. &lt;b&gt;x&lt;/b&gt; <button type="button" class="inline-commerce-link" data-commerce-link="credits">Buy Credits</button>');
  await page.click('#login-status .inline-commerce-link');
  await waitFor(() => native.callsOf('open_authenticated_console').length === 1, 'the console call');
  assert.deepEqual(native.callsOf('open_authenticated_console'), [{ path: '/console/?view=billing&focus=credits' }]);
});

test('an unknown command is shown with the shell\'s own text', async () => {
  const native = signedOut();
  delete native.handlers.send_login_code;
  const { page } = await harness.open({ native });
  await page.fill('#login-email', 'ana@example.com');
  await page.click('#send-code');
  await page.waitForFunction(() => document.querySelector('#login-status').textContent !== '');
  assert.equal((await statusOf(page)).text, 'Command send_login_code not found');
});
