import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

async function openSignedIn(overrides = {}) {
  const session = await harness.open({ native: new NativeDouble(signedInAccount(overrides)) });
  await session.page.waitForSelector('.app-shell');
  return session;
}

const activeRoutes = (page) => page.evaluate(() => [...document.querySelectorAll('[data-route].active')].map((b) => b.dataset.route));
const pageTitle = (page) => page.textContent('#page .page-title');
const historyLength = (page) => page.evaluate(() => history.length);

test('a restored session runs the start-up in order and shows the shell on the home screen', async () => {
  const { page, native, pageErrors } = await openSignedIn({
    desktop_video_inbox: {
      items: [
        { inbox_uuid: 'a', status: 'pending', source_url: 'https://x.example/1' },
        { inbox_uuid: 'b', status: 'failed', source_url: 'https://x.example/2' },
        { inbox_uuid: 'c', status: 'archived', source_url: 'https://x.example/3' },
      ],
    },
    desktop_bootstrap: { account: { id: 7, email: 'a<b>@example.com' }, credits: { balance: 1234 } },
  });
  assert.deepEqual(native.commands().filter((cmd) => cmd !== 'desktop_update_policy'), [
    'restore_session', 'desktop_bootstrap', 'list_local_videos', 'desktop_web_tessarys', 'desktop_video_inbox',
    'list_local_blueprints', 'desktop_cloud_blueprints', 'list_local_blueprints', 'desktop_products', 'desktop_bootstrap',
  ]);
  const sidebar = await page.evaluate(() => ({
    brand: document.querySelector('.sidebar .brand').textContent,
    logo: document.querySelector('.sidebar .brand img.brand-logo').getAttribute('src'),
    labels: [...document.querySelectorAll('.sidebar button')].map((b) => b.textContent.trim()),
    navLabel: document.querySelector('nav.nav').getAttribute('aria-label'),
    plusHidden: document.querySelector('.primary-nav [aria-hidden="true"]').textContent,
    sections: [...document.querySelectorAll('.nav-section-label')].map((e) => e.textContent),
    balance: document.querySelector('[data-credit-balance]').textContent,
    credits: document.querySelector('.sidebar-credits').textContent.replace(/\s+/g, ' ').trim(),
    email: document.querySelector('.account-email').innerHTML,
    external: document.querySelector('.nav-external').dataset.consolePath,
  }));
  assert.equal(sidebar.brand, 'Kelvaro');
  assert.equal(sidebar.logo, '/assets/kv-logo-F748mXG5.png');
  assert.deepEqual(sidebar.labels, [
    '+Reverse Engineer a Video', 'Video Library (2 New)', 'Blueprints', 'Production Guides',
    'Products & Services', 'Video Format Library ↗', 'Help', 'Settings', 'Buy credits', 'Log out',
  ]);
  assert.equal(sidebar.navLabel, 'Main navigation');
  assert.equal(sidebar.plusHidden, '+');
  assert.deepEqual(sidebar.sections, ['Your work', 'Resources']);
  assert.equal(sidebar.balance, '1234');
  assert.equal(sidebar.credits, '1234 credits Buy credits');
  assert.equal(sidebar.email, 'a&lt;b&gt;@example.com');
  assert.equal(sidebar.external, '/console/?view=formats');
  assert.deepEqual(await activeRoutes(page), ['home']);
  assert.equal(await pageTitle(page), 'Reverse Engineer a Video');
  assert.deepEqual(pageErrors, []);
});

test('routes, history entries and Back/Forward inside the page', async () => {
  const { page } = await openSignedIn({
    list_local_videos: [{ video_id: 'v1', display_name: 'Clip T', status: 'tessary_ready', tessary: { title: 'T' } }],
  });
  const start = await historyLength(page);
  await page.click('.sidebar [data-route="library"]');
  assert.equal(await pageTitle(page), 'Video Library');
  assert.deepEqual(await activeRoutes(page), ['library']);
  await page.click('.sidebar [data-route="library"]');
  assert.equal(await historyLength(page), start + 1, 'the same screen again adds no entry');
  // A related-work button in the page container opens the Tessary.
  await page.evaluate(() => {
    document.querySelector('#page').insertAdjacentHTML('beforeend', '<button id="wt" data-work-tessary="v1"><span>Open</span></button>');
  });
  await page.click('#wt span');
  assert.equal(await pageTitle(page), 'Clip T');
  assert.deepEqual(await activeRoutes(page), ['library']);
  assert.equal(await historyLength(page), start + 2);
  await page.goBack();
  await page.waitForFunction(() => document.querySelector('#page .page-title').textContent === 'Video Library');
  await page.goForward();
  await page.waitForFunction(() => document.querySelector('#page .page-title').textContent === 'Clip T');
  await page.goBack();
  await page.goBack();
  await page.waitForFunction(() => document.querySelector('#page .page-title').textContent === 'Reverse Engineer a Video');
  assert.deepEqual(await activeRoutes(page), ['home']);
  assert.equal(page.url(), `${harness.origin}/`, 'the address never changes');
});

test('a missing selection falls back to its list without a history entry', async () => {
  const { page } = await openSignedIn({ list_local_videos: [{ video_id: 'v2', status: 'ready' }] });
  const start = await historyLength(page);
  await page.evaluate(() => {
    document.querySelector('#page').insertAdjacentHTML('beforeend',
      '<button id="wt" data-work-tessary="v2">t</button><button id="wb" data-work-blueprint="gone">b</button><button id="wg" data-work-guide="gone">g</button>');
  });
  await page.click('#wt');
  assert.equal(await pageTitle(page), 'Reverse Engineer a Video', 'a video without a Tessary opens nothing');
  await page.click('#wb');
  assert.equal(await pageTitle(page), 'Blueprints');
  assert.deepEqual(await activeRoutes(page), ['blueprints']);
  await page.evaluate(() => {
    document.querySelector('#page').insertAdjacentHTML('beforeend', '<button id="wg" data-work-guide="gone">g</button>');
  });
  await page.click('#wg');
  assert.equal(await pageTitle(page), 'Production Guides');
  assert.deepEqual(await activeRoutes(page), ['production_guides']);
  assert.equal(await historyLength(page), start + 2);
});

test('Settings shows the account and opens the console, billing and the data folder', async () => {
  const { page, native } = await openSignedIn({ open_authenticated_console: null, open_app_data_folder: () => { throw 'Local account storage is not initialized. Sign in again.'; } });
  await page.click('.sidebar [data-route="settings"]');
  await page.waitForSelector('#open-account');
  const screen = await page.evaluate(() => ({
    title: document.querySelector('#page .page-title').textContent,
    lead: document.querySelector('#page .muted').textContent,
    cards: [...document.querySelectorAll('#page .grid.grid-2 > .card h2')].map((h) => h.textContent),
    kv: [...document.querySelectorAll('#page .kv > *')].map((e) => e.textContent),
  }));
  assert.equal(screen.title, 'Settings');
  assert.equal(screen.lead, 'Account and shared libraries are managed on the Kelvaro web console.');
  assert.deepEqual(screen.cards, ['Account', 'Local storage']);
  assert.deepEqual(screen.kv, ['Email', 'ana@example.com', 'Credits', '240']);
  await waitFor(() => native.callsOf('desktop_bootstrap').length === 3, 'the bootstrap refresh after Settings');

  await page.click('#open-account');
  await page.click('#page [data-commerce-link]');
  await page.click('#open-data');
  await page.click('.nav-external');
  await waitFor(() => native.callsOf('open_authenticated_console').length === 3 && native.callsOf('open_app_data_folder').length === 1, 'the console calls');
  assert.deepEqual(native.callsOf('open_authenticated_console').map((args) => args.path), [
    '/console/', '/console/?view=billing&focus=credits', '/console/?view=formats',
  ]);
  assert.equal(await page.locator('.status:not(.hidden)').count(), 0, 'a failing folder open shows nothing');

  // Credits bought in the browser appear when the window regains focus.
  native.set({ desktop_bootstrap: { account: { id: 7, email: 'ana@example.com' }, credits: { balance: 999 } } });
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await page.waitForFunction(() => [...document.querySelectorAll('[data-credit-balance]')].every((e) => e.textContent === '999'));
  assert.equal(await page.locator('[data-credit-balance]').count(), 2);
});

test('a bootstrap without credits or e-mail shows 0 and an empty cell', async () => {
  const { page } = await openSignedIn({ desktop_bootstrap: { account: { id: 7 } }, restore_session: { authenticated: true, email: 'fallback@example.com' } });
  assert.equal((await page.textContent('.account-email')).trim(), 'fallback@example.com');
  await page.click('.sidebar [data-route="settings"]');
  const kv = await page.evaluate(() => [...document.querySelectorAll('#page .kv > *')].map((e) => e.textContent));
  assert.deepEqual(kv, ['Email', '', 'Credits', '0']);
});

test('Help explains the workflow and opens the support page', async () => {
  const { page, native } = await openSignedIn({ open_authenticated_console: () => { throw 'No desktop session is stored. Sign in again.'; } });
  await page.click('.sidebar [data-route="help"]');
  const cards = await page.evaluate(() => [...document.querySelectorAll('#page .card')].map((c) => c.textContent.replace(/\s+/g, ' ').trim()));
  assert.deepEqual(cards, [
    'Tessary workflow Import videos locally, prepare representative frames, click Analyze, and Kelvaro will authorize usage, queue the AI analysis, monitor the background worker, and save the resulting Tessary locally.',
    'Need help? Open the Kelvaro support page in your browser. Open support',
  ]);
  await page.click('#support');
  await waitFor(() => native.callsOf('open_authenticated_console').length === 1, 'the support call');
  assert.deepEqual(native.callsOf('open_authenticated_console'), [{ path: '/console/?view=support' }]);
  assert.equal(await pageTitle(page), 'Help', 'a console failure changes nothing on screen');
});

test('Log out calls logout, shows the sign-in page and a new sign-in reloads the lists', async () => {
  const { page, native, consoleLines } = await openSignedIn({
    logout: () => { throw 'offline'; }, send_login_code: {}, verify_login_code: { email: 'ana@example.com' },
  });
  // The image activity notice sits beside the page; the account's notice must not outlive it.
  await page.evaluate(() => {
    const notice = document.createElement('div');
    notice.id = 'kv-media-activity';
    notice.textContent = 'Last generation: 4 of 4 images saved';
    document.body.appendChild(notice);
  });
  await page.click('#logout');
  await page.waitForSelector('#login-email');
  assert.equal(await page.$('#kv-media-activity'), null);
  assert.equal(await page.getAttribute('#auth-signin-tab', 'class'), 'auth-tab active');
  assert.deepEqual(native.callsOf('logout'), [{}]);
  const before = native.calls.length;
  await page.fill('#login-email', 'ana@example.com');
  await page.click('#send-code');
  await page.fill('#login-code', '123456');
  await page.click('#verify-code');
  await page.waitForSelector('.app-shell');
  const after = native.commands().slice(before);
  assert.ok(after.includes('list_local_videos') && after.includes('desktop_video_inbox'));
  assert.equal(consoleLines.some((line) => line.includes('account verified/created')), false, 'sign-in mode logs nothing');
});
