// The size a library thumbnail is scaled to: it covers the row's frame at the screen's density,
// keeps its proportions, and is never made larger than the picture it comes from.
import test from 'node:test';
import assert from 'node:assert/strict';
import { coverSize, THUMBNAIL_BOX } from '../../src/library/thumbnail-picture.js';

test('coverSize covers the box at the pixel ratio, keeps proportions and never enlarges', () => {
  const cases = [
    // picture, ratio, scaled
    [[768, 1365], 1, [120, 214]],
    [[768, 1365], 2, [240, 427]],
    [[1365, 768], 1, [267, 150]],
    [[1000, 1000], 1.5, [225, 225]],
    [[320, 568], 1, [120, 213]],
    [[100, 100], 1, [100, 100]],
    [[200, 120], 1, [200, 120]],
    [[768, 1365], 3, [360, 640]],
  ];
  for (const [[width, height], ratio, expected] of cases) {
    const size = coverSize({ width, height }, THUMBNAIL_BOX, ratio);
    assert.deepEqual([size.width, size.height], expected, `${width}x${height} at ${ratio}`);
  }
});
