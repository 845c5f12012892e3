// The page in the real window against the loopback double, as a person meets it: the sign-in
// card, an e-mail typed and "Send login code" clicked, the code typed and submitted, the shell
// with its sidebar; a restart that goes straight to the shell; "Log out" back to the card; and a
// start after that which stays signed out. Every start is a separate process of the program's own
// start-up sharing one private Secret Service. Screenshots of the window are left in
// $KELVARO_SMOKE_SHOTS (default: kelvaro-page-smoke in the temp folder).

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { header, openWindow, shotsDir, startDouble } from './harness.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const seen = (requests) => requests.map((r) => `${r.method} ${r.path}${r.query ? `?${r.query}` : ''}`);
// The update check runs beside the start-up without being awaited, and the window's focus
// refreshes the balance: both are checked on their own, the rest must come in exact order.
// The home screen's product list is asked for beside the balance refresh, so it is checked on
// its own too.
const PRODUCTS = 'GET /api/desktop/products.php';
const inOrder = (lines) => lines.filter((line) => !line.startsWith('GET /api/desktop/app-version.php') && line !== PRODUCTS);
const START_UP = ['GET /api/desktop/bootstrap.php', 'GET /api/desktop/web-tessarys/', 'GET /api/video-inbox/desktop.php',
  'GET /api/desktop/blueprints/'];

// What the shell shows: the sidebar's route buttons, the active one, the account and balance.
const SHELL_STATE = `(() => {
  const sidebar = document.querySelector('.app-shell aside.sidebar');
  return {
    signInCard: !!document.querySelector('.login-card'),
    routes: sidebar ? [...sidebar.querySelectorAll('[data-route]')].map((b) => b.dataset.route) : null,
    active: [...document.querySelectorAll('[data-route].active')].map((b) => b.dataset.route),
    email: document.querySelector('.account-email')?.textContent.trim() ?? null,
    balance: document.querySelector('[data-credit-balance]')?.textContent ?? null,
    heading: document.querySelector('#page h1')?.textContent.trim() ?? null,
  };
})()`;
const CARD_STATE = `(() => ({
  shell: !!document.querySelector('.app-shell'),
  email: !!document.querySelector('#login-email'),
  active: document.querySelector('#auth-signin-tab')?.classList.contains('active') ?? false,
  heading: document.querySelector('.login-card h1, .login-card h2')?.textContent.trim() ?? null,
}))()`;
const SIGNED_OUT_CARD = { shell: false, email: true, active: true, heading: 'Welcome back' };

const state = (session, expression) => session.execute(`return ${expression};`);
const focused = (session, id) => session.waitFor(`document.activeElement && document.activeElement.id === ${JSON.stringify(id)}`);
const holds = (session, id, text) => session.waitFor(`document.getElementById(${JSON.stringify(id)}).value === ${JSON.stringify(text)}`);

function expectShell(shell) {
  assert.deepEqual(shell, {
    signInCard: false,
    routes: ['home', 'library', 'blueprints', 'production_guides', 'products', 'help', 'settings'],
    active: ['home'],
    email: 'Me@Example.com',
    balance: '100.00',
    heading: 'Reverse Engineer a Video',
  });
}

// Runs one start of the program through `steps` and closes its window, whatever happened.
async function start(steps) {
  const window = await openWindow({ double });
  try {
    return await steps(window.session);
  } finally {
    await window.close();
  }
}

test('signs in, restarts signed in and logs out', async () => {
  const shots = shotsDir('kelvaro-page-smoke');
  const email = 'Me@Example.com';

  // First start: nothing stored, so the sign-in card; then a person signs in.
  await start(async (session) => {
    await session.waitForRendered('#login-email');
    assert.deepEqual(await state(session, CARD_STATE), SIGNED_OUT_CARD);
    await session.screenshot(join(shots, '1-sign-in.png'));
    await session.click('#login-email');
    await focused(session, 'login-email');
    await session.sendKeys('#login-email', email);
    await holds(session, 'login-email', email);
    await session.click('#send-code');
    await session.waitForRendered('#login-code');
    await session.click('#login-code');
    await focused(session, 'login-code');
    await session.sendKeys('#login-code', '123456');
    await holds(session, 'login-code', '123456');
    assert.deepEqual(await session.execute(
      "return [document.getElementById('auth-code-copy').textContent, document.getElementById('login-status').textContent.trim()];"),
    ['We sent a 6-digit code to Me@Example.com.', 'Code sent. Check your email.']);
    await session.screenshot(join(shots, '2-code.png'));
    await session.click('#verify-code');
    await session.waitForRendered('.app-shell aside.sidebar');
    expectShell(await state(session, SHELL_STATE));
    await session.screenshot(join(shots, '3-shell.png'));
  });

  let requests = await double.requests();
  let lines = seen(requests);
  let expected = ['POST /api/auth/send-code.php', 'POST /api/auth/verify-code.php', ...START_UP];
  let ordered = inOrder(lines);
  assert.ok(ordered.length >= expected.length, lines.join('\n'));
  assert.deepEqual(ordered.slice(0, expected.length), expected, lines.join('\n'));
  for (const line of ordered.slice(expected.length)) assert.equal(line, 'GET /api/desktop/bootstrap.php', `focus refresh only, got ${line}`);
  assert.equal(lines.filter((line) => line === 'GET /api/desktop/app-version.php?platform=windows').length, 1, lines.join('\n'));
  assert.ok(lines.includes(PRODUCTS), lines.join('\n'));
  assert.equal(JSON.parse(requests[0].body).email, email);
  assert.equal(JSON.parse(requests[1].body).email, email);
  assert.equal(JSON.parse(requests[1].body).code, '123456');
  assert.equal(header(requests[0], 'Authorization'), undefined);
  const bearer = header(requests[2], 'Authorization');
  assert.ok(bearer?.startsWith('Bearer '), String(bearer));
  for (let i = 2; i < requests.length; i += 1) assert.equal(header(requests[i], 'Authorization'), bearer, lines[i]);

  // Second start: the stored session is restored without signing in; then "Log out".
  await double.clear();
  await start(async (session) => {
    await session.waitForRendered('.app-shell aside.sidebar');
    expectShell(await state(session, SHELL_STATE));
    await session.screenshot(join(shots, '4-restored.png'));
    await session.click('#logout');
    await session.waitForRendered('#login-email');
    assert.deepEqual(await state(session, CARD_STATE), SIGNED_OUT_CARD);
    await session.screenshot(join(shots, '5-logged-out.png'));
  });
  lines = seen(await double.requests());
  expected = ['GET /api/auth/me.php', ...START_UP];
  ordered = inOrder(lines);
  assert.ok(ordered.length >= expected.length + 1, lines.join('\n'));
  assert.deepEqual(ordered.slice(0, expected.length), expected, lines.join('\n'));
  assert.equal(ordered.at(-1), 'POST /api/auth/logout.php', lines.join('\n'));
  for (const line of ordered.slice(expected.length, -1)) assert.equal(line, 'GET /api/desktop/bootstrap.php', `focus refresh only, got ${line}`);

  // Third start: signed out for good, the card again and nothing asked of the service.
  await double.clear();
  await start(async (session) => {
    await session.waitForRendered('#login-email');
    assert.deepEqual(await state(session, CARD_STATE), SIGNED_OUT_CARD);
  });
  assert.deepEqual(seen(await double.requests()), []);
});
