import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { rmSync } from 'node:fs';
import { startHarness, NativeDouble, buildPage } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

function listFiles(dir, prefix = '') {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? listFiles(path, `${prefix}${name}/`) : [`${prefix}${name}`];
  });
}

test('the build writes exactly the page, one script, one style sheet and the logo', () => {
  const files = listFiles(harness.outdir).sort();
  assert.equal(files.length, 4, files.join(', '));
  const scriptFile = files.find((name) => /^assets\/index-[0-9a-f]{8}\.js$/.test(name));
  assert.ok(scriptFile, files.join(', '));
  assert.ok(files.some((name) => /^assets\/index-[0-9a-f]{8}\.css$/.test(name)), files.join(', '));
  assert.ok(files.includes('assets/kv-logo-F748mXG5.png'));
  assert.ok(files.includes('index.html'));
  const png = readFileSync(join(harness.outdir, 'assets/kv-logo-F748mXG5.png'));
  assert.equal(png.readUInt32BE(16), 1254);
  assert.equal(png.readUInt32BE(20), 1254);
  assert.equal(png[24], 8, 'bit depth');
  assert.equal(png[25], 6, 'RGBA');
  const script = readFileSync(join(harness.outdir, scriptFile), 'utf8');
  assert.doesNotMatch(script, /\bimport\s*\(/, 'no dynamic import');
  assert.doesNotMatch(script, /new Function|\beval\(/);
});

test('the same sources build the same bytes under the same names', () => {
  const again = buildPage();
  try {
    for (const name of listFiles(harness.outdir)) {
      assert.ok(readFileSync(join(again, name)).equals(readFileSync(join(harness.outdir, name))), name);
    }
  } finally {
    rmSync(again, { recursive: true, force: true });
  }
});

test('the page is the CSP meta, the module script, the style sheet and an empty #app', async () => {
  const { page, requests } = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }) });
  await page.waitForSelector('#login-email');
  const head = await page.evaluate(() => ({
    lang: document.documentElement.lang,
    csp: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
    title: document.title,
    scripts: [...document.scripts].map((s) => ({ type: s.type, crossOrigin: s.crossOrigin, src: s.getAttribute('src'), inline: !s.src })),
    links: [...document.querySelectorAll('link')].map((l) => ({ rel: l.rel, crossOrigin: l.crossOrigin, href: l.getAttribute('href') })),
    bodyChildren: [...document.body.children].map((child) => child.id || child.tagName),
  }));
  assert.equal(head.lang, 'en');
  assert.equal(head.title, 'Kelvaro');
  assert.equal(head.csp, "default-src 'self'; media-src 'self' blob:; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; script-src 'self'; connect-src 'self'");
  assert.equal(head.scripts.length, 1);
  assert.deepEqual(head.scripts[0].type, 'module');
  assert.equal(head.scripts[0].crossOrigin, 'anonymous');
  assert.match(head.scripts[0].src, /^\/assets\/index-[0-9a-f]{8}\.js$/);
  assert.equal(head.scripts[0].inline, false);
  assert.equal(head.links.length, 1);
  assert.match(head.links[0].href, /^\/assets\/index-[0-9a-f]{8}\.css$/);
  assert.deepEqual(head.bodyChildren, ['app']);
  for (const url of requests) assert.ok(url.startsWith(harness.origin), `only the page's own files are requested: ${url}`);
});

test('images load from data: URLs and the page origin; other origins and inline scripts are refused', async () => {
  const { page } = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }) });
  await page.waitForSelector('#login-email');
  const result = await page.evaluate(async () => {
    const violations = [];
    document.addEventListener('securitypolicyviolation', (event) => violations.push(event.violatedDirective));
    const load = (src) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve('loaded');
      img.onerror = () => resolve('refused');
      img.src = src;
    });
    const pixel = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
    const own = await load('/assets/kv-logo-F748mXG5.png');
    const data = await load(pixel);
    const foreign = await load('http://localhost:9/x.png');
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(script);
    let evalBlocked = false;
    try { (0, eval)('1'); } catch { evalBlocked = true; }
    await new Promise((resolve) => setTimeout(resolve, 0));
    return { own, data, foreign, inlineRan: Boolean(window.__inlineRan), evalBlocked, violations };
  });
  assert.equal(result.own, 'loaded');
  assert.equal(result.data, 'loaded');
  assert.equal(result.foreign, 'refused');
  assert.equal(result.inlineRan, false);
  assert.equal(result.evalBlocked, true);
  assert.ok(result.violations.includes('img-src'));
  assert.ok(result.violations.includes('script-src-elem'));
});

test('the bridge cannot be replaced by page code and its key is not visible to the page', async () => {
  const { page } = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }) });
  await page.waitForSelector('#login-email');
  const result = await page.evaluate(() => {
    const before = window.__kelvaro;
    try { window.__kelvaro = { invoke() {} }; } catch { /* strict mode would throw */ }
    return { same: window.__kelvaro === before, frozen: Object.isFrozen(window.__kelvaro), text: JSON.stringify(Object.keys(window.__kelvaro)) };
  });
  assert.equal(result.same, true);
  assert.equal(result.frozen, true);
  assert.equal(result.text, '["invoke","listen"]');
});
