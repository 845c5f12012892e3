// The optional image panel of a Record Myself scene. A scene's card appears twice on the page
// (in the Record step and in the detailed plan), so every change is drawn into each copy.

import { escapeHtml } from '../common/escape.js';
import { loadLocalImages } from '../tessary/local-images.js';
import { announceSceneImage } from '../common/scene-image-saved.js';

export const PANEL_TEXT = 'Film this scene yourself, upload an image, or generate an optional visual. Images are never needed to use the script or download the guide.';

function previewMarkup(number, path) {
  return `<button type="button" class="guide-ref-preview" data-shoot-image-view="${escapeHtml(number)}"><img data-local-image="${escapeHtml(path)}" alt="${escapeHtml(`Scene ${number}`)}"></button>
      <button type="button" class="btn btn-compact" data-shoot-image-download="${escapeHtml(number)}">Download Image</button>`;
}

function actionButtons(number, hasImage) {
  return `<button type="button" class="btn btn-compact" data-shoot-image-generate="${escapeHtml(number)}">${hasImage ? 'Regenerate' : 'Generate Optional Image'}</button>
  <button type="button" class="btn btn-compact" data-shoot-image-upload="${escapeHtml(number)}">Upload Image</button>`;
}

/** The panel's markup; `image` is the scene's stored image entry or nothing. */
export function sceneImagePanel(number, image) {
  const path = image && image.path ? image.path : '';
  return `<details class="shoot-image-panel" data-shoot-image-panel="${escapeHtml(number)}">
  <summary>Optional Scene / B-roll Image</summary>
  <p class="muted">${escapeHtml(PANEL_TEXT)}</p>
  <div class="shoot-image-preview" data-shoot-image-preview>${path ? previewMarkup(number, path) : ''}</div>
  <div class="shoot-image-sources" data-shoot-image-sources></div>
  <div class="shoot-image-actions" data-shoot-image-actions>${actionButtons(number, path !== '')}</div>
  <div class="status hidden" data-shoot-image-status role="status"></div>
</details>`;
}

export function scenePanels(root, number) {
  return [...root.querySelectorAll('[data-shoot-image-panel]')]
    .filter((panel) => panel.getAttribute('data-shoot-image-panel') === String(number));
}

/** Draws a scene's new image into every copy of its panel and tells the scene workspace. */
export function showSceneImage(root, number, image) {
  for (const panel of scenePanels(root, number)) {
    panel.querySelector('[data-shoot-image-preview]').innerHTML = previewMarkup(number, image.path);
    const generate = panel.querySelector('[data-shoot-image-generate]');
    if (generate) generate.textContent = 'Regenerate';
  }
  announceSceneImage(root, number, image);
  return loadLocalImages(root);
}

/** Writes a text into the status line of every copy of a scene's panel. */
export function showPanelStatus(root, number, text, kind = '') {
  for (const panel of scenePanels(root, number)) {
    const status = panel.querySelector('[data-shoot-image-status]');
    status.className = `status ${kind}`;
    status.textContent = text;
  }
}
