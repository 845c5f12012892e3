// The real window under WebDriver: the session reports the program, the page's bridge reaches the
// real native side, the file dialogs answer with the path the test chose, and a program that
// never lets automation in ends at the client's deadline without leaving a process behind.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow, pageInvoke, startDouble, TEST_WINDOW } from './harness.js';
import { Driver, appProcesses, groupMembers } from './webdriver.js';

let double;
let window;
const answerFile = join(mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-dialog-')), 'answer.json');

before(async () => {
  double = await startDouble();
  window = await openWindow({ double, dialogAnswer: answerFile });
  await window.session.waitForRendered('#login-email');
});
after(async () => {
  await window?.close();
  await double?.stop();
});

// Calls a command through the page's own bridge; {ok, value} or {ok: false, error}.
const invoke = (cmd, args) => pageInvoke(window.session, cmd, args);

test('the session names the program and shows its own page', async () => {
  const { session } = window;
  assert.equal(session.capabilities.browserName, 'Kelvaro');
  assert.match(session.capabilities.browserVersion, /^\d+\.\d+\.\d+$/);
  assert.equal(await session.command('GET', '/url'), 'kelvaro://app/index.html');
  assert.equal(await session.command('GET', '/title'), 'Kelvaro');
  assert.equal(await session.attribute('#login-email', 'type'), 'email');
  assert.equal((await session.text('#send-code')).trim(), 'Send login code');
  assert.deepEqual(await session.execute('return [typeof window.webkit.messageHandlers.kelvaro.postMessage, !!crypto.subtle];'),
    ['function', true]);
});

test('the bridge answers a real command under automation', async () => {
  assert.deepEqual(await invoke('restore_session', {}), { ok: true, value: { authenticated: false } });
  assert.deepEqual(await invoke('no_such_command', {}), { ok: false, error: 'Command no_such_command not found' });
  assert.deepEqual(await invoke('plugin:app|name', {}), { ok: true, value: 'Kelvaro' });
});

test('the file dialogs answer with what the test chose', async () => {
  const cases = [
    { cmd: 'plugin:dialog|open', options: {}, answer: '/home/someone/clip.mp4' },
    { cmd: 'plugin:dialog|open', options: { multiple: true }, answer: ['/a/one.png', '/a/two.png'] },
    { cmd: 'plugin:dialog|open', options: { directory: true }, answer: null },
    { cmd: 'plugin:dialog|save', options: { defaultPath: 'guide.pdf' }, answer: '/out/guide.pdf' },
  ];
  for (const c of cases) {
    writeFileSync(answerFile, JSON.stringify(c.answer));
    assert.deepEqual(await invoke(c.cmd, { options: c.options }), { ok: true, value: c.answer }, JSON.stringify(c));
  }
  // The dialog's own argument checks still come first.
  const refused = await invoke('plugin:dialog|open', { options: { multiple: 'yes' } });
  assert.equal(refused.ok, false);
  assert.match(refused.error, /multiple/);
});

test('a program that never allows automation ends at the client deadline and leaves nothing running', async () => {
  const driver = await Driver.start();
  try {
    await assert.rejects(driver.newSession({ binary: TEST_WINDOW, args: ['--api-base', double.baseUrl], timeoutMs: 4000 }),
      /no WebDriver session within 4000 ms: .*never accepted automation/);
    // The driver did start the program, which would outlive the driver if it were killed alone.
    assert.ok(appProcesses(driver).length > 0, 'the program was started');
  } finally {
    await driver.stop();
  }
  assert.deepEqual(groupMembers(driver.group), []);
});
