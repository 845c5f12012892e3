// A full-window viewer for one stored reference image, with its download. At most one is open.
// Its sizes sit on the elements themselves, so they hold whatever the style sheet says.

import { localImageDataUrl } from '../api/desktop.js';
import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { openDialogFrame } from '../common/dialog-frame.js';
import { downloadReferenceImage, referenceImageFileName } from './reference-image-download.js';
import { errorMessage } from '../common/error-text.js';

export async function openReferenceImageViewer(path, title, doc = globalThis.document) {
  for (const open of doc.querySelectorAll('.reference-modal')) open.remove();
  const win = doc.defaultView;
  let source;
  try {
    source = imageDataUrl(await localImageDataUrl(path));
  } catch (error) {
    win.alert(`Could not open image: ${errorMessage(error)}`);
    return;
  }
  const overlay = doc.createElement('div');
  overlay.className = 'reference-modal';
  overlay.style.cssText = 'position:fixed;inset:0;z-index:2147483000;background:rgba(18,21,31,.82);'
    + 'display:flex;align-items:center;justify-content:center;padding:24px;';
  overlay.innerHTML = `<div class="reference-modal-card" style="background:#fff;width:min(920px,94vw);max-height:94vh;border-radius:16px;padding:14px;display:flex;flex-direction:column;">
  <div class="reference-modal-head" style="display:flex;align-items:center;justify-content:space-between;gap:12px;">
    <strong>${escapeHtml(title)}</strong>
    <button type="button" class="btn btn-compact" data-modal-close>Close</button>
  </div>
  <img alt="${escapeHtml(title)}" style="max-height:72vh;max-width:100%;object-fit:contain;margin:12px 0;border-radius:10px;align-self:center;">
  <div class="reference-modal-actions" style="display:flex;justify-content:flex-end;">
    <button type="button" class="btn btn-primary" data-modal-download>Download Image</button>
  </div>
</div>`;
  if (source) overlay.querySelector('img').src = source;
  const closeButton = overlay.querySelector('[data-modal-close]');
  const downloadButton = overlay.querySelector('[data-modal-download]');
  // The keyboard stays inside the viewer: Tab moves between its two buttons, Escape closes it.
  const frame = openDialogFrame({
    overlay,
    keys: 'overlay',
    onEscape: () => close(),
    onBackdrop: () => close(),
    initialFocus: closeButton,
    focusOptions: { preventScroll: true },
  }, doc);
  const close = () => frame.close();
  closeButton.addEventListener('click', close);
  downloadButton.addEventListener('click', () => {
    downloadReferenceImage(path, referenceImageFileName(title), win);
  });
}
