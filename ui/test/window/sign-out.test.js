// Two people of one computer in the real window against the loopback double, which keeps each
// address as its own account: A's Tessary, product, Blueprint and guide are made and visited,
// A logs out, B signs in on the card and goes Back through the whole history and Forward again.
// B must meet none of A's work on any screen, B's account folder must hold none of it, and no
// paid request may go out for B; then A signs in again and finds all of it.
// Screenshots are left in $KELVARO_SMOKE_SHOTS (default: kelvaro-sign-out in the temp folder).

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { homedir, tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, openWindow, pageRun, shotsDir, signIn, startDouble } from './harness.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const A = 'aurora.owner@example.com';
const B = 'second.person@example.com';
// Every name of A's work; none of them may reach B.
const A_NAMES = ['Aurora', 'aurora', 'bp-aurora'];

const BLUEPRINT = {
  blueprint_id: 'bp-aurora', created_at: '2026-12-01T10:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
  comparison_id: null, product_service_id: 2, product_service_mode: 'product', product_service_name: 'Aurora Mug', format_id: null,
  format_name: 'Talking head', job_uuid: 'bp-job-aurora',
  blueprint: { title: 'Aurora Blueprint', scenes: [{ scene_number: 1, purpose: 'Hook' }, { scene_number: 2, purpose: 'Proof' }], full_script: 'Hi.' },
  references: null,
};

// The account folder of the double's account id (the first address signed in is 1, the next 2).
function accountFolder(id) {
  const data = process.env.XDG_DATA_HOME || join(homedir(), '.local/share');
  return join(data, 'ai.kelvaro.desktop', 'accounts', createHash('sha256').update(`id:${id}`).digest('hex'));
}

function filesUnder(folder) {
  if (!existsSync(folder)) return [];
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

// What a person sees: the whole window's text, and the sidebar's active entry.
const SEEN = `return {
  text: document.body.innerText,
  active: [...document.querySelectorAll('.sidebar [data-route].active')].map((b) => b.dataset.route).join(),
};`;

function assertNoneOfA(text, where) {
  for (const name of A_NAMES) assert.ok(!text.includes(name), `${where} shows "${name}":\n${text}`);
  assert.ok(!text.includes(A), `${where} shows A's address`);
}

test('after Log out the next account reaches none of the first account\'s work, and the first finds it all again', async () => {
  const shots = shotsDir('kelvaro-sign-out');
  const media = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kv-sign-out-'));
  const clip = join(media, 'aurora-reference.mp4');
  execFileSync(join(BIN, 'ffmpeg'), ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=size=320x568:rate=25:duration=2',
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', clip]);

  // A's first start: signs in and puts an analysed video and a Blueprint into the library through
  // the real commands; the next start loads them as a person's own work.
  let window = await openWindow({ double });
  try {
    await signIn(window.session, A);
    const seeded = await pageRun(window.session, `
      const record = await window.__kelvaro.invoke('import_local_video', { sourcePath: ${JSON.stringify(clip)}, sourceUrl: null, sourceTitle: 'Aurora reference' });
      await window.__kelvaro.invoke('save_local_video', { video: { ...record, status: 'tessary_ready', duration_seconds: 2, tessary: { primary_format: { format_name: 'Aurora format' } } } });
      await window.__kelvaro.invoke('save_local_blueprint', { blueprint: ${JSON.stringify(BLUEPRINT)} });
      return record.video_id;`);
    assert.ok(seeded.ok, seeded.error);
  } finally {
    await window.close();
  }

  window = await openWindow({ double });
  const { session } = window;
  const seen = () => session.execute(SEEN);
  try {
    await session.waitForRendered('.app-shell aside.sidebar');

    // A makes a product, opens the Tessary and its "Create Blueprint", then makes a guide.
    await session.click('.sidebar [data-route="products"]');
    await session.waitForRendered('[data-products-add]');
    await session.click('[data-products-add]');
    await session.waitForRendered('.desktop-product-editor #kv-product-name');
    await session.sendKeys('#kv-product-name', 'Aurora Mug');
    await session.sendKeys('#kv-product-company_name', 'Aurora Co');
    await session.sendKeys('#kv-product-website_url', 'https://shop.example/aurora-mug');
    await session.click('[data-product-submit]');
    await session.waitFor("[...document.querySelectorAll('.kv-product-card h3')].some((h) => h.textContent === 'Aurora Mug')", { what: 'A\'s product listed' });

    await session.click('.sidebar [data-route="library"]');
    await session.waitFor("document.body.innerText.includes('Aurora reference')", { what: 'A\'s video listed' });
    const opened = await pageRun(session, `
      const list = await window.__kelvaro.invoke('list_local_videos', {});
      const link = document.createElement('button');
      link.setAttribute('data-work-tessary', list[0].video_id);
      document.getElementById('page').appendChild(link);
      link.click();`);
    assert.ok(opened.ok, opened.error);
    await session.waitForRendered('[data-tessary-blueprint]');
    await session.click('[data-tessary-blueprint]');
    await session.waitForRendered('[data-bp-create]');
    await session.waitFor("document.body.innerText.includes('Aurora Mug')", { what: 'A\'s product offered on the setup' });

    await session.click('.sidebar [data-route="blueprints"]');
    await session.waitForRendered('[data-bp-view="bp-aurora"]');
    await session.click('[data-bp-view="bp-aurora"]');
    await session.waitForRendered('[data-cv-create="self_shoot"]');
    await double.script('GET', '/production-guides/status.php', 200, { ok: true, job: { job_uuid: 'x', status: 'processing' } });
    await session.click('[data-cv-create="self_shoot"]');
    await session.waitForRendered('.production-prep-overlay [data-prep-create]');
    await session.click('.production-prep-overlay [data-prep-create]');
    await session.waitForRendered('.shoot-guide-v2 .sw-shell', { timeoutMs: 60000 });
    await session.click('.sidebar [data-route="production_guides"]');
    await session.waitFor("document.body.innerText.includes('Aurora Blueprint')", { what: 'A\'s guide listed' });
    const aGuides = await pageRun(session, 'return await window.__kelvaro.invoke(\'list_local_production_guides\', {});');
    assert.ok(aGuides.ok, aGuides.error);
    assert.equal(aGuides.value.length, 1);
    const aGuideId = aGuides.value[0].production_guide_id;
    await session.screenshot(join(shots, '1-a-guides.png'));
    // A leaves off on the guide itself, as the first Back would find it.
    await session.execute("[...document.querySelectorAll('#page button')].find((b) => b.textContent.trim() === 'Open Latest').click();");
    await session.waitForRendered('.shoot-guide-v2 .sw-shell');

    // A logs out; B signs in on the card.
    await session.click('#logout');
    await session.waitForRendered('#login-email');
    await double.clear();
    await signIn(session, B);
    await session.waitForRendered('.guided-plan, #page > *');
    assertNoneOfA((await seen()).text, 'B\'s first screen');

    // Back as far as A's history went, then Forward again. A step has been handled once its
    // history event has come (a step with nowhere to go has none) and the page has painted.
    await session.execute("window.__historySteps = 0; window.addEventListener('popstate', () => { window.__historySteps += 1; });");
    let events = 0;
    const step = async (direction, { moves = true } = {}) => {
      await session.command('POST', `/${direction}`, {});
      if (moves) await session.waitFor(`window.__historySteps >= ${(events += 1)}`, { what: `${direction} handled` });
      await session.executeAsync('const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)));');
      return seen();
    };
    // B's own Back and Forward work as before.
    await session.click('.sidebar [data-route="library"]');
    await session.click('.sidebar [data-route="blueprints"]');
    await session.waitFor("document.querySelector('.sidebar [data-route=\"blueprints\"].active') !== null");
    assert.equal((await step('back')).active, 'library');
    assert.equal((await step('forward')).active, 'blueprints');
    assert.equal((await step('back')).active, 'library');
    assert.equal((await step('back')).active, 'home');
    // Every entry before B's first screen is A's: each keeps B on B's home.
    for (let count = 1; count <= 12; count += 1) {
      const now = await step('back');
      assertNoneOfA(now.text, `Back ${count}`);
      assert.equal(now.active, 'home', `Back ${count} left B's screen`);
    }
    await session.screenshot(join(shots, '2-b-after-backs.png'));
    for (let count = 1; count <= 3; count += 1) {
      const now = await step('forward', { moves: false });
      assertNoneOfA(now.text, `Forward ${count}`);
      assert.equal(now.active, 'home', `Forward ${count} left B's screen`);
    }

    // B's own screens through the sidebar are B's alone.
    for (const route of ['library', 'blueprints', 'production_guides', 'products']) {
      await session.click(`.sidebar [data-route="${route}"]`);
      await session.waitFor(`document.querySelector('.sidebar [data-route="${route}"].active') !== null`);
      await session.waitFor("!document.querySelector('.loading, [aria-busy=\"true\"]')", { what: `${route} loaded` });
      assertNoneOfA((await seen()).text, `B's ${route}`);
    }
    await session.waitFor("document.body.innerText.includes('Sample product')", { what: 'B\'s products listed' });
    assertNoneOfA((await seen()).text, 'B\'s products');

    // Nothing of A was written for B or sent with B's token.
    for (const file of filesUnder(accountFolder(2))) {
      const content = readFileSync(file, 'utf8');
      for (const name of [...A_NAMES, aGuideId]) assert.ok(!content.includes(name), `${file} holds A's "${name}"`);
    }
    for (const request of await double.requests()) {
      const line = `${request.method} ${request.path}?${request.query} ${request.body}`;
      for (const name of [...A_NAMES, aGuideId]) assert.ok(!line.includes(name), `B's session sent A's "${name}": ${line}`);
      assert.ok(!/\/usage\/authorize\.php|\/create\.php/.test(request.path), `B's session started paid work: ${line}`);
    }

    // A signs in again and finds every piece of its work.
    await session.click('#logout');
    await session.waitForRendered('#login-email');
    await signIn(session, A);
    const expectations = [
      ['library', 'Aurora reference'], ['blueprints', 'Aurora Blueprint'], ['production_guides', 'Aurora Blueprint'], ['products', 'Aurora Mug'],
    ];
    for (const [route, name] of expectations) {
      await session.click(`.sidebar [data-route="${route}"]`);
      await session.waitFor(`document.body.innerText.includes(${JSON.stringify(name)})`, { what: `A's ${route} shows ${name}` });
    }
    await session.screenshot(join(shots, '3-a-again.png'));
  } finally {
    await window.close();
  }
});
