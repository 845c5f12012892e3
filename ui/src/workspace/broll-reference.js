// The prompt of a scene's reference image, to copy into another image tool, and the saved
// image itself to download.

import { escapeHtml } from '../common/escape.js';
import { attrs, button } from './card-parts.js';

export function renderBrollReferencePrompt(scene) {
  const n = scene.number;
  return `<section class="sw-broll-reference"${attrs({ 'data-sw-broll-reference': n })}>`
    + '<label class="sw-field"><span class="sw-field-label">Reference image prompt</span>'
    + `<textarea class="input" rows="5" readonly>${escapeHtml(scene.imagePrompt || 'Open this scene to load its reference-image prompt.')}</textarea></label>`
    + '<div class="sw-inline-actions">'
    + button('Copy image prompt', { 'data-sw-copy-image-prompt': n }, 'small')
    + (scene.reference ? button('Download Image', { 'data-sw-download-reference': n }, 'small') : '')
    + '</div></section>';
}
