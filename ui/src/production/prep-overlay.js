// The full-window shell of the guide dialogs: an overlay holding one modal section that keeps
// the focus inside, treats Escape, a click outside it and its × as cancel, and gives the focus
// back when it closes.

import { wrapTab, restoreFocus } from '../focus-trap.js';

// markup: the section's own markup (escaped by the caller). onCancel runs after a cancel.
export function openPrepOverlay(markup, onCancel = () => {}, doc = globalThis.document) {
  const previous = doc.activeElement;
  const overlay = doc.createElement('div');
  overlay.className = 'production-prep-overlay';
  overlay.innerHTML = markup;
  const dialog = overlay.firstElementChild;
  let open = true;

  function close() {
    if (!open) return;
    open = false;
    doc.removeEventListener('keydown', onKey, true);
    overlay.remove();
    restoreFocus(previous);
  }
  function cancel() {
    if (!open) return;
    close();
    onCancel();
  }
  function onKey(event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      cancel();
      return;
    }
    wrapTab(event, dialog);
  }

  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) cancel();
  });
  const closeButton = dialog.querySelector('.prep-close');
  if (closeButton) closeButton.addEventListener('click', cancel);
  doc.addEventListener('keydown', onKey, true);
  doc.body.appendChild(overlay);
  return { dialog, close, cancel };
}
