// The full-window shell of the product dialogs: a modal overlay labelled by its title that
// keeps the keyboard inside, treats Escape as the dialog's cancel and gives the focus back
// when it closes.

import { escapeHtml } from '../escape.js';
import { wrapTab, restoreFocus } from '../focus-trap.js';

let dialogCount = 0;

// onEscape runs for Escape; the dialog decides whether that closes it.
export function openProductDialog({ extraClass = '', title, body, onEscape }, doc = globalThis.document) {
  const previous = doc.activeElement;
  const titleId = `kv-product-dialog-title-${++dialogCount}`;
  const overlay = doc.createElement('div');
  overlay.className = `kv-product-import-overlay ${extraClass}`.trim();
  overlay.innerHTML = `<section class="kv-product-dialog" role="dialog" aria-modal="true" aria-labelledby="${titleId}">
  <h2 id="${titleId}" class="kv-product-dialog-title">${escapeHtml(title)}</h2>
  ${body}
</section>`;
  const dialog = overlay.querySelector('section');
  let closed = false;

  function onKey(event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      onEscape();
      return;
    }
    wrapTab(event, dialog);
  }

  function close() {
    if (closed) return;
    closed = true;
    doc.removeEventListener('keydown', onKey, true);
    overlay.remove();
    restoreFocus(previous);
  }

  doc.addEventListener('keydown', onKey, true);
  doc.body.appendChild(overlay);
  return { overlay, dialog, close, isClosed: () => closed };
}
