// The full-window shell of the product dialogs: a modal overlay labelled by its title that
// keeps the keyboard inside, treats Escape as the dialog's cancel and gives the focus back
// when it closes.

import { escapeHtml } from '../common/escape.js';
import { openDialogFrame } from '../common/dialog-frame.js';

let dialogCount = 0;

// onEscape runs for Escape; the dialog decides whether that closes it.
export function openProductDialog({ extraClass = '', title, body, onEscape }, doc = globalThis.document) {
  const titleId = `kv-product-dialog-title-${++dialogCount}`;
  const frame = openDialogFrame({
    overlayClass: `kv-product-import-overlay ${extraClass}`.trim(),
    markup: `<section class="kv-product-dialog" role="dialog" aria-modal="true" aria-labelledby="${titleId}">
  <h2 id="${titleId}" class="kv-product-dialog-title">${escapeHtml(title)}</h2>
  ${body}
</section>`,
    onEscape: () => onEscape(),
  }, doc);
  return { overlay: frame.overlay, dialog: frame.dialog, close: frame.close, isClosed: frame.isClosed };
}
