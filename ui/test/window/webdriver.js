// A small W3C WebDriver client on Node's fetch, for tests that drive Kelvaro's real window
// through WebKitWebDriver. The driver runs in a process group of its own: it starts the app in
// that group and leaves it running when killed alone, so every way out ends the whole group.

import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const DRIVER = process.env.KELVARO_WEBDRIVER || 'WebKitWebDriver';

export class WebDriverError extends Error {
  constructor(what, status, value) {
    super(`${what}: ${value?.error ?? status}${value?.message ? `: ${value.message}` : ''}`);
    this.code = value?.error;
  }
}

// Waits until `condition()` gives a truthy value and returns it; throws naming `what` at the
// deadline. Exceptions from the condition count as "not yet" until then.
export async function waitUntil(condition, what, { timeoutMs = 30000, intervalMs = 25 } = {}) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const value = await condition();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${last ? ` (${last.message})` : ''}`);
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}

// The process ids in a process group, from /proc.
export function groupMembers(group) {
  const members = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // Fields after the command name, which may hold spaces and parentheses: state, ppid, pgrp.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[2]) === group && fields[0] !== 'Z') members.push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  return members;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const live = new Set();
// A test process that ends on an uncaught failure still takes its drivers and apps with it.
process.on('exit', () => {
  for (const group of live) try { process.kill(-group, 'SIGKILL'); } catch { /* gone */ }
});

// One WebKitWebDriver on a free port, in its own process group.
export class Driver {
  static async start({ startTimeoutMs = 15000 } = {}) {
    for (let attempt = 0; ; attempt += 1) {
      const port = await freePort();
      const driver = new Driver(port);
      try {
        await waitUntil(async () => {
          if (driver.exited) throw new Error(`WebKitWebDriver ended: ${driver.output.trim()}`);
          return (await fetch(`${driver.url}/status`)).ok;
        }, `WebKitWebDriver on port ${port}`, { timeoutMs: startTimeoutMs });
        return driver;
      } catch (error) {
        await driver.stop();
        // Another test may have taken the port between our probe and the driver's bind.
        if (attempt >= 2 || !driver.exited) throw error;
      }
    }
  }

  constructor(port) {
    this.port = port;
    this.url = `http://127.0.0.1:${port}`;
    this.output = '';
    this.exited = false;
    this.process = spawn(DRIVER, [`--port=${port}`], { detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
    this.group = this.process.pid;
    live.add(this.group);
    const keep = (chunk) => { this.output = (this.output + chunk).slice(-4000); };
    this.process.stdout.on('data', keep);
    this.process.stderr.on('data', keep);
    this.ended = new Promise((resolve) => this.process.once('exit', () => { this.exited = true; resolve(); }));
  }

  async request(method, path, body, { signal, what = `${method} ${path}` } = {}) {
    const response = await fetch(`${this.url}${path}`, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal,
    });
    const answer = await response.json().catch(() => ({}));
    if (!response.ok) throw new WebDriverError(what, response.status, answer.value);
    return answer.value;
  }

  // A new session that starts `binary` with exactly `args`. The driver itself waits forever for
  // an app that never lets automation in, so the client gives up at `timeoutMs`.
  async newSession({ binary, args = [], timeoutMs = 30000 }) {
    const capabilities = { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } };
    let value;
    try {
      value = await this.request('POST', '/session', { capabilities }, {
        signal: AbortSignal.timeout(timeoutMs), what: 'new session',
      });
    } catch (error) {
      if (error.name !== 'TimeoutError') throw error;
      throw new Error(`no WebDriver session within ${timeoutMs} ms: ${binary} never accepted automation` +
        ` (is it started with --automation?)`);
    }
    return new Session(this, value.sessionId, value.capabilities);
  }

  // Ends the driver and everything it started; waits until no process of its group is left.
  async stop() {
    for (const signal of ['SIGTERM', 'SIGKILL']) {
      try { process.kill(-this.group, signal); } catch { /* none left */ }
      try {
        await waitUntil(() => groupMembers(this.group).length === 0, 'the driver\'s processes to end', { timeoutMs: 5000 });
        break;
      } catch (error) {
        if (signal === 'SIGKILL') throw error;
      }
    }
    await this.ended;
    live.delete(this.group);
  }
}

const by = (selector) => ({ using: 'css selector', value: selector });
const id = (element) => (typeof element === 'string' ? element : element[ELEMENT]);

export class Session {
  constructor(driver, sessionId, capabilities) {
    this.driver = driver;
    this.id = sessionId;
    this.capabilities = capabilities;
  }

  command(method, path, body) {
    return this.driver.request(method, `/session/${this.id}${path}`, body);
  }

  // The first element matching the CSS selector (throws "no such element" when none does).
  find(selector) {
    return this.command('POST', '/element', by(selector));
  }

  findAll(selector) {
    return this.command('POST', '/elements', by(selector));
  }

  // An element given, or the first matching a selector.
  async element(target) {
    return typeof target === 'string' ? this.find(target) : target;
  }

  async click(target) {
    for (let attempt = 1; ; attempt += 1) {
      try {
        await this.command('POST', `/element/${id(await this.element(target))}/click`, {});
        return;
      } catch (error) {
        // A view that draws itself again between the look-up and the click leaves a stale
        // reference; a selector is simply looked up again.
        const stale = /stale element reference/.test(String((error && error.message) || error));
        if (typeof target !== 'string' || !stale || attempt >= 5) throw error;
      }
    }
  }

  async sendKeys(target, text) {
    await this.command('POST', `/element/${id(await this.element(target))}/value`, { text });
  }

  async text(target) {
    return this.command('GET', `/element/${id(await this.element(target))}/text`);
  }

  async attribute(target, name) {
    return this.command('GET', `/element/${id(await this.element(target))}/attribute/${encodeURIComponent(name)}`);
  }

  // `script` is a function body; `arguments` holds `args`.
  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  // `script` is a function body whose last argument is the callback that ends it.
  executeAsync(script, args = []) {
    return this.command('POST', '/execute/async', { script, args });
  }

  // Polls a page expression until it is truthy; returns its value.
  waitFor(expression, { what = expression, timeoutMs } = {}) {
    return waitUntil(() => this.execute(`return (${expression});`), what, { timeoutMs });
  }

  // Until an element matching the selector is rendered (has a layout box).
  waitForRendered(selector, options = {}) {
    return this.waitFor(`(() => { const el = document.querySelector(${JSON.stringify(selector)});`
      + ' return !!el && el.getClientRects().length > 0; })()', { what: `${selector} rendered`, ...options });
  }

  // The whole window as PNG bytes, taken after the page has painted its last change (element
  // screenshots come back black on this WebKit; crop this one where a part is needed).
  async screenshot(file) {
    await this.executeAsync('const done = arguments[arguments.length - 1];'
      + ' requestAnimationFrame(() => requestAnimationFrame(() => done(null)));');
    const png = Buffer.from(await this.command('GET', '/screenshot'), 'base64');
    if (file) writeFileSync(file, png);
    return png;
  }

  // Deleting the session closes the window; the app then ends by itself.
  async delete() {
    await this.command('DELETE', '');
  }
}

// The window's app processes: the group's members other than the driver itself.
export function appProcesses(driver) {
  return groupMembers(driver.group).filter((pid) => pid !== driver.group);
}
