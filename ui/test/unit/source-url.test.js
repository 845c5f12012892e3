import test from 'node:test';
import assert from 'node:assert/strict';
import { normaliseSourceUrl } from '../../src/source-url.js';

test('source addresses are compared in a normal form', () => {
  const cases = [
    ['https://www.TikTok.com/@a/video/1/?utm_source=x&b=2&a=1#frag', 'https://tiktok.com/@a/video/1?a=1&b=2'],
    ['  https://youtu.be/abc?si=123 ', 'https://youtu.be/abc'],
    ['https://example.com///', 'https://example.com/'],
    ['https://example.com:8443/x?b=2&b=1&a=3', 'https://example.com:8443/x?a=3&b=2&b=1'],
    ['https://example.com:443/x', 'https://example.com/x'],
    ['https://example.com/x?FBCLID=1&q=a+b', 'https://example.com/x?q=a+b'],
    ['Not A URL/#frag', 'not a url'],
    ['', ''],
  ];
  for (const [input, expected] of cases) assert.equal(normaliseSourceUrl(input), expected, input);
});
