// The dialog in which the user picks an already saved finished video or graphic for a scene.
// Previews load three at a time and stop once the dialog is closed; a candidate that is not
// yet a workspace asset is imported once, for its preview and for the final choice alike.

import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { frameOf } from '../common/dialog-frame.js';
import { formatMediaDuration, isGraphicAsset, isVideoAsset } from './finished-media.js';
import { showModalError } from '../common/media-modal.js';
import { answerDataUrl } from '../guides/guide-values.js';
import { localImageDataUrl } from '../api/desktop.js';
import { capcutSceneThumbnail } from '../api/capcut.js';

const PREVIEW_WORKERS = 3;

const dataUrlOf = (answer) => imageDataUrl(answerDataUrl(answer));
const assetOf = (answer) => (answer?.asset_uuid ? answer : answer?.asset ?? null);

export function chooseFinishedMedia({ candidates = [], graphic = false, overlay, invoke, importExisting }, doc = globalThis.document) {
  return new Promise((resolve) => {
    const kind = graphic ? 'image' : 'video';
    const loading = graphic ? 'Image preview loading…' : '▶ Video preview loading…';
    const options = candidates.map((candidate, index) => `<button type="button" class="kv-media-option" data-media-option="${index}" data-media-kind="${kind}" aria-pressed="false">
  <span class="kv-media-preview" data-media-preview>${escapeHtml(loading)}</span>
  <span class="kv-media-option-label">${escapeHtml(candidate.label)}</span>
  <span class="kv-media-option-name">${escapeHtml(candidate.name)}</span>
  <span class="kv-media-option-duration">${escapeHtml(graphic ? 'Still image' : formatMediaDuration(candidate.duration))}</span>
</button>`).join('');
    const body = `<p class="kv-media-help">Select a preview, then choose Use selected. Preview failures do not remove your saved files.</p>
<div class="kv-media-options" role="group" aria-label="Available media">${options}</div>`;
    const dialog = overlay(graphic ? 'Choose a finished graphic' : 'Choose a finished video', body);
    const frame = frameOf(dialog);
    const closeButton = dialog.querySelector('.prep-close');
    const useButton = doc.createElement('button');
    useButton.type = 'button';
    useButton.className = 'btn btn-primary';
    useButton.textContent = 'Use selected';
    useButton.disabled = true;
    dialog.querySelector('.kv-modal-buttons')?.appendChild(useButton);
    const optionButtons = [...dialog.querySelectorAll('[data-media-option]')];

    let closed = false;
    let busy = false;
    let selected = -1;
    const imports = new Map();

    // One import per candidate, shared by its preview and the final choice; a failed import
    // is forgotten so that the next use tries again.
    function candidateAsset(index) {
      const candidate = candidates[index];
      if (candidate.asset) return Promise.resolve(candidate.asset);
      if (!imports.has(index)) {
        const pending = Promise.resolve()
          .then(() => importExisting(candidate.path))
          .then((answer) => {
            const asset = assetOf(answer);
            if (!asset) throw new Error('The selected file could not be saved.');
            return asset;
          });
        pending.catch(() => imports.delete(index));
        imports.set(index, pending);
      }
      return imports.get(index);
    }

    async function previewUrl(index) {
      const candidate = candidates[index];
      if (graphic) return imageDataUrl(await localImageDataUrl(candidate.path || candidate.asset?.path));
      const asset = await candidateAsset(index);
      if (!asset.has_video) throw new Error('Video unavailable');
      const duration = Number(candidate.duration ?? asset.duration_seconds) || 0;
      return imageDataUrl(await capcutSceneThumbnail(asset.asset_uuid, Math.min(0.5, Math.max(0, duration / 2)), invoke));
    }

    function showPreview(index, url) {
      if (closed) return;
      const area = optionButtons[index].querySelector('[data-media-preview]');
      if (url) {
        const image = doc.createElement('img');
        image.alt = graphic ? 'Graphic preview' : 'Video preview';
        image.src = url;
        area.replaceChildren(image);
      } else {
        area.textContent = graphic ? 'Image preview unavailable' : '▶ Video preview unavailable';
      }
    }

    let next = 0;
    async function previewWorker() {
      while (!closed && next < candidates.length) {
        const index = next;
        next += 1;
        let url = '';
        try {
          url = await previewUrl(index);
        } catch {
          url = '';
        }
        showPreview(index, url);
      }
    }

    function finish(value) {
      if (closed) return;
      closed = true;
      frame.close();
      resolve(value);
    }

    // While the choice is being added the frame refuses Escape and the backdrop, and the close
    // button is disabled.
    function setBusy(on) {
      busy = on;
      frame.setBusy(on, [closeButton]);
    }

    async function useSelected() {
      if (busy || selected < 0) return;
      setBusy(true);
      useButton.disabled = true;
      useButton.textContent = 'Adding…';
      try {
        const asset = await candidateAsset(selected);
        if (!(graphic ? isGraphicAsset(asset) : isVideoAsset(asset))) {
          throw new Error('The selected file is not compatible. Choose another file.');
        }
        busy = false;
        finish(asset);
      } catch (error) {
        busy = false;
        if (closed) return;
        showModalError(dialog, error);
        useButton.textContent = 'Use selected';
        useButton.disabled = false;
        setBusy(false);
      }
    }

    optionButtons.forEach((button, index) => {
      button.addEventListener('click', () => {
        if (busy) return;
        selected = index;
        optionButtons.forEach((other, i) => other.setAttribute('aria-pressed', String(i === index)));
        useButton.disabled = false;
      });
    });
    useButton.addEventListener('click', useSelected);
    closeButton.addEventListener('click', () => { if (!busy) finish(null); });
    // The image frame answers Escape with its close button; a click beside it cancels too.
    frame.onBackdrop = () => finish(null);
    optionButtons[0]?.focus();

    for (let worker = 0; worker < Math.min(PREVIEW_WORKERS, candidates.length); worker += 1) previewWorker();
  });
}
