// What images a scene still needs before its visual can be made: the product photo and the
// scene reference image, under a badge that the page's badge refresh keeps current.

import { escapeHtml } from '../common/escape.js';
import { sceneImageRequirement } from '../scene/scene-states.js';
import { attrs, button } from './card-parts.js';
import { renderProductReference } from './product-reference.js';

export function renderImageRequirements(scene, model) {
  const requirement = sceneImageRequirement(scene, model);
  if (!scene.productRequired && !requirement.referenceNeeded) return '';
  const n = scene.number;
  const badge = `<span class="sw-image-badge ${requirement.missing ? 'is-required' : 'is-ready'}"${attrs({ 'data-sw-image-label': n })}>`
    + `${escapeHtml(requirement.label || 'Visual Ready')}</span>`;
  const reference = requirement.referenceNeeded
    ? '<div class="sw-reference-requirement"><h4>Scene reference image</h4>'
      + '<p>Choose an image or generate one for this scene.</p><div class="sw-reference-actions">'
      + button('Select Image', { 'data-sw-select-image': n })
      + button(scene.reference ? 'Regenerate Image' : 'Generate Image', { 'data-sw-generate': n, 'data-sw-reference-generate': n }, 'primary')
      + `</div><p class="sw-image-note"${attrs({ 'data-sw-image-note': n })}></p></div>`
    : '';
  return `<section class="sw-image-requirements"${attrs({ 'data-sw-image-requirements': n, 'aria-label': 'Scene image requirements' })}>`
    + `${badge}${scene.productRequired ? renderProductReference(scene) : ''}${reference}</section>`;
}
