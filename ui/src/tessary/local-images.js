// Stored pictures in markup are <img data-local-image="<stored path>"> without a source; this
// fills every one of them on the page, one after another.

import { localImageDataUrl } from '../api/desktop.js';
import { imageDataUrl } from '../common/escape.js';

export async function loadLocalImages(root = globalThis.document) {
  if (!root) return;
  for (const image of [...root.querySelectorAll('img[data-local-image]')]) {
    try {
      const source = imageDataUrl(await localImageDataUrl(image.getAttribute('data-local-image')));
      if (source) image.src = source;
    } catch (error) {
      console.error('Reference image load failed', error);
    }
  }
}
