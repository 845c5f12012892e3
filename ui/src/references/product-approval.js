// The dialog in which the user approves the product image the application found, asks for
// another candidate or uploads their own. Answers true once an image is approved, false when
// closed. Approving and uploading are single-flight and keep the dialog open while they run.

import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { errorMessage } from '../common/error-text.js';
import { openDialogFrame } from '../common/dialog-frame.js';

const NO_CANDIDATE = 'No suitable saved image was found. Upload a clear product photo or screenshot, and we will use it for the relevant scenes.';
const NOT_LOADED = 'This image could not be loaded. Try another image or upload your own.';
const CONTROLS = 'button:not([disabled]), a[href]';

let dialogCount = 0;

export function askProductImageApproval({ title = 'Use this product image?', candidates = [], loadImage, approve, upload } = {},
  doc = globalThis.document) {
  return new Promise((resolve) => {
    const titleId = `gp-product-title-${++dialogCount}`;
    const frame = openDialogFrame({
      overlayClass: 'sr-overlay',
      markup: `<div class="gp-product" role="dialog" aria-modal="true" aria-labelledby="${titleId}">
  <header class="gp-product-head"><h2 id="${titleId}">${escapeHtml(title)}</h2><button type="button" class="btn" data-close>Later</button></header>
  <p>Confirm that this shows your selected product. We will reuse approved images where appropriate.</p>
  <div class="gp-candidate" data-candidate></div>
  <p class="gp-error" data-error role="alert"></p>
  <footer class="gp-product-actions">
    <button type="button" class="btn btn-primary" data-use disabled>Use this image</button>
    <button type="button" class="btn" data-next>Show another</button>
    <button type="button" class="btn" data-upload>Upload my own</button>
  </footer>
</div>`,
      dialog: '[role="dialog"]',
      focusable: CONTROLS,
      onEscape: () => close(false),
      busy: () => busy,
      initialFocus: '[data-close]',
    }, doc);
    const { dialog } = frame;
    const area = dialog.querySelector('[data-candidate]');
    const errorLine = dialog.querySelector('[data-error]');
    const useButton = dialog.querySelector('[data-use]');
    const nextButton = dialog.querySelector('[data-next]');
    let list = Array.isArray(candidates) ? candidates : [];
    let index = 0;
    let busy = false;
    let loaded = false;
    let closed = false;
    let showing = 0;

    function close(answer) {
      if (closed) return;
      closed = true;
      frame.close();
      resolve(answer);
    }

    async function show() {
      const turn = ++showing;
      loaded = false;
      useButton.disabled = true;
      errorLine.textContent = '';
      nextButton.disabled = list.length < 2;
      if (list.length === 0) {
        area.textContent = NO_CANDIDATE;
        return;
      }
      const candidate = list[index];
      area.textContent = 'Loading the suggested image…';
      let url;
      try {
        url = await loadImage(candidate);
      } catch (error) {
        // A load finishing after the dialog closed, or after another candidate was asked
        // for, is dropped.
        if (closed || turn !== showing) return;
        errorLine.textContent = errorMessage(error ?? '');
        area.textContent = NOT_LOADED;
        return;
      }
      if (closed || turn !== showing) return;
      const source = imageDataUrl(url);
      if (source === '') {
        area.textContent = NOT_LOADED;
        return;
      }
      const label = `${candidate?.source || 'Saved product image'} · ${index + 1} of ${list.length}`;
      area.innerHTML = `<img alt="Proposed product image" src="${escapeHtml(source)}"><p class="gp-candidate-source">${escapeHtml(label)}</p>`;
      loaded = true;
      useButton.disabled = busy;
    }

    async function useImage() {
      if (!loaded || busy) return;
      busy = true;
      useButton.disabled = true;
      try {
        await approve(list[index]);
      } catch (error) {
        busy = false;
        errorLine.textContent = errorMessage(error ?? '');
        useButton.disabled = !loaded;
        return;
      }
      close(true);
    }

    async function uploadOwn() {
      if (busy) return;
      busy = true;
      let answer;
      try {
        answer = await upload();
      } catch (error) {
        busy = false;
        errorLine.textContent = errorMessage(error ?? '');
        return;
      }
      busy = false;
      if (closed) return;
      if (Array.isArray(answer) && answer.length > 0) {
        list = answer;
        index = 0;
        show();
      }
    }

    dialog.querySelector('[data-close]').addEventListener('click', () => {
      if (!busy) close(false);
    });
    nextButton.addEventListener('click', () => {
      if (list.length < 2) return;
      index = (index + 1) % list.length;
      show();
    });
    useButton.addEventListener('click', useImage);
    dialog.querySelector('[data-upload]').addEventListener('click', uploadOwn);
    show();
  });
}
