// The product requests of the product dialogs (and of the scene workspace): local photo
// choice and upload, and every product-page request, through one function.

import { invoke, openFileDialog, chosenPaths } from '../native.js';
import { askChoice } from '../production/ask-choice.js';
import { escapeHtml } from '../escape.js';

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

const OUTDATED_IMPORT = /product_url_import[\s\S]*(?:unknown|not found|not registered)|(?:unknown|not found|not registered)[\s\S]*product_url_import/i;

export const PHOTO_FILTER = {
  name: 'Product photos — JPG, PNG, WebP, SVG or AVIF, up to 5 MB each',
  extensions: ['jpg', 'jpeg', 'png', 'webp', 'svg', 'avif'],
};

export async function productImportRequest(request) {
  const action = request && request.action;
  if (action === 'pick_local') {
    const paths = chosenPaths(await openFileDialog({ multiple: true, filters: [PHOTO_FILTER] }));
    const images = await Promise.all(paths.map((sourcePath) => invoke('prepare_product_upload_image', { sourcePath })));
    return { images };
  }
  if (action === 'upload_local') {
    return invoke('desktop_product_asset_upload', {
      productServiceId: Number(request.product_service_id),
      assetType: request.asset_type,
      sourcePath: request.path,
    });
  }
  try {
    return await invoke('product_url_import', { payload: request });
  } catch (error) {
    const text = typeof error === 'string' ? error : String(error && error.message ? error.message : error);
    if (OUTDATED_IMPORT.test(text)) {
      throw 'This desktop version needs an update before it can read product URLs. Install the rebuilt desktop app.';
    }
    throw error;
  }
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
