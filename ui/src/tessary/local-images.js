// Stored pictures in markup are <img data-local-image="<stored path>"> without a source; this
// fills every one of them on the page, one after another.

import { invoke } from '../native.js';
import { imageDataUrl } from '../escape.js';

export async function loadLocalImages(root = globalThis.document) {
  if (!root) return;
  for (const image of [...root.querySelectorAll('img[data-local-image]')]) {
    try {
      const answer = await invoke('local_image_data_url', { path: image.getAttribute('data-local-image') });
      const source = imageDataUrl(typeof answer === 'string' ? answer : answer && answer.data_url);
      if (source) image.src = source;
    } catch (error) {
      console.error('Reference image load failed', error);
    }
  }
}
