// The product-URL import dialog: reads a public product page, fills the details, previews
// the page's photos four at a time, and saves the product with its chosen photos. One
// request id per dialog goes with every save, so retries never make a second product.

import { escapeHtml, imageDataUrl } from '../escape.js';
import { openProductDialog } from './product-dialog.js';
import { categoryOptions, plural, productImportRequest } from './product-request.js';
import { errorMessage } from '../common/error-text.js';

const PREVIEW_WORKERS = 4;
const ADDRESS_START = /^https?:\/\//i;
const PAGE_FIELDS = [
  { name: 'company_name', label: 'Brand', max: 190 },
  { name: 'name', label: 'Product / Service Name', max: 190 },
  { name: 'script_name', label: 'Name to use in scripts', max: 190, hint: 'Preferred name for scripts. The writer may shorten it naturally while keeping the correct product identity.' },
];

// The cards a page read yields: the photos chosen from this computer, then the page's
// candidates (or its plain image addresses, unselected).
export function draftCards(draft, localCards) {
  const candidates = Array.isArray(draft.image_candidates) ? draft.image_candidates : null;
  const fromPage = candidates
    ? candidates.map((item) => ({ url: item && item.url, role: (item && item.role) || 'product_image', selected: Boolean(item && item.selected) }))
    : (Array.isArray(draft.images) ? draft.images : []).map((url) => ({ url, role: 'product_image', selected: false }));
  return [...localCards, ...fromPage.filter((card) => typeof card.url === 'string' && card.url)];
}

// Runs work(item) over the items with at most `limit` at a time, in order; stops taking
// items once stopped() says so.
export async function runWorkers(items, limit, work, stopped = () => false) {
  let next = 0;
  async function worker() {
    while (next < items.length && !stopped()) {
      const item = items[next];
      next += 1;
      await work(item);
    }
  }
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
}

export function previewStatus({ notice, unavailable, anySelectedAvailable }) {
  let text = notice || 'Review the imported details and photos.';
  if (unavailable > 0) {
    text += ` ${unavailable} photo preview${unavailable === 1 ? ' was' : 's were'} unavailable. Upload replacement photos if needed.`;
  }
  text += anySelectedAvailable
    ? ' Suitable photos are selected. Click Save Product when ready.'
    : ' You can save without photos and add them later in your timeline.';
  return text;
}

// The saved product's photos that are not logos. A save answer may count its saved photos
// without listing them on the product; then the address cards just saved stand in for them.
export function savedProductPhotoCount(answer, product, savedCards, failedUrls) {
  const images = product && Array.isArray(product.images) ? product.images : [];
  const counted = answer && answer.saved_image_count !== undefined && answer.saved_image_count !== null
    ? Number(answer.saved_image_count) : images.length;
  if (images.length === 0 && counted > 0) {
    return savedCards.filter((card) => card.role !== 'logo' && !failedUrls.has(card.url)).length;
  }
  return images.filter((image) => image && image.asset_type !== 'logo' && !image.logo_only).length;
}

export function openProductUrlImport(address = '') {
  return new Promise((resolve) => {
    const requestId = globalThis.crypto.randomUUID();
    const shell = openProductDialog({
      title: 'Import from Product URL',
      body: `<div class="kv-product-dialog-actions">
  <button type="button" class="btn" data-import-cancel>Cancel</button>
  <button type="button" class="btn btn-primary" data-import-save>Save Product</button>
  <button type="button" class="btn" data-import-save-bare>Save without photos</button>
  <button type="button" class="btn hidden" data-import-continue>Continue without missing photos</button>
</div>
<p class="muted">1. Paste a specific product page URL, not a category, search results or brand storefront. 2. Review the brand, names, description and selected photos. 3. Save. Photos are selected automatically when they match the product. Photos are optional. You can add them later in your timeline.</p>
<div class="kv-product-import-address">
  <input class="input" type="url" data-import-url placeholder="https://www.example.com/products/blue-ceramic-mug" value="${escapeHtml(address)}" aria-label="Product page URL">
  <button type="button" class="btn" data-import-read>Read Page</button>
</div>
<div class="status hidden" data-import-status role="status"></div>
<div class="stack">
  <label class="field"><span>Type</span><select class="input" data-import-field="type"><option value="product">Product</option><option value="service">Service</option></select></label>
  ${PAGE_FIELDS.map((field) => `<label class="field"><span>${escapeHtml(field.label)}</span><input class="input" data-import-field="${field.name}" maxlength="${field.max}">${field.hint ? `<small class="muted">${escapeHtml(field.hint)}</small>` : ''}</label>`).join('')}
  <label class="field"><span>Description</span><textarea class="input" data-import-field="description" rows="5" maxlength="20000"></textarea></label>
  <details><summary>Source, ingredients and additional product facts</summary>
    <label class="field"><span>Source and product facts (editable)</span><textarea class="input" data-import-field="supporting_notes" rows="8" maxlength="20000"></textarea></label>
    <p class="muted">Only facts read from the source are imported. No customer experiences or benefits are invented.</p>
  </details>
</div>
<section class="kv-import-photos">
  <h3>Product photos (optional)</h3>
  <button type="button" class="btn" data-import-upload>Upload Product Photo</button>
  <p class="muted" data-import-selection>Save now, or optionally select or upload photos.</p>
  <div class="kv-import-cards" data-import-cards></div>
</section>`,
      onEscape: () => {
        if (!dialog.querySelector('[data-import-cancel]').disabled) finish(null);
      },
    });
    const { dialog } = shell;
    const $ = (selector) => dialog.querySelector(selector);
    const field = (name) => dialog.querySelector(`[data-import-field="${name}"]`);
    const statusLine = $('[data-import-status]');
    let cards = [];
    let meta = { external_product_id: '', original_title: '' };
    let busy = false;
    let saving = false;
    let previewsLoading = false;
    let savedProduct = null;
    // The saved product's photos that are not logos, as the last save counted them.
    let savedProductPhotos = 0;
    let readGeneration = 0;

    function finish(value) {
      if (shell.isClosed()) return;
      shell.close();
      resolve(value);
    }

    // An empty status line is hidden, not left as an empty bar.
    function setStatus(text, kind = '') {
      statusLine.className = `status ${kind}${text ? '' : ' hidden'}`;
      statusLine.textContent = text;
    }

    function applyState() {
      for (const control of dialog.querySelectorAll('button, input, select, textarea')) control.disabled = busy;
      $('[data-import-cancel]').disabled = saving;
      if (previewsLoading || savedProduct) {
        $('[data-import-read]').disabled = true;
        $('[data-import-url]').disabled = true;
      }
      if (previewsLoading) {
        $('[data-import-save]').disabled = true;
        $('[data-import-upload]').disabled = true;
      }
      cards.forEach((card, index) => {
        const element = dialog.querySelector(`[data-import-card="${index}"]`);
        if (!element) return;
        element.querySelector('[data-card-select]').disabled = busy || card.unavailable || card.uploaded;
        element.querySelector('[data-card-role]').disabled = busy || card.uploaded;
      });
      const type = field('type').value;
      $('[data-import-save]').textContent = savedProduct ? 'Save Photos & Continue' : type === 'service' ? 'Save Service' : 'Save Product';
      const selection = $('[data-import-selection]');
      if (cards.length === 0) {
        selection.textContent = 'Photos are optional. Save now and add them later in your timeline.';
      } else {
        const count = cards.filter((card) => card.selected && !card.unavailable && card.role !== 'logo').length;
        selection.textContent = `${plural(count, 'product photo')} selected. ${savedProductPhotos > 0 ? 'A product photo is already saved.' : 'You can save without photos and add them later in your timeline.'}`;
      }
    }

    function drawCards() {
      $('[data-import-cards]').innerHTML = cards.map((card, index) => {
        const source = imageDataUrl(card.data_url);
        const picture = source
          ? `<img src="${escapeHtml(source)}" alt="Product photo ${index + 1}">`
          : `<div class="kv-import-card-empty">${card.unavailable ? '' : 'Loading preview…'}</div>`;
        let note = card.note || '';
        if (!note && card.unavailable) note = 'Preview unavailable. Upload this photo from your computer.';
        if (!note && card.uploaded) note = 'Saved.';
        return `<div class="kv-import-card" data-import-card="${index}">
  ${picture}
  <label><input type="checkbox" data-card-select${card.selected ? ' checked' : ''}> Use this photo</label>
  <select class="input" data-card-role aria-label="Photo category">${categoryOptions(card.role, 'importLabel')}</select>
  ${note ? `<p class="muted">${escapeHtml(note)}</p>` : ''}
</div>`;
      }).join('');
      cards.forEach((card, index) => {
        const element = dialog.querySelector(`[data-import-card="${index}"]`);
        element.querySelector('[data-card-select]').addEventListener('change', (event) => {
          card.selected = event.target.checked;
          applyState();
        });
        element.querySelector('[data-card-role]').addEventListener('change', (event) => {
          card.role = event.target.value;
          applyState();
        });
      });
      applyState();
    }

    async function loadPreviews(generation) {
      previewsLoading = true;
      applyState();
      const stale = () => shell.isClosed() || generation !== readGeneration;
      await runWorkers(cards.filter((card) => card.url && !card.data_url), PREVIEW_WORKERS, async (card) => {
        try {
          const answer = await productImportRequest({ action: 'image', url: card.url });
          card.data_url = answer && answer.data_url;
          card.image_token = answer && answer.image_token;
          if (!imageDataUrl(card.data_url)) throw new Error('no preview');
        } catch {
          card.unavailable = true;
          card.selected = false;
        }
      }, stale);
      if (stale()) return;
      previewsLoading = false;
      if (saving) return;
      drawCards();
      const unavailable = cards.filter((card) => card.unavailable).length;
      setStatus(previewStatus({
        notice: meta.notice,
        unavailable,
        anySelectedAvailable: cards.some((card) => card.selected && !card.unavailable),
      }), meta.import_status === 'partial' || unavailable > 0 ? 'error' : '');
    }

    async function readPage() {
      const url = $('[data-import-url]').value.trim();
      if (!ADDRESS_START.test(url)) {
        setStatus('Enter the specific product page URL, not a category, search results or brand storefront. You can also enter details below.', 'error');
        return;
      }
      const generation = ++readGeneration;
      busy = true;
      applyState();
      setStatus('Reading the product page and finding photos…');
      let detailsArrived = false;
      try {
        const answer = await productImportRequest({ action: 'preview', url });
        if (shell.isClosed() || generation !== readGeneration) return;
        const draft = (answer && answer.draft) || {};
        meta = {
          external_product_id: draft.external_product_id || '',
          original_title: draft.original_title || '',
          notice: draft.notice,
          import_status: draft.import_status,
        };
        cards = draftCards(draft, cards.filter((card) => card.local));
        field('company_name').value = draft.company_name || '';
        field('supporting_notes').value = draft.supporting_notes || '';
        field('name').value = draft.name || '';
        field('script_name').value = draft.script_name || draft.name || '';
        field('description').value = draft.description || '';
        field('type').value = draft.type === 'service' ? 'service' : 'product';
        detailsArrived = true;
        busy = false;
        drawCards();
        setStatus('Product details are ready. Save without photos now, or wait for optional photo previews.');
        await loadPreviews(generation);
      } catch (error) {
        if (shell.isClosed() || (detailsArrived && saving)) return;
        setStatus(errorMessage(error), 'error');
      } finally {
        if (!shell.isClosed() && !saving) {
          busy = false;
          applyState();
        }
      }
    }

    async function uploadPhoto() {
      busy = true;
      applyState();
      setStatus('Choose a JPG, PNG, WebP, SVG or AVIF product photo from your computer.');
      try {
        const answer = await productImportRequest({ action: 'pick_local' });
        if (shell.isClosed()) return;
        let added = 0;
        for (const image of (answer && answer.images) || []) {
          if (!image || cards.some((card) => card.path && card.path === image.path)) continue;
          cards.push({ path: image.path, data_url: image.data_url, local: true, selected: true, role: 'product_image' });
          added += 1;
        }
        busy = false;
        drawCards();
        if (added > 0) setStatus('Photo selected. Click Save Product to save it with this product.');
        else setStatus('');
      } catch (error) {
        if (shell.isClosed()) return;
        setStatus(`Could not select this photo. Try another JPG, PNG, WebP, SVG or AVIF file. ${errorMessage(error)}`, 'error');
      } finally {
        if (!shell.isClosed()) {
          busy = false;
          applyState();
        }
      }
    }

    async function save(withPhotos) {
      if (busy || saving) return;
      const name = field('name').value.trim();
      if (!name) {
        setStatus('Enter a product or service name before saving.', 'error');
        field('name').focus();
        return;
      }
      const url = $('[data-import-url]').value.trim();
      if (url && !ADDRESS_START.test(url)) {
        setStatus('Enter a valid HTTP or HTTPS URL, or clear the URL to save manually.', 'error');
        return;
      }
      const toSave = withPhotos ? cards.filter((card) => card.selected && !card.unavailable && !card.uploaded) : [];
      const addressCards = toSave.filter((card) => !card.local);
      const localCards = toSave.filter((card) => card.local);
      busy = true;
      saving = true;
      applyState();
      setStatus('Saving product details and selected photos…');
      try {
        const answer = await productImportRequest({
          external_product_id: meta.external_product_id,
          original_title: meta.original_title,
          request_id: requestId,
          product_service_id: savedProduct ? savedProduct.id : null,
          action: 'save',
          name,
          script_name: field('script_name').value.trim() || name,
          type: field('type').value,
          company_name: field('company_name').value,
          supporting_notes: field('supporting_notes').value,
          description: field('description').value,
          website_url: url || null,
          images: addressCards.map((card) => ({ url: card.url, asset_type: card.role, image_token: card.image_token })),
        });
        if (shell.isClosed()) return;
        savedProduct = (answer && answer.product_service) || savedProduct;
        const failedUrls = new Set(((answer && answer.image_failures) || []).map((item) => item && item.url));
        savedProductPhotos = savedProductPhotoCount(answer, savedProduct, addressCards, failedUrls);
        const failures = [];
        for (const card of addressCards) {
          if (failedUrls.has(card.url)) {
            card.note = 'Could not save this photo. Retry Save or upload a replacement.';
            failures.push('A selected photo could not be saved. Try Save again or upload a replacement.');
          } else {
            card.uploaded = true;
            card.note = '';
          }
        }
        for (const card of localCards) {
          try {
            await productImportRequest({ action: 'upload_local', product_service_id: savedProduct && savedProduct.id, path: card.path, asset_type: card.role });
            card.uploaded = true;
            card.note = '';
            if (card.role !== 'logo') savedProductPhotos += 1;
          } catch (error) {
            card.note = errorMessage(error);
            failures.push(errorMessage(error));
          }
          if (shell.isClosed()) return;
        }
        if (failures.length === 0) {
          finish(savedProduct);
          return;
        }
        busy = false;
        saving = false;
        drawCards();
        $('[data-import-continue]').classList.remove('hidden');
        setStatus(['Product details were saved, but some selected photos could not be saved. Retry Save, upload replacements, or continue without the missing photos. Your product will not be duplicated.', ...failures].join(' '), 'error');
      } catch (error) {
        if (shell.isClosed()) return;
        setStatus(`Could not finish saving. Your selections are kept. Check your connection and retry. ${errorMessage(error)}`, 'error');
      } finally {
        if (!shell.isClosed()) {
          busy = false;
          saving = false;
          applyState();
        }
      }
    }

    $('[data-import-cancel]').addEventListener('click', () => finish(null));
    $('[data-import-read]').addEventListener('click', () => { if (!busy) readPage(); });
    $('[data-import-url]').addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        if (!$('[data-import-read]').disabled) readPage();
      }
    });
    $('[data-import-upload]').addEventListener('click', () => { if (!busy) uploadPhoto(); });
    $('[data-import-save]').addEventListener('click', () => { if (!previewsLoading) save(true); });
    $('[data-import-save-bare]').addEventListener('click', () => save(false));
    $('[data-import-continue]').addEventListener('click', () => finish(savedProduct));
    field('type').addEventListener('change', applyState);
    applyState();
    $('[data-import-url]').focus();
    if (String(address).trim()) readPage();
  });
}
