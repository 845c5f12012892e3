// The full-window shell of the guide dialogs: an overlay holding one modal section that keeps
// the focus inside, treats Escape, a click outside it and its × as cancel, and gives the focus
// back when it closes.

import { openDialogFrame } from '../common/dialog-frame.js';

// markup: the section's own markup (escaped by the caller). onCancel runs after a cancel.
export function openPrepOverlay(markup, onCancel = () => {}, doc = globalThis.document) {
  function cancel() {
    if (frame.isClosed()) return;
    frame.close();
    onCancel();
  }
  const frame = openDialogFrame({
    overlayClass: 'production-prep-overlay',
    markup,
    onEscape: cancel,
    onBackdrop: cancel,
  }, doc);
  const { dialog } = frame;
  const closeButton = dialog.querySelector('.prep-close');
  if (closeButton) closeButton.addEventListener('click', cancel);
  return { dialog, close: frame.close, cancel };
}
