// The product requests of the product dialogs (and of the scene workspace): local photo
// choice and upload, and every product-page request, through one function.

import { openFileDialog, chosenPaths } from '../api/native.js';
import { importProductUrl, prepareProductUploadImage, uploadProductAsset } from '../api/products.js';
import { askChoice } from '../common/ask-choice.js';
import { escapeHtml } from '../common/escape.js';

export const PHOTO_CATEGORIES = [
  { value: 'product_image', importLabel: 'Product hero', editorLabel: 'Product photo' },
  { value: 'logo', importLabel: 'Brand logo', editorLabel: 'Logo' },
  { value: 'packaging', importLabel: 'Packaging / label', editorLabel: 'Packaging / label' },
  { value: 'prepared_result', importLabel: 'Prepared result / contents', editorLabel: 'Prepared result' },
  { value: 'in_use', importLabel: 'Product in use', editorLabel: 'Product in use' },
  { value: 'service_visual', importLabel: 'Service visual', editorLabel: 'Service visual' },
];

export function categoryOptions(selected, labelKey) {
  return PHOTO_CATEGORIES.map((category) => {
    const mark = category.value === selected ? ' selected' : '';
    return `<option value="${category.value}"${mark}>${escapeHtml(category[labelKey])}</option>`;
  }).join('');
}

export const PHOTO_FILTER = {
  name: 'Product photos — JPG, PNG, WebP, SVG or AVIF, up to 5 MB each',
  extensions: ['jpg', 'jpeg', 'png', 'webp', 'svg', 'avif'],
};

export async function productImportRequest(request) {
  const action = request && request.action;
  if (action === 'pick_local') {
    const paths = chosenPaths(await openFileDialog({ multiple: true, filters: [PHOTO_FILTER] }));
    const images = await Promise.all(paths.map((sourcePath) => prepareProductUploadImage(sourcePath)));
    return { images };
  }
  if (action === 'upload_local') {
    return uploadProductAsset(Number(request.product_service_id), request.asset_type, request.path);
  }
  return importProductUrl(request);
}

// The confirmations of the product screens: only "Continue" confirms.
export async function confirmProductAction(title, text) {
  const answer = await askChoice({
    title,
    body: `<p>${escapeHtml(text)}</p>`,
    choices: [{ value: 'continue', label: 'Continue', primary: true }, { value: 'cancel', label: 'Cancel' }],
  });
  return answer === 'continue';
}

export function plural(count, word) {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}
