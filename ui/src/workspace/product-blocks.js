// The product image blocks of the mounted page, brought up to date once automatic matching
// has chosen what it could: heading, status, button and a preview of each chosen image.

import { productImageDataUrl } from '../api/products.js';
import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { matchWorkspaceProducts } from './workspace-references-match.js';

export const MATCHING_FAILED = 'Automatic matching could not finish. Select or upload an image, then use Generate Missing Reference Images to retry.';
const PREVIEW_FAILED = 'The selected image could not be previewed. Choose a replacement if it is unavailable.';

const listOf = (value) => (Array.isArray(value) ? value : []);
const inScope = (scope, attribute, n) => [...scope.querySelectorAll(`[${attribute}="${CSS.escape(String(n))}"]`)];

function statusText(guide, scene, chosen) {
  const auto = guide.references?.workspace_auto_sources ?? {};
  if (chosen.length > 0 && (auto[scene.number] ?? auto[String(scene.number)])) {
    return 'Product image selected automatically. Reused for matching scenes; change it if needed.';
  }
  if (chosen.length > 0) return 'Product image selected.';
  return `Add a product image: ${scene.productImageNeed}`;
}

/** Redraws scene `scene`'s product block from the guide; `images` are the product's images. */
export function updateProductBlock(scope, guide, scene, images) {
  const n = scene.number;
  const chosen = listOf(guide.references?.scene_asset_uuids?.[n] ?? guide.references?.scene_asset_uuids?.[String(n)]);
  scene.productImageIds = chosen;
  const selected = chosen.length > 0;
  for (const status of inScope(scope, 'data-sw-product-status', n)) status.textContent = statusText(guide, scene, chosen);
  for (const block of inScope(scope, 'data-sw-product-reference', n)) {
    const heading = block.querySelector('h1, h2, h3, h4, h5, h6');
    if (heading) heading.textContent = selected ? 'Product image selected' : 'Add a product image';
  }
  for (const button of inScope(scope, 'data-sw-product-reference-add', n)) {
    if (!button.closest('[data-sw-product-reference]')) continue;
    button.textContent = selected ? 'Change image' : 'Select product image';
    button.classList.toggle('btn-primary', !selected);
  }
  for (const previews of inScope(scope, 'data-sw-product-previews', n)) {
    previews.innerHTML = chosen.map((id) => {
      const image = listOf(images).find((item) => item && String(item.asset_uuid) === String(id));
      return `<img data-sw-product-image="${escapeHtml(id)}" alt="${escapeHtml(image?.original_filename || 'Selected product image')}">`;
    }).join('');
    for (const picture of previews.querySelectorAll('img')) {
      productImageDataUrl(picture.getAttribute('data-sw-product-image')).then((url) => {
        const source = imageDataUrl(url);
        if (!source) throw new Error(PREVIEW_FAILED);
        picture.src = source;
      }).catch(() => {
        if (!picture.isConnected) return;
        picture.remove();
        for (const status of inScope(scope, 'data-sw-product-status', n)) status.textContent = PREVIEW_FAILED;
      });
    }
  }
}

/** Runs the automatic matching for the mounted page and shows its outcome in the blocks. */
export async function showMatchedProducts(handle, ctx) {
  const scenes = ctx.model().scenes.filter((scene) => scene.productRequired);
  if (scenes.length === 0) return;
  let images;
  try {
    images = await matchWorkspaceProducts(ctx.guide, ctx.record, ctx.model().scenes, { match: true }, ctx.doc);
  } catch {
    if (!handle.scope.isConnected) return;
    handle.complete?.();
    for (const status of handle.scope.querySelectorAll('[data-sw-product-status]')) status.textContent = MATCHING_FAILED;
    return;
  }
  if (!handle.scope.isConnected) return;
  handle.complete?.();
  for (const scene of scenes) updateProductBlock(handle.scope, ctx.guide, scene, images);
  handle.badges();
}
