import test from 'node:test';
import assert from 'node:assert/strict';
import { platformProfile, defaultVisualOptions } from '../../src/common/platforms.js';
import { createGuideChangeQueue } from '../../src/common/guide-order.js';

test('platform profiles: presenter options, labels and the HeyGen fallback', () => {
  assert.deepEqual(platformProfile('invideo').presenterOptions.map((o) => o.value), ['no_avatar', 'kelvaro_avatar']);
  assert.equal(platformProfile('self_shoot').masterLabel, 'Background / Set Inspiration');
  assert.equal(platformProfile('arcads').presenterOptions[0].label, 'Arcads Actor');
  for (const key of ['unknown', '', undefined, 'toString', '__proto__']) {
    assert.equal(platformProfile(key).name, 'HeyGen', `key ${key}`);
  }
  assert.deepEqual(defaultVisualOptions('self_shoot'), { presenter: 'creator', master: true, scenes: true });
  assert.deepEqual(defaultVisualOptions('capcut'), { presenter: 'kelvaro_avatar', master: true, scenes: true });
  assert.throws(() => { platformProfile('heygen').presenterOptions.push({}); });
});

test('guide changes are applied and saved in call order, each save seeing earlier edits', async () => {
  const saved = [];
  const releases = [];
  const save = (guide) => new Promise((resolve, reject) => {
    saved.push([...guide.edits]);
    releases.push({ resolve, reject });
  });
  const apply = createGuideChangeQueue(save);
  const guide = { edits: [] };
  const other = { edits: [] };
  const first = apply(guide, (g) => g.edits.push('a'));
  const second = apply(guide, (g) => g.edits.push('b'));
  const independent = apply(other, (g) => g.edits.push('x'));
  await new Promise((resolve) => setImmediate(resolve));
  // The other guide does not wait for the first guide's save; the second edit does.
  assert.deepEqual(saved, [['a'], ['x']]);
  releases[0].reject(new Error('disk full'));
  await assert.rejects(first, /disk full/);
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(saved, [['a'], ['x'], ['a', 'b']], 'a failed save does not stop the next change');
  releases[1].resolve();
  releases[2].resolve();
  await Promise.all([second, independent]);
});
