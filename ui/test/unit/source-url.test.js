import test from 'node:test';
import assert from 'node:assert/strict';
import { normaliseSourceUrl } from '../../src/common/source-url.js';

const TRACKING = new Set(['utm_source', 'utm_medium', 'utm_campaign', 'utm_term', 'utm_content', 'fbclid', 'gclid', 'igshid', 'si', 'feature', '_r', '_t']);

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

// The normal form as URLSearchParams reads and writes every query.
function throughSearchParams(text) {
  const trimmed = String(text ?? '').trim();
  let url;
  try {
    url = new URL(trimmed);
  } catch {
    return trimmed.split('#')[0].replace(/\/+$/, '').toLowerCase();
  }
  const params = [...url.searchParams.entries()].filter(([name]) => !TRACKING.has(name.toLowerCase()));
  params.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  const query = params.length > 0 ? `?${new URLSearchParams(params).toString()}` : '';
  return `${url.protocol.toLowerCase()}//${url.hostname.toLowerCase().replace(/^www\./, '')}${url.port ? `:${url.port}` : ''}${url.pathname.replace(/\/+$/, '') || '/'}${query}`;
}

test('plain queries read as URLSearchParams reads them', () => {
  const queries = [
    '', '?', '?v=abc', '?v=', '?=x', '?v', '?v=1&', '?&v=1', '?v=1&&w=2', '?b=2&a=1&a=0', '?v=a=b', '?v=a+b', '?v=a%20b', '?v=%41',
    '?v=a b', '?v=é', '?V=1&v=2', '?UTM_Source=1&x=2', '?si=1', '?x=*._-', '?x=~', '?x=a;b', '?a.b=1&a-b=2&a_b=3', '?Z=1&a=1&_=1',
    '?v=1#frag', '?v=1&v=1', '?x=%zz', "?x='", '?x=a/b', '?x=a?b',
  ];
  for (const base of ['https://www.example.com/watch', 'https://x.test/', 'HTTP://X.test:8080/a//']) {
    for (const query of queries) {
      const input = `${base}${query}`;
      assert.equal(normaliseSourceUrl(input), throughSearchParams(input), input);
    }
  }
});
