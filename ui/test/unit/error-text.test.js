import test from 'node:test';
import assert from 'node:assert/strict';
import { errorText, errorMessage } from '../../src/common/error-text.js';
import { invoke } from '../../src/api/native.js';
import { installFakeBridge, reject } from './fake-bridge.js';

test('a failure reads as the standard text form, or as its message alone', () => {
  const cases = [
    { input: 'No desktop session is stored. Sign in again.', text: 'No desktop session is stored. Sign in again.', message: 'No desktop session is stored. Sign in again.' },
    { input: 'Error: KV_INSUFFICIENT_CREDITS::Low', text: 'Error: KV_INSUFFICIENT_CREDITS::Low', message: 'Error: KV_INSUFFICIENT_CREDITS::Low' },
    { input: new Error('Production Guide job UUID missing.'), text: 'Error: Production Guide job UUID missing.', message: 'Production Guide job UUID missing.' },
    { input: new TypeError('x is undefined'), text: 'TypeError: x is undefined', message: 'x is undefined' },
    { input: new Error(''), text: 'Error', message: '' },
    { input: '', text: '', message: '' },
    { input: 42, text: '42', message: '42' },
    { input: null, text: 'null', message: 'null' },
    { input: undefined, text: 'undefined', message: 'undefined' },
  ];
  for (const { input, text, message } of cases) {
    assert.equal(errorText(input), text, `errorText(${String(input)})`);
    assert.equal(errorMessage(input), message, `errorMessage(${String(input)})`);
  }
});

test('a command rejection arrives as the native text and is shown unchanged in both forms', async () => {
  installFakeBridge({ desktop_products: reject('The service could not be reached.') });
  const cases = [
    { cmd: 'desktop_products', expected: 'The service could not be reached.' },
    { cmd: 'no_such_command', expected: 'Command no_such_command not found' },
  ];
  for (const { cmd, expected } of cases) {
    const error = await invoke(cmd).then(() => assert.fail(`${cmd} resolved`), (value) => value);
    assert.equal(errorText(error), expected, cmd);
    assert.equal(errorMessage(error), expected, cmd);
  }
});
