// The scene check boxes of a guide view and the confirmation before scene images are
// generated again.

import { escapeHtml } from '../common/escape.js';
import { openMediaModal } from '../common/media-modal.js';

export function checkedSceneNumbers(doc = globalThis.document) {
  return [...doc.querySelectorAll('[data-kv-check]:checked')]
    .map((box) => Number(box.getAttribute('data-kv-check')))
    .filter((number) => Number.isFinite(number));
}

// Answers the numbers still ticked when confirmed, an empty list when closed.
export function confirmSceneRegeneration(numbers, doc = globalThis.document) {
  const boxes = (Array.isArray(numbers) ? numbers : []).map((number) => `<label class="kv-confirm-scene"><input type="checkbox" data-confirm-scene="${escapeHtml(number)}" checked> Scene ${escapeHtml(number)}</label>`).join('');
  const dialog = openMediaModal('Generate new scene images', `<p>The newly generated image will replace the current image, but the previous image will still be available.</p>
<div class="kv-confirm-scenes">${boxes}</div>
<button type="button" class="btn btn-primary" data-confirm-regenerate>Save</button>`, doc);
  const overlay = dialog.parentElement;
  return new Promise((resolve) => {
    dialog.querySelector('[data-confirm-regenerate]').addEventListener('click', () => {
      const chosen = [...dialog.querySelectorAll('[data-confirm-scene]:checked')].map((box) => Number(box.getAttribute('data-confirm-scene')));
      overlay.remove();
      resolve(chosen);
    });
    dialog.querySelector('.prep-close').addEventListener('click', () => resolve([]));
  });
}
