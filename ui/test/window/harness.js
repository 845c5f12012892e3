// Kelvaro's real window for a test: the test build's window program (the program's own start-up
// and native side) started by WebKitWebDriver with automation on, pointed at the loopback service
// double. Run under tests/harness (private folders, X display, session bus and Secret Service),
// which CTest does for every file of this folder.

import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { Driver, appProcesses, waitUntil } from './webdriver.js';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const build = join(repo, 'build/test');
export const TEST_WINDOW = process.env.KELVARO_TEST_WINDOW || join(build, 'tests/window/kelvaro-test-window');
export const BIN = process.env.KELVARO_BIN || join(build, 'bin');

// The loopback service double as a child process: its base URL and the requests it recorded.
export async function startDouble() {
  const child = spawn(join(BIN, 'kelvaro-service-double'), ['--port', '0', '--control'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(line));
  const next = () => new Promise((resolveLine) => waiting.push(resolveLine));
  const ask = async (command) => {
    const answer = next();
    child.stdin.write(`${command}\n`);
    return answer;
  };
  const baseUrl = await Promise.race([
    next(),
    new Promise((_, reject) => child.once('exit', (code) => reject(new Error(`the service double ended (${code})`)))),
  ]);
  return {
    baseUrl,
    // [{method, path, query, headers: [[name, value]], body}], in arrival order.
    requests: async () => JSON.parse(await ask('requests')),
    clear: () => ask('clear'),
    // The next request for method and API path (without "/api") gets this status and body.
    script: (method, path, status, body) => ask(`script ${method} ${path} ${status} ${JSON.stringify(body)}`),
    stop: () => new Promise((resolveStop) => {
      if (child.exitCode !== null) return resolveStop();
      child.once('exit', resolveStop);
      child.stdin.end();
    }),
  };
}

// One command through the program's own table by kelvaro-ipc, a separate process with the same
// folders, against the double; the answer's value, or a failure naming the command's text.
export function runIpc(double, command, args) {
  const run = spawnSync(join(BIN, 'kelvaro-ipc'), ['--api-base', double.baseUrl, command, '-'], {
    input: JSON.stringify(args ?? {}), encoding: 'utf8',
  });
  if (run.status !== 0) throw new Error(`${command}: ${run.stdout}${run.stderr}`);
  return JSON.parse(run.stdout);
}

// Calls a command through the page's own bridge; answers {ok, value} or {ok: false, error}.
export function pageInvoke(session, cmd, args) {
  return session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__kelvaro.invoke(arguments[0], arguments[1]).then(
      (value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`, [cmd, args]);
}

// The same for a command that must succeed: its value, or a failure naming the command's text.
export async function pageInvokeValue(session, cmd, args) {
  const answer = await pageInvoke(session, cmd, args);
  if (!answer.ok) throw new Error(`${cmd}: ${answer.error}`);
  return answer.value;
}

// A header of a recorded request, by name in any letter case; undefined when absent.
export function header(request, name) {
  return request.headers.find(([key]) => key.toLowerCase() === name.toLowerCase())?.[1];
}

// Opens the real window: a driver of its own, a session that starts the test window program with
// automation and the given seams (or `binary` with exactly `args`). close() deletes the session,
// waits for the program to end by itself (as when the user closes the window) and ends the driver.
// `capture` ("allow" or "deny") puts WebKit's mock camera and microphone in place of devices.
export async function openWindow({ double, dialogAnswer, capture, args, automation = true, binary = TEST_WINDOW, timeoutMs = 30000 } = {}) {
  const driver = await Driver.start();
  const programArgs = args ?? [
    ...(automation ? ['--automation'] : []),
    ...(double ? ['--api-base', double.baseUrl] : []),
    ...(dialogAnswer ? ['--dialog-answer', dialogAnswer] : []),
    ...(capture ? ['--capture', capture] : []),
  ];
  let session;
  try {
    session = await driver.newSession({ binary, args: programArgs, timeoutMs });
  } catch (error) {
    await driver.stop();
    throw error;
  }
  let closed = false;
  return {
    driver,
    session,
    async close() {
      if (closed) return;
      closed = true;
      try {
        await session.delete();
        await waitUntil(() => appProcesses(driver).length === 0, 'the window program to end after its session');
      } finally {
        await driver.stop();
      }
    },
  };
}

// Where screenshots for a person go: KELVARO_SMOKE_SHOTS, else a folder in the temp folder.
export function shotsDir(name) {
  const dir = process.env.KELVARO_SMOKE_SHOTS || join(process.env.TMPDIR || tmpdir(), name);
  mkdirSync(dir, { recursive: true });
  return dir;
}

// Waits for the window's confirm box and accepts it; answers its text. Only the alert endpoints
// are used meanwhile: another command would make the driver settle the box by itself.
export async function acceptConfirm(session, { timeoutMs } = {}) {
  let text = null;
  await waitUntil(async () => {
    try {
      text = await session.command('GET', '/alert/text');
      return true;
    } catch {
      return false;
    }
  }, 'the confirm box', { timeoutMs });
  await session.command('POST', '/alert/accept', {});
  return text;
}

// Runs an async function body in the page; answers {ok, value} or {ok: false, error}.
export function pageRun(session, body, args = []) {
  return session.executeAsync(`const done = arguments[arguments.length - 1];
(async () => { ${body} })().then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.message ? error.message : error) }));`, args);
}

// Signs in through the card as a person does: e-mail, "Send login code", the double's code.
export async function signIn(session, email = 'me@example.com') {
  await session.waitForRendered('#login-email');
  await session.click('#login-email');
  await session.sendKeys('#login-email', email);
  await session.click('#send-code');
  await session.waitForRendered('#login-code');
  await session.click('#login-code');
  await session.sendKeys('#login-code', '123456');
  await session.click('#verify-code');
  await session.waitForRendered('.app-shell aside.sidebar');
}

// A script expression: the recorder's clock shows at least `seconds`. Each reading of the clock
// lasts one second, which a poll on a loaded machine can miss.
export function recordedAtLeast(seconds, scope = '') {
  const status = JSON.stringify(`${scope} [data-rec-status]`.trim());
  return `(() => { const m = /Recording · (\\d+):(\\d\\d)/.exec(document.querySelector(${status})?.textContent ?? ''); return !!m && Number(m[1]) * 60 + Number(m[2]) >= ${seconds}; })()`;
}
