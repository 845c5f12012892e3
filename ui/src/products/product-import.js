// The product-URL import dialog: reads a public product page, fills the details, previews
// the page's photos four at a time, and saves the product with its chosen photos. One
// request id per dialog goes with every save, so retries never make a second product.

import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { openProductDialog } from './product-dialog.js';
import { categoryOptions, productImportRequest } from './product-request.js';
import { errorMessage } from '../common/error-text.js';
import { ProductImportModel, runWorkers } from './product-import-model.js';

const PREVIEW_WORKERS = 4;
const PAGE_FIELDS = [
  { name: 'company_name', label: 'Brand', max: 190 },
  { name: 'name', label: 'Product / Service Name', max: 190 },
  { name: 'script_name', label: 'Name to use in scripts', max: 190, hint: 'Preferred name for scripts. The writer may shorten it naturally while keeping the correct product identity.' },
];

export function openProductUrlImport(address = '') {
  return new Promise((resolve) => {
    const model = new ProductImportModel(globalThis.crypto.randomUUID());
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
      const controls = model.controls(field('type').value);
      for (const control of dialog.querySelectorAll('button, input, select, textarea')) control.disabled = controls.all;
      $('[data-import-cancel]').disabled = controls.cancel;
      if (controls.address) {
        $('[data-import-read]').disabled = true;
        $('[data-import-url]').disabled = true;
      }
      if (controls.saveAndUpload) {
        $('[data-import-save]').disabled = true;
        $('[data-import-upload]').disabled = true;
      }
      controls.cards.forEach((card, index) => {
        const element = dialog.querySelector(`[data-import-card="${index}"]`);
        if (!element) return;
        element.querySelector('[data-card-select]').disabled = card.select;
        element.querySelector('[data-card-role]').disabled = card.role;
      });
      $('[data-import-save]').textContent = controls.saveLabel;
      $('[data-import-selection]').textContent = controls.selection;
    }

    function drawCards() {
      const { cards } = model;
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
      model.previewsLoading = true;
      applyState();
      const stale = () => shell.isClosed() || !model.isCurrent(generation);
      await runWorkers(model.cardsToPreview(), PREVIEW_WORKERS, async (card) => {
        let answer;
        try {
          answer = await productImportRequest({ action: 'image', url: card.url });
        } catch {
          model.takePreview(card, null, true);
          return;
        }
        model.takePreview(card, answer);
      }, stale);
      if (stale()) return;
      model.previewsLoading = false;
      if (model.saving) return;
      drawCards();
      const summary = model.previewSummary();
      setStatus(summary.text, summary.kind);
    }

    async function readPage() {
      const url = $('[data-import-url]').value.trim();
      const read = model.startRead(url);
      if (read.error) {
        setStatus(read.error, 'error');
        return;
      }
      const { generation } = read;
      applyState();
      setStatus('Reading the product page and finding photos…');
      let detailsArrived = false;
      try {
        const answer = await productImportRequest({ action: 'preview', url });
        if (shell.isClosed() || !model.isCurrent(generation)) return;
        const values = model.takeDraft((answer && answer.draft) || {});
        for (const name of ['company_name', 'supporting_notes', 'name', 'script_name', 'description', 'type']) field(name).value = values[name];
        detailsArrived = true;
        drawCards();
        setStatus('Product details are ready. Save without photos now, or wait for optional photo previews.');
        await loadPreviews(generation);
      } catch (error) {
        if (shell.isClosed() || (detailsArrived && model.saving)) return;
        setStatus(errorMessage(error), 'error');
      } finally {
        if (!shell.isClosed() && !model.saving) {
          model.busy = false;
          applyState();
        }
      }
    }

    async function uploadPhoto() {
      model.busy = true;
      applyState();
      setStatus('Choose a JPG, PNG, WebP, SVG or AVIF product photo from your computer.');
      try {
        const answer = await productImportRequest({ action: 'pick_local' });
        if (shell.isClosed()) return;
        const added = model.addLocal(answer && answer.images);
        model.busy = false;
        drawCards();
        if (added > 0) setStatus('Photo selected. Click Save Product to save it with this product.');
        else setStatus('');
      } catch (error) {
        if (shell.isClosed()) return;
        setStatus(`Could not select this photo. Try another JPG, PNG, WebP, SVG or AVIF file. ${errorMessage(error)}`, 'error');
      } finally {
        if (!shell.isClosed()) {
          model.busy = false;
          applyState();
        }
      }
    }

    async function save(withPhotos) {
      if (model.busy || model.saving) return;
      const name = field('name').value.trim();
      const url = $('[data-import-url]').value.trim();
      const refusal = model.saveRefusal(name, url);
      if (refusal) {
        setStatus(refusal.text, 'error');
        if (refusal.focus) field(refusal.focus).focus();
        return;
      }
      const { addressCards, localCards } = model.startSave(withPhotos);
      applyState();
      setStatus('Saving product details and selected photos…');
      try {
        const answer = await productImportRequest(model.saveRequest({
          name,
          script_name: field('script_name').value,
          type: field('type').value,
          company_name: field('company_name').value,
          supporting_notes: field('supporting_notes').value,
          description: field('description').value,
          url,
        }, addressCards));
        if (shell.isClosed()) return;
        const failures = model.takeSaveAnswer(answer, addressCards);
        for (const card of localCards) {
          try {
            await productImportRequest(model.uploadRequest(card));
            model.localSaved(card);
          } catch (error) {
            model.localFailed(card, errorMessage(error));
            failures.push(errorMessage(error));
          }
          if (shell.isClosed()) return;
        }
        if (failures.length === 0) {
          finish(model.savedProduct);
          return;
        }
        model.idle();
        drawCards();
        $('[data-import-continue]').classList.remove('hidden');
        setStatus(['Product details were saved, but some selected photos could not be saved. Retry Save, upload replacements, or continue without the missing photos. Your product will not be duplicated.', ...failures].join(' '), 'error');
      } catch (error) {
        if (shell.isClosed()) return;
        setStatus(`Could not finish saving. Your selections are kept. Check your connection and retry. ${errorMessage(error)}`, 'error');
      } finally {
        if (!shell.isClosed()) {
          model.idle();
          applyState();
        }
      }
    }

    $('[data-import-cancel]').addEventListener('click', () => finish(null));
    $('[data-import-read]').addEventListener('click', () => { if (!model.busy) readPage(); });
    $('[data-import-url]').addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        if (!$('[data-import-read]').disabled) readPage();
      }
    });
    $('[data-import-upload]').addEventListener('click', () => { if (!model.busy) uploadPhoto(); });
    $('[data-import-save]').addEventListener('click', () => { if (!model.previewsLoading) save(true); });
    $('[data-import-save-bare]').addEventListener('click', () => save(false));
    $('[data-import-continue]').addEventListener('click', () => finish(model.savedProduct));
    field('type').addEventListener('change', applyState);
    applyState();
    $('[data-import-url]').focus();
    if (String(address).trim()) readPage();
  });
}
