// The product editor: add or edit one product or service with its details, and manage the
// photos of a saved one. Resolves the saved product, the product as the service now has it
// when only photos changed, or null.

import { escapeHtml, imageDataUrl } from '../common/escape.js';
import {
  deleteProductImage, listProducts, productImageDataUrl, productUploadSettings, saveProduct, setProductImageCategory, uploadProductAsset,
} from '../api/products.js';
import { openProductDialog } from './product-dialog.js';
import {
  categoryOptions, confirmProductAction, plural, productImportRequest,
} from './product-request.js';
import { errorMessage } from '../common/error-text.js';

export const EDITOR_FIELDS = [
  { name: 'name', label: 'Product / Service name', max: 190, main: true, required: true },
  { name: 'script_name', label: 'Name to use in scripts', max: 190, main: true },
  { name: 'company_name', label: 'Brand / company', max: 190, main: true },
  { name: 'website_url', label: 'Website URL', max: 2048, main: true, type: 'url' },
  { name: 'pronunciation', label: 'Pronunciation', max: 255 },
  { name: 'service_area', label: 'Service area', max: 255, serviceOnly: true },
  { name: 'intended_customer', label: 'Intended customer', max: 2000 },
  { name: 'problems_solved', label: 'Problems solved', max: 20000 },
  { name: 'supporting_notes', label: 'Supporting notes', max: 20000 },
];

export const PHOTO_LIMIT = 40;
const CARRIED = ['source_platform', 'external_product_id', 'original_title', 'seller_name'];

// The payload of a create or update, or the sentence that refuses the values.
export function productPayload(product, values) {
  const payload = {};
  for (const key of CARRIED) payload[key] = product && product[key] !== undefined ? product[key] : null;
  payload.type = values.type === 'service' ? 'service' : 'product';
  payload.description = String(values.description ?? '').trim();
  payload.is_default = Boolean(values.is_default);
  for (const field of EDITOR_FIELDS) payload[field.name] = String(values[field.name] ?? '').trim();
  if (!payload.name) return { error: 'Enter a product or service name.' };
  if (payload.website_url) {
    let url;
    try {
      url = new URL(payload.website_url);
    } catch (error) {
      return { error: errorMessage(error) };
    }
    if ((url.protocol !== 'http:' && url.protocol !== 'https:') || url.username || url.password) {
      return { error: 'Enter an HTTP or HTTPS website URL without credentials.' };
    }
  }
  if (product && product.id !== undefined && product.id !== null) payload.id = Number(product.id);
  return { payload };
}

export function photoLimitError(existing, chosen) {
  return existing + chosen > PHOTO_LIMIT ? 'A product can have up to 40 images. Remove an image before adding more.' : null;
}

function fieldMarkup(field, product) {
  const value = escapeHtml(product ? product[field.name] ?? '' : '');
  const id = `kv-product-${field.name}`;
  const required = field.required ? ' required' : '';
  const hidden = field.serviceOnly && !(product && product.type === 'service') ? ' hidden' : '';
  const control = field.main
    ? `<input class="input" id="${id}" name="${field.name}" type="${field.type || 'text'}" maxlength="${field.max}" value="${value}"${required}>`
    : `<textarea class="input" id="${id}" name="${field.name}" maxlength="${field.max}" rows="${field.max > 2000 ? 3 : 2}">${value}</textarea>`;
  return `<label class="field${hidden}" data-product-field="${field.name}"><span>${escapeHtml(field.label)}</span>${control}</label>`;
}

function analysisState(image) {
  const status = image && image.image_analysis && image.image_analysis.status;
  if (status === 'completed') return 'Analysis saved';
  if (status === 'queued' || status === 'processing') return 'Analysis in progress';
  return 'Saved';
}

export function openProductEditor(product = null) {
  return new Promise((resolve) => {
    const existing = Boolean(product && product.id !== undefined && product.id !== null);
    const type = product && product.type === 'service' ? 'service' : 'product';
    const main = EDITOR_FIELDS.filter((field) => field.main).map((field) => fieldMarkup(field, product)).join('');
    const more = EDITOR_FIELDS.filter((field) => !field.main).map((field) => fieldMarkup(field, product)).join('');
    const photos = existing
      ? `<section class="kv-product-photos">
  <h3>Photos (optional)</h3>
  <p class="muted" data-product-pricing>Image uploads save immediately. Checking image-analysis pricing…</p>
  <button type="button" class="btn" data-product-add-photos>Add photos</button>
  <div class="kv-product-photo-grid" data-product-photos></div>
</section>`
      : '<p class="muted">You can manage optional photos by editing this product after saving, or add them directly in your timeline.</p>';
    const shell = openProductDialog({
      extraClass: 'desktop-product-editor',
      title: `${existing ? 'Edit' : 'Add'} Product / Service`,
      body: `<div class="kv-product-dialog-actions"><button type="button" class="btn" data-product-cancel>Cancel</button></div>
<p class="muted">Photos are optional. Save your details now and add photos in your timeline when a scene needs them.</p>
<form class="stack" data-product-form>
  <label class="field"><span>Type</span><select class="input" name="type"><option value="product"${type === 'product' ? ' selected' : ''}>Product</option><option value="service"${type === 'service' ? ' selected' : ''}>Service</option></select></label>
  ${main}
  <label class="field"><span>Description</span><textarea class="input" name="description" rows="5" maxlength="20000">${escapeHtml(product ? product.description ?? '' : '')}</textarea></label>
  <details class="kv-product-more"><summary>More product / service details</summary><div class="stack">${more}</div></details>
  <label class="kv-product-default"><input type="checkbox" name="is_default"${product && product.is_default ? ' checked' : ''}> Make this my default product / service</label>
  <div class="status hidden" data-product-status role="status"></div>
  <button type="submit" class="btn btn-primary" data-product-submit>${type === 'service' ? 'Save Service' : 'Save Product'}</button>
</form>
${photos}`,
      onEscape: () => cancel(),
    });
    const { dialog } = shell;
    const form = dialog.querySelector('[data-product-form]');
    const statusLine = dialog.querySelector('[data-product-status]');
    let busy = false;
    let photosChanged = false;
    let current = product ? { ...product } : null;

    function setStatus(text, kind = '') {
      statusLine.className = `status ${kind}`;
      statusLine.textContent = text;
    }

    function setBusy(value) {
      busy = value;
      for (const control of dialog.querySelectorAll('button, input, select, textarea')) control.disabled = value;
    }

    function finish(value) {
      shell.close();
      resolve(value);
    }

    async function cancel() {
      if (busy) return;
      if (!photosChanged) {
        finish(null);
        return;
      }
      setBusy(true);
      try {
        const list = await listProducts();
        finish(list.find((item) => Number(item.id) === Number(product.id)) || current);
      } catch {
        finish(current);
      }
    }

    dialog.querySelector('[data-product-cancel]').addEventListener('click', cancel);
    form.elements.type.addEventListener('change', () => {
      const service = form.elements.type.value === 'service';
      dialog.querySelector('[data-product-submit]').textContent = service ? 'Save Service' : 'Save Product';
      dialog.querySelector('[data-product-field="service_area"]').classList.toggle('hidden', !service);
    });

    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      if (busy || !form.reportValidity()) return;
      const values = { type: form.elements.type.value, description: form.elements.description.value, is_default: form.elements.is_default.checked };
      for (const field of EDITOR_FIELDS) values[field.name] = form.elements[field.name].value;
      const { payload, error } = productPayload(product, values);
      if (error) {
        setStatus(error, 'error');
        return;
      }
      setBusy(true);
      setStatus('Saving…');
      try {
        finish(await saveProduct(existing ? 'update' : 'create', payload));
      } catch (failure) {
        setBusy(false);
        setStatus(errorMessage(failure), 'error');
      }
    });

    if (!existing) return;

    const grid = dialog.querySelector('[data-product-photos]');
    const pricing = dialog.querySelector('[data-product-pricing]');

    async function runBusy(work) {
      setBusy(true);
      try {
        await work();
      } catch (failure) {
        setStatus(errorMessage(failure), 'error');
      } finally {
        if (!shell.isClosed()) setBusy(false);
      }
    }

    async function loadPhotos() {
      const list = await listProducts();
      const found = list.find((item) => Number(item.id) === Number(product.id));
      if (!found) {
        grid.innerHTML = '<p class="muted">This product is no longer available.</p>';
        return;
      }
      current = found;
      drawPhotos(Array.isArray(found.images) ? found.images : []);
    }

    function drawPhotos(images) {
      if (images.length === 0) {
        grid.innerHTML = '<p class="muted">No photos yet. You can add them later in your timeline.</p>';
        return;
      }
      grid.innerHTML = images.map((image, index) => `<div class="kv-product-photo" data-photo-index="${index}">
  <img alt="" data-photo-thumb>
  <div class="kv-product-photo-name">${escapeHtml(image.original_filename)}</div>
  <div class="muted">${escapeHtml(analysisState(image))}</div>
  <label class="field"><span>Category</span><select class="input" data-photo-category>${categoryOptions(image.asset_type, 'editorLabel')}</select></label>
  <button type="button" class="btn btn-danger btn-compact" data-photo-remove>Remove photo</button>
</div>`).join('');
      images.forEach((image, index) => {
        const card = grid.querySelector(`[data-photo-index="${index}"]`);
        const thumb = card.querySelector('[data-photo-thumb]');
        productImageDataUrl(image.asset_uuid)
          .then((url) => {
            const source = imageDataUrl(url);
            if (!source) throw new Error('no image');
            if (thumb.isConnected) thumb.src = source;
          })
          .catch(() => { thumb.alt = 'Image unavailable'; });
        const select = card.querySelector('[data-photo-category]');
        select.addEventListener('change', () => runBusy(async () => {
          try {
            await setProductImageCategory(image.asset_uuid, select.value);
          } catch (failure) {
            select.value = image.asset_type;
            throw failure;
          }
          setStatus('Image category saved.', 'success');
          photosChanged = true;
          await loadPhotos();
        }));
        card.querySelector('[data-photo-remove]').addEventListener('click', async () => {
          if (busy) return;
          if (!(await confirmProductAction('Remove photo?', 'This removes the photo from this product’s saved media.'))) return;
          await runBusy(async () => {
            await deleteProductImage(image.asset_uuid);
            photosChanged = true;
            await loadPhotos();
            setStatus('Photo removed.', 'success');
          });
        });
      });
    }

    async function addPhotos(images) {
      const have = current && Array.isArray(current.images) ? current.images.length : 0;
      const limit = photoLimitError(have, images.length);
      if (limit) {
        setStatus(limit, 'error');
        return;
      }
      let saved = 0;
      try {
        for (const image of images) {
          await uploadProductAsset(Number(product.id), 'product_image', image.path);
          saved += 1;
          photosChanged = true;
        }
        setStatus(`${plural(saved, 'photo')} saved. Image analysis runs separately.`, 'success');
      } catch (failure) {
        setStatus(`${saved > 0 ? `${plural(saved, 'photo')} saved. ` : ''}${errorMessage(failure)}`, 'error');
      }
    }

    // The grid reloads whatever the choice came to: photos may have changed elsewhere meanwhile.
    dialog.querySelector('[data-product-add-photos]').addEventListener('click', () => runBusy(async () => {
      const { images } = await productImportRequest({ action: 'pick_local' });
      if (!images || images.length === 0) return;
      await addPhotos(images);
      await loadPhotos();
    }));

    runBusy(async () => {
      await loadPhotos();
      try {
        const settings = await productUploadSettings();
        pricing.textContent = settings && settings.payment_source === 'user_api_key'
          ? 'Uploads save immediately. New image analysis uses your API key; provider charges apply. Saved analyses are reused.'
          : `Uploads save immediately. Analysis costs ${Number(settings && settings.credits_per_image)} credits per new unique image. Saved analyses are reused.`;
      } catch {
        pricing.textContent = 'Uploads save immediately. Image analysis is currently unavailable; you can analyze saved photos later.';
      }
    });
  });
}
