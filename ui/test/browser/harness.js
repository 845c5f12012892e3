// Runs the built page in headless Chromium against a stand-in for the native side.
// The page is served from 127.0.0.1 by a small static server; the real bridge script is
// injected at document start and talks to a message handler that forwards every call to
// the test (NativeDouble), so the page's own bridge and adapter code run unchanged.

import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const uiRoot = resolve(here, '../..');
const bridgePath = resolve(uiRoot, '../src/platform/shell/bridge.js');
export const TEST_KEY = 'test-key-7f3a9c';

const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// A page of the served origin without the app, where a session waits between tests.
const BLANK = '/__blank';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png' };

export function buildPage() {
  const outdir = mkdtempSync(join(tmpdir(), 'kv-page-'));
  execFileSync(process.execPath, [join(uiRoot, 'build.mjs'), outdir], { stdio: 'inherit' });
  return outdir;
}

function serve(root) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    if (path === BLANK) {
      response.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><title>blank</title>');
      return;
    }
    const file = normalize(join(root, path === '/' ? '/index.html' : path));
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      response.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolveServer) => {
    server.listen(0, '127.0.0.1', () => resolveServer(server));
  });
}

// The native side as the page sees it: a table of command handlers. A handler is a value
// (answered as is), or a function of the arguments that returns the answer or throws the
// error text. Unknown commands are refused like the shell refuses them.
export class NativeDouble {
  constructor(handlers = {}) {
    this.handlers = { ...handlers };
    this.calls = [];
  }

  set(handlers) {
    Object.assign(this.handlers, handlers);
  }

  commands() {
    return this.calls.map((call) => call.cmd);
  }

  callsOf(cmd) {
    return this.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
  }

  async answer(message) {
    if (!message || message.key !== TEST_KEY) return { ok: false, error: 'Refused: wrong key' };
    const { cmd, args } = message;
    this.calls.push({ cmd, args });
    if (cmd === 'plugin:event|listen' || cmd === 'plugin:event|unlisten') return { ok: true, json: 'null' };
    if (!Object.prototype.hasOwnProperty.call(this.handlers, cmd)) {
      return { ok: false, error: `Command ${cmd} not found` };
    }
    const handler = this.handlers[cmd];
    try {
      const value = typeof handler === 'function' ? await handler(args) : handler;
      // As the window's bridge does: the answer crosses as its JSON text.
      return { ok: true, json: JSON.stringify(value === undefined ? null : value) };
    } catch (error) {
      return { ok: false, error: typeof error === 'string' ? error : String(error) };
    }
  }
}

// What a test can add to a page or its context that loading the page anew does not undo (its
// clock too): a session that saw one is closed at the end of its test rather than kept.
const LASTING = ['addInitScript', 'exposeBinding', 'exposeFunction', 'route', 'routeFromHAR', 'routeWebSocket',
  'setExtraHTTPHeaders', 'setGeolocation', 'setOffline', 'setHTTPCredentials', 'emulateMedia'];

// Marks `session` as not to be kept once a test calls any of `names` on `target`.
function watchCalls(target, names, session) {
  for (const name of names) {
    if (name === 'constructor' || typeof target[name] !== 'function') continue;
    const own = target[name].bind(target);
    target[name] = (...args) => { session.kept = false; return own(...args); };
  }
}

// `args`: more Chromium switches, e.g. fake capture devices for the recorder's suite.
//
// Each session is a page in a browser context of its own. A suite ends each test with
// `endTest()`: the test's sessions go to a blank page of the same origin with storage, cookies
// and permissions cleared, and a later `open` loads the app anew in one of them. Loading the
// app in a page that already has its renderer costs about a quarter of a new context's page,
// and opening pages was most of the suites' time. A test's `context.close()` ends its session
// the same way.
export async function startHarness({ args = [] } = {}) {
  const outdir = buildPage();
  const server = await serve(outdir);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: [...CHROMIUM_ARGS, ...args] });
  const bridgeSource = readFileSync(bridgePath, 'utf8').replace('__KELVARO_KEY__', TEST_KEY);
  const idle = [];
  const inUse = new Set();

  async function newSession(viewport, deviceScaleFactor) {
    const context = await browser.newContext({ viewport, deviceScaleFactor });
    // Generous: a loaded machine can take seconds to load the page or run a step; a fault still fails.
    context.setDefaultTimeout(30000);
    context.setDefaultNavigationTimeout(60000);
    const page = await context.newPage();
    const session = { context, page, deviceScaleFactor, native: new NativeDouble(), kept: true, closeContext: context.close.bind(context) };
    await page.exposeFunction('__kvNativeDouble', (message) => session.native.answer(message));
    await page.addInitScript(() => {
      window.webkit = {
        messageHandlers: { kelvaro: { postMessage: (message) => window.__kvNativeDouble(message) } },
      };
    });
    await page.addInitScript({ content: bridgeSource });
    watchCalls(page, LASTING, session);
    watchCalls(context, LASTING, session);
    watchCalls(context.clock, Object.getOwnPropertyNames(Object.getPrototypeOf(context.clock)), session);
    context.close = () => release(session);
    return session;
  }

  async function release(session) {
    if (!inUse.delete(session)) return;
    const { context, page } = session;
    // One by one, so Playwright also stops sending what no one listens to any more.
    for (const name of page.eventNames()) {
      for (const listener of page.rawListeners(name)) page.removeListener(name, listener);
    }
    session.native = new NativeDouble();
    if (session.kept && !page.isClosed()) {
      try {
        // Leaving the app first runs its unload work, so the storage cleared next stays clear.
        await page.goto(`${origin}${BLANK}`);
        await page.evaluate(() => { localStorage.clear(); sessionStorage.clear(); });
        await context.clearCookies();
        await context.clearPermissions();
        idle.push(session);
        return;
      } catch {
        // A page that cannot be brought back is closed below, like a changed one.
      }
    }
    await session.closeContext().catch(() => {});
  }

  async function open({ native = new NativeDouble(), viewport = { width: 1280, height: 820 }, deviceScaleFactor = 1, beforeLoad } = {}) {
    const index = idle.findIndex((session) => session.deviceScaleFactor === deviceScaleFactor);
    const session = index >= 0 ? idle.splice(index, 1)[0] : await newSession(viewport, deviceScaleFactor);
    inUse.add(session);
    const { page, context } = session;
    if (index >= 0) await page.setViewportSize(viewport);
    session.native = native;
    const consoleLines = [];
    const requests = [];
    const pageErrors = [];
    page.on('console', (message) => consoleLines.push(message.text()));
    page.on('pageerror', (error) => pageErrors.push(String(error)));
    page.on('request', (request) => requests.push(request.url()));
    if (beforeLoad) {
      session.kept = false;
      await beforeLoad(page);
    }
    await page.goto(`${origin}/`);
    return { page, context, native, consoleLines, requests, pageErrors };
  }

  async function endTest() {
    await Promise.all([...inUse].map(release));
  }

  async function close() {
    await browser.close();
    await new Promise((resolveClose) => server.close(resolveClose));
    rmSync(outdir, { recursive: true, force: true });
  }

  return { open, endTest, close, origin, outdir };
}

// Where screenshots go: KV_SCREENSHOT_DIR when set, else a folder under the system's temp.
export function screenshotDir() {
  const dir = process.env.KV_SCREENSHOT_DIR || join(tmpdir(), 'kelvaro-ui-screens');
  mkdirSync(dir, { recursive: true });
  return dir;
}

// Handlers of a signed-in account with an empty library: the start-up's commands.
export function signedInAccount(overrides = {}) {
  return {
    restore_session: { authenticated: true, email: 'ana@example.com', session: { user: { id: 7 } } },
    desktop_bootstrap: { account: { id: 7, email: 'ana@example.com' }, credits: { balance: 240 } },
    list_local_videos: [],
    desktop_web_tessarys: { items: [] },
    desktop_video_inbox: { items: [] },
    list_local_blueprints: [],
    desktop_cloud_blueprints: { items: [] },
    desktop_update_policy: { ok: true, policy: { current_version: '0.2.3' }, current_release: { version: '0.2.3' }, installed_version: '0.2.3' },
    ...overrides,
  };
}

// The guide store and the guides' media state as the native side keeps them, over `state`
// ({guides, media, revision}); `state.saved` lists every guide saved, in order.
export function guideStoreHandlers(state) {
  state.saved ??= [];
  return {
    list_local_production_guides: () => state.guides,
    save_local_production_guide: ({ guide }) => {
      state.saved.push(guide);
      state.guides = [guide];
      return { ok: true };
    },
    production_guide_media_state: ({ state: stored }) => {
      if (stored) {
        state.media = stored;
        state.revision += 1;
      }
      return { state: state.media, revision: state.revision };
    },
  };
}

// Waits until a condition on the double's calls holds, or fails after the deadline.
export async function waitFor(condition, what, deadlineMs = 30000) {
  const end = Date.now() + deadlineMs;
  while (Date.now() < end) {
    if (await condition()) return;
    await new Promise((resolveWait) => setTimeout(resolveWait, 20));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Records every text an element shows from now on, so a short-lived label ("Copied") is seen
// however late a loaded machine lets the test look. Returns a function that reads the record.
export async function watchText(page, selector) {
  const key = `__watched_${Math.random().toString(36).slice(2)}`;
  await page.$eval(selector, (element, name) => {
    const seen = [];
    window[name] = seen;
    new MutationObserver(() => seen.push(element.textContent))
      .observe(element, { childList: true, characterData: true, subtree: true });
  }, key);
  return () => page.evaluate((name) => window[name], key);
}
