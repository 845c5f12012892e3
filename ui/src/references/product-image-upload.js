// "Upload Product/Service images": picks files, prepares each (SVG and AVIF become PNG),
// uploads them under a category, and follows each image's analysis until it settles.
// A category the user changes is saved at once and never overwritten by an older answer.

import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { chosenPaths, openFileDialog } from '../api/native.js';
import {
  prepareProductUploadImage, productUploadSettings, refreshProductUploadAnalysis, setProductImageCategory, uploadProductAsset,
} from '../api/products.js';
import { openMediaModal, showModalError } from '../common/media-modal.js';
import { productImageCategories, productImageCategoryLabel } from './product-image-categories.js';
import { errorMessage } from '../common/error-text.js';

const UPLOAD_FILTER = { name: 'Product/Service images — JPG, PNG, WebP, SVG or AVIF, maximum 5 MB each', extensions: ['jpg', 'jpeg', 'png', 'webp', 'svg', 'avif'] };
const REFRESH_MS = 2500;
const READY = 'Ready to upload — category will be selected and saved automatically.';

const fileName = (path) => String(path).split(/[\\/]/).pop();

export function uploadCostLine(settings, failure) {
  const tail = ' We select and save the category automatically after analysis. Change it below if needed — changes save immediately.';
  if (failure !== null && failure !== undefined) return `Analysis unavailable: ${failure}. Images will still be saved.${tail}`;
  if (settings && settings.payment_source === 'platform_credits') return `${settings.credits_per_image} credits per new image analyzed. Cached images are not charged again.${tail}`;
  return `Analysis uses your OpenAI API key. Cached image analyses are reused.${tail}`;
}

// The state box of an uploaded image: its text and whether the analysis is still running.
export function uploadedImageState(asset, uploadMessage) {
  const analysis = (asset && asset.image_analysis) || {};
  const status = analysis.status;
  const label = productImageCategoryLabel(asset && asset.asset_type);
  const running = status === 'queued' || status === 'processing';
  if (analysis.recommended_category) {
    const source = asset.category_selection_source === 'manual'
      ? 'Your category choice is saved.'
      : asset.category_selection_source === 'automatic' ? 'Category selected and saved automatically.' : 'Current category is saved.';
    const logo = asset.logo_only ? ' This is a logo-only image, not a physical-product photo.' : '';
    return { text: `✓ Saved as ${label}. ${source} Change the category if needed — changes save immediately. ${analysis.category_reason ?? ''}${logo}`, running };
  }
  if (status === 'completed') return { text: `✓ Saved as ${label}. Saved analysis reused. Changes save immediately.`, running };
  if (status === 'failed') return { text: `Image saved. Analysis failed: ${analysis.error_message || 'Please retry Suggest Images later.'}`, running };
  if (status === 'not_started') return { text: `Image saved; analysis has not started. ${uploadMessage || 'Check credits/API settings; Suggest Images can analyze it later.'}`, running };
  return { text: 'Analyzing image… We will select and save its category automatically.', running };
}

const categoryOptions = (selected) => productImageCategories
  .map((category) => `<option value="${escapeHtml(category.key)}"${category.key === selected ? ' selected' : ''}>${escapeHtml(category.label)}</option>`)
  .join('');

export async function uploadProductImages(guide, record, preset = null, doc = globalThis.document) {
  const paths = chosenPaths(await openFileDialog({ multiple: true, filters: [UPLOAD_FILTER] }));
  if (paths.length === 0) return [];
  const preparations = paths.map((path) => prepareProductUploadImage(path));
  for (const preparation of preparations) preparation.catch(() => {});
  let settings = null;
  let settingsFailure = null;
  try {
    settings = await productUploadSettings();
  } catch (error) {
    settingsFailure = errorMessage(error);
  }

  const category = preset || 'product_image';
  const productName = (record && record.product_service_name) || '';
  const rows = paths.map((path, index) => ({ index, path, category, revision: 0, saving: false, asset: null, prepared: null, failure: null }));
  const body = `<p class="muted">${escapeHtml(productName)} · JPG, PNG, WebP, SVG or AVIF, maximum 5 MB each. SVG/AVIF images are converted automatically. Up to 40 images.</p>
<p class="muted kv-upload-cost">${escapeHtml(uploadCostLine(settings, settingsFailure))}</p>
<div class="kv-upload-rows">${rows.map((row) => `<div class="kv-upload-row" data-upload-row="${row.index}">
  <img class="kv-upload-preview" alt="${escapeHtml(fileName(row.path))}">
  <span class="kv-upload-name">${escapeHtml(fileName(row.path))}</span>
  <select data-upload-category aria-label="Category">${categoryOptions(row.category)}</select>
  <div class="kv-upload-state kv-upload-pending" data-upload-state>${escapeHtml(READY)}</div>
</div>`).join('')}</div>
<button type="button" class="btn hidden" id="kv-done-uploads">Use saved images</button>
<button type="button" class="btn btn-primary" id="kv-save-uploads">Save</button>`;
  const dialog = openMediaModal('Upload Product/Service images', body, doc);
  const overlay = dialog.parentElement;
  const saveButton = dialog.querySelector('#kv-save-uploads');
  const doneButton = dialog.querySelector('#kv-done-uploads');
  // "Use saved images" sits beside Save in the footer.
  saveButton.before(doneButton);
  const rowElement = (row) => dialog.querySelector(`[data-upload-row="${row.index}"]`);
  const select = (row) => rowElement(row).querySelector('[data-upload-category]');
  const setState = (row, text, running) => {
    const box = rowElement(row).querySelector('[data-upload-state]');
    box.textContent = text;
    box.classList.toggle('kv-upload-pending', running);
    box.classList.toggle('kv-upload-saved', !running);
  };

  let closed = false;
  let timer = null;
  const cancelRefresh = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  let finish;
  const finished = new Promise((resolve) => { finish = resolve; });
  const close = () => {
    if (closed) return;
    closed = true;
    cancelRefresh();
    overlay.remove();
    finish(rows.filter((row) => row.asset).map((row) => row.asset));
  };
  dialog.querySelector('.prep-close').addEventListener('click', close);
  doneButton.addEventListener('click', close);

  preparations.forEach((preparation, index) => {
    preparation.then((prepared) => {
      rows[index].prepared = prepared;
      const source = imageDataUrl(prepared && prepared.data_url);
      if (source && !closed) rowElement(rows[index]).querySelector('img').src = source;
    }, (error) => {
      rows[index].failure = errorMessage(error);
      if (!closed) showModalError(dialog, error);
    });
  });

  async function refresh() {
    timer = null;
    const uploaded = rows.filter((row) => row.asset && row.asset.asset_uuid);
    let running = false;
    await Promise.all(uploaded.map(async (row) => {
      if (row.saving) return;
      const revision = row.revision;
      try {
        const asset = await refreshProductUploadAnalysis(String(row.asset.asset_uuid));
        // A category saved meanwhile is newer than this answer.
        if (closed || row.saving || row.revision !== revision) return;
        if (asset) row.asset = { ...row.asset, ...asset };
        if (row.asset.asset_type) {
          row.category = row.asset.asset_type;
          select(row).value = row.category;
        }
        const state = uploadedImageState(row.asset, row.asset.upload_analysis_message);
        setState(row, state.text, state.running);
        if (state.running) running = true;
      } catch (error) {
        if (!closed && row.revision === revision) setState(row, errorMessage(error), false);
      }
    }));
    if (running && !closed && timer === null) timer = setTimeout(refresh, REFRESH_MS);
  }

  for (const row of rows) {
    select(row).addEventListener('change', async () => {
      const chosen = select(row).value;
      if (!row.asset) {
        row.category = chosen;
        return;
      }
      const element = select(row);
      element.disabled = true;
      row.revision += 1;
      row.saving = true;
      cancelRefresh();
      try {
        const asset = await setProductImageCategory(String(row.asset.asset_uuid), chosen);
        row.category = chosen;
        row.asset = { ...row.asset, ...(asset || {}), asset_type: chosen };
        setState(row, `✓ Saved as ${productImageCategoryLabel(chosen)}. Your category choice is saved. Changes save immediately.`, false);
      } catch (error) {
        element.value = row.category;
        showModalError(dialog, error);
      } finally {
        row.saving = false;
        element.disabled = false;
      }
      if (closed) return;
      cancelRefresh();
      refresh();
    });
  }

  saveButton.addEventListener('click', async () => {
    saveButton.disabled = true;
    for (const row of rows) {
      if (row.asset || closed) continue;
      const element = select(row);
      element.disabled = true;
      try {
        const prepared = row.prepared || await preparations[row.index];
        const answer = await uploadProductAsset(Number(record && record.product_service_id), row.category, String(prepared && prepared.path));
        if (!answer || !answer.asset) throw new Error('The image upload returned no image record.');
        const uploadMessage = answer.upload_analysis && answer.upload_analysis.message;
        row.asset = uploadMessage ? { ...answer.asset, upload_analysis_message: uploadMessage } : { ...answer.asset };
        setState(row, uploadMessage ? String(uploadMessage) : READY, true);
      } catch (error) {
        setState(row, errorMessage(error), false);
      } finally {
        element.disabled = false;
      }
    }
    if (closed) return;
    saveButton.disabled = false;
    const all = rows.every((row) => row.asset);
    saveButton.textContent = all ? 'Uploaded' : 'Retry failed uploads';
    saveButton.classList.toggle('hidden', all);
    doneButton.classList.toggle('hidden', !rows.some((row) => row.asset));
    cancelRefresh();
    refresh();
  });

  return finished;
}
