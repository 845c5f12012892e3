import test from 'node:test';
import assert from 'node:assert/strict';
import { escapeHtml, imageDataUrl } from '../../src/common/escape.js';
import { formatDuration } from '../../src/common/format.js';
import { loginCode } from '../../src/account/sign-in.js';

test('escapeHtml replaces the five markup characters and reads absent values as empty', () => {
  const cases = [
    { input: `<b class="x">Tom's & Jerry</b>`, expected: '&lt;b class=&quot;x&quot;&gt;Tom&#39;s &amp; Jerry&lt;/b&gt;' },
    { input: null, expected: '' },
    { input: undefined, expected: '' },
    { input: 0, expected: '0' },
    { input: 12.5, expected: '12.5' },
    { input: false, expected: 'false' },
    { input: '&amp;', expected: '&amp;amp;' },
    { input: 'plain', expected: 'plain' },
  ];
  for (const { input, expected } of cases) assert.equal(escapeHtml(input), expected, `input ${String(input)}`);
});

test('formatDuration rounds halves up, clamps at zero and reads non-numbers as a dash', () => {
  const cases = [
    { input: 65.4, expected: '1:05' },
    { input: 59.5, expected: '1:00' },
    { input: -3, expected: '0:00' },
    { input: 'abc', expected: '—' },
    { input: undefined, expected: '—' },
    { input: null, expected: '0:00' },
    { input: 3600, expected: '60:00' },
    { input: '7', expected: '0:07' },
    { input: Infinity, expected: '—' },
  ];
  for (const { input, expected } of cases) assert.equal(formatDuration(input), expected, `input ${String(input)}`);
});

test('a login code is exactly six digits after trimming', () => {
  const cases = [
    { input: '123456', expected: '123456' },
    { input: '  123456 ', expected: '123456' },
    { input: '12345', expected: null },
    { input: '1234567', expected: null },
    { input: '12345a', expected: null },
    { input: '123 456', expected: null },
    { input: '', expected: null },
    { input: '١٢٣٤٥٦', expected: null },
  ];
  for (const { input, expected } of cases) assert.equal(loginCode(input), expected, `input ${JSON.stringify(input)}`);
});

test('only inline image data is used as an image source', () => {
  const cases = [
    { input: 'data:image/jpeg;base64,/9j/4AAQ', expected: 'data:image/jpeg;base64,/9j/4AAQ' },
    { input: 'data:text/html;base64,PHNjcmlwdD4=', expected: '' },
    { input: 'https://example.com/a.png', expected: '' },
    { input: 'javascript:alert(1)', expected: '' },
    { input: ' data:image/png;base64,AA', expected: '' },
    { input: { data_url: 'data:image/png;base64,AA' }, expected: '' },
    { input: null, expected: '' },
  ];
  for (const { input, expected } of cases) assert.equal(imageDataUrl(input), expected, JSON.stringify(input));
});
