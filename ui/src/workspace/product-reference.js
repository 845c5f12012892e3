// The product image block of a scene: which product photo its reference image will use, with
// a previews slot that the controller fills once matching has run.

import { escapeHtml } from '../common/escape.js';
import { attrs, button } from './card-parts.js';

const NEED = 'Use a real photo or screenshot showing the product detail described in this scene.';

export function renderProductReference(scene) {
  const n = scene.number;
  const chosen = Array.isArray(scene.productImageIds) && scene.productImageIds.length > 0;
  const heading = chosen ? 'Product image selected' : 'Add a product image';
  return `<section class="sw-product-reference"${attrs({ 'data-sw-product-reference': n })}>`
    + `<h4 class="sw-product-heading">${heading}</h4>`
    + `<p class="sw-product-need">${escapeHtml(scene.productImageNeed || NEED)}</p>`
    + `<p class="sw-product-status"${attrs({ 'data-sw-product-status': n })} role="status">${chosen ? 'Product image selected' : 'Checking saved images for a suitable match…'}</p>`
    + `<div class="sw-product-previews"${attrs({ 'data-sw-product-previews': n })}></div>`
    + '<div class="sw-product-actions">'
    + (chosen
      ? button('Change Product Image', { 'data-sw-product-reference-add': n })
      : button('Select Product Image', { 'data-sw-product-reference-add': n }, 'primary'))
    + button('Upload product image', { 'data-sw-product-upload': n }, 'small')
    + '</div></section>';
}
