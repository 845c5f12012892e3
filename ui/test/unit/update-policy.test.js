import test from 'node:test';
import assert from 'node:assert/strict';
import { compareVersions, evaluateUpdatePolicy } from '../../src/account/update-policy.js';

test('versions compare as three numbers of any size', () => {
  const cases = [
    ['0.2.10', '0.2.3', 1], ['0.2.3', '0.2.10', -1], ['1.0.0', '1.0.0', 0],
    ['99999999999999999999.0.0', '99999999999999999998.9.9', 1],
    ['0.2', '0.2.3', null], ['v0.2.3', '0.2.3', null], ['0.2.3 ', '0.2.3', null],
    ['0.2.3', null, null], ['0.2.3.4', '0.2.3', null], ['0.2.x', '0.2.3', null],
  ];
  for (const [a, b, expected] of cases) assert.equal(compareVersions(a, b), expected, `${a} vs ${b}`);
});

const HOSTS = ['kelvaro.ai', 'www.kelvaro.ai'];

function answer({ installed = '0.2.3', current = '0.3.0', release = current, minimum = '0.2.0', force = false,
  recommended = false, url = 'https://kelvaro.ai/download/Kelvaro-0.3.0.exe', ok = true } = {}) {
  return {
    ok,
    policy: { current_version: current, minimum_supported_version: minimum, force_update: force, recommended_update: recommended },
    current_release: { version: release, download_url: url },
    installed_version: installed,
  };
}

test('the policy gives a required dialog, a recommended notice or nothing', () => {
  const cases = [
    { name: 'newer by number, recommended', input: answer({ current: '0.2.10', release: '0.2.10', recommended: true }), expected: { version: '0.2.10', required: false } },
    { name: 'below minimum with force', input: answer({ minimum: '0.3.0', force: true }), expected: { version: '0.3.0', required: true } },
    { name: 'below minimum without force or recommendation', input: answer({ minimum: '0.3.0' }), expected: null },
    { name: 'recommended only', input: answer({ recommended: true }), expected: { version: '0.3.0', required: false } },
    { name: 'force applies only below the minimum', input: answer({ force: true }), expected: null },
    { name: 'force above minimum but recommended', input: answer({ force: true, recommended: true }), expected: { version: '0.3.0', required: false } },
    { name: 'plain http', input: answer({ recommended: true, url: 'http://kelvaro.ai/d.exe' }), expected: null },
    { name: 'other host', input: answer({ recommended: true, url: 'https://evil.example/d.exe' }), expected: null },
    { name: 'look-alike host', input: answer({ recommended: true, url: 'https://kelvaro.ai.evil.example/d.exe' }), expected: null },
    { name: 'other subdomain', input: answer({ recommended: true, url: 'https://cdn.kelvaro.ai/d.exe' }), expected: null },
    { name: 'www host', input: answer({ recommended: true, url: 'https://www.kelvaro.ai/d.exe' }), expected: { version: '0.3.0', required: false } },
    { name: 'release differs from policy', input: answer({ recommended: true, release: '0.3.1' }), expected: null },
    { name: 'not newer', input: answer({ current: '0.2.3', recommended: true }), expected: null },
    { name: 'unreadable installed version', input: answer({ installed: 'dev', recommended: true }), expected: null },
    { name: 'not ok', input: answer({ ok: false, recommended: true }), expected: null },
    { name: 'url does not parse', input: answer({ recommended: true, url: 'not a url' }), expected: null },
    { name: 'no answer', input: null, expected: null },
    { name: 'no release', input: { ok: true, policy: {}, installed_version: '0.2.3' }, expected: null },
  ];
  for (const { name, input, expected } of cases) {
    const notice = evaluateUpdatePolicy(input, HOSTS);
    if (expected === null) assert.equal(notice, null, name);
    else {
      assert.ok(notice, name);
      assert.equal(notice.version, expected.version, name);
      assert.equal(notice.required, expected.required, name);
    }
  }
});

test('the notice carries the download address in its normal form', () => {
  const notice = evaluateUpdatePolicy(answer({ recommended: true, url: 'HTTPS://Kelvaro.AI/a b' }), HOSTS);
  assert.equal(notice.url, 'https://kelvaro.ai/a%20b');
});
