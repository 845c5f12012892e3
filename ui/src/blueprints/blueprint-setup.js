// Blueprint setup: the product or service, the format and the presenter direction for a new
// Blueprint of one Tessary, then the paid job and its processing page.

import { PageState } from '../common/state.js';
import { listFormats } from '../api/desktop.js';
import { authorizeBlueprintGeneration, createBlueprintJob } from '../api/blueprints.js';
import { listProducts, productImageDataUrl } from '../api/products.js';
import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { showStatus } from '../common/status.js';
import { openConsole } from '../account/console-link.js';
import { showRoute } from '../common/navigation.js';
import { productionSceneList } from '../tessary/scene-list.js';
import { openProductEditor } from '../products/product-editor.js';
import { openProductUrlImport } from '../products/product-import.js';
import { blueprintJobSource, presenterFits, presenterTraits, recommendedFormatName } from './blueprint-records.js';
import { pollBlueprintJob, showBlueprintProcessing } from './blueprint-jobs.js';
import { errorMessage } from '../common/error-text.js';
import { onSignOut } from '../common/account-session.js';

const MODES = [
  { value: 'no_person', title: 'No person', text: 'Product/visual-only direction' },
  { value: 'auto', title: 'Let Kelvaro decide', text: 'Use a generic presenter only when useful' },
  { value: 'tessary_inspired', title: 'Tessary-inspired', text: 'Reuse presenter style/role, never identity' },
  { value: 'custom', title: 'Describe presenter', text: 'Use your own casting description' },
];
const NEEDS_IMAGE = 'This Product needs a Product Image before a Blueprint can be created. Add one in Products & Services, then refresh this screen. Services do not require a Product Image.';
const NEEDS_DESCRIPTION = 'Describe the presenter or choose another Avatar / Presenter option.';

// Paid work runs once per click: a re-render can enable the button again while a
// submission still runs, so the flag decides.
let submitting = false;
onSignOut(() => { submitting = false; });

function rerender() {
  if (PageState.route === 'blueprint_setup') showRoute('blueprint_setup');
}

export function startBlueprintSetup(sourceType, videos) {
  PageState.blueprintSetup = {
    sourceType,
    videos,
    comparison: null,
    comparisonId: null,
    products: [],
    formats: [],
    selectedProductId: null,
    selectedFormatId: null,
    avatarMode: 'auto',
    avatarDescription: '',
  };
  const setup = PageState.blueprintSetup;
  showRoute('blueprint_setup');
  Promise.all([listProducts(), listFormats()])
    .then(([products, formats]) => {
      setup.products = products;
      setup.formats = formats;
      // A choice made while the lists were loading stands; the defaults fill only what is unset.
      const chosen = setup.products.find((item) => item && item.is_default) || setup.products[0];
      if (setup.selectedProductId === null) setup.selectedProductId = chosen ? Number(chosen.id) : null;
      const recommended = recommendedFormatName(setup.videos).toLowerCase();
      const format = recommended ? setup.formats.find((item) => String(item.name ?? '').toLowerCase() === recommended) : null;
      if (setup.selectedFormatId === null) setup.selectedFormatId = format ? Number(format.id) : null;
      if (PageState.blueprintSetup === setup) rerender();
    })
    .catch((error) => {
      showStatus('#bp-setup-status', `Could not load Product/Service or Format data: ${errorMessage(error)}`, 'error');
    });
}

async function reloadProducts(setup) {
  setup.products = await listProducts();
}

function productChoice(product, chosen) {
  const image = Array.isArray(product.images) && product.images[0];
  const picture = image
    ? `<img class="bp-choice-image" alt="" data-bp-product-image="${escapeHtml(image.asset_uuid)}">`
    : '<span class="bp-choice-image bp-choice-empty" aria-hidden="true">◇</span>';
  const type = `${product.type ?? ''}${product.company_name ? ` · ${product.company_name}` : ''}`;
  return `<button type="button" class="bp-choice${chosen ? ' is-chosen' : ''}" aria-pressed="${chosen}" data-bp-product="${escapeHtml(product.id)}">
  ${picture}<span class="bp-choice-text"><strong>${escapeHtml(product.name)}</strong><small>${escapeHtml(type)}</small></span><span class="bp-choice-mark">${chosen ? '✓' : 'Select'}</span>
</button>`;
}

export function renderBlueprintSetup(page, state = PageState) {
  const setup = state.blueprintSetup;
  if (!setup) return;
  const previousList = page.querySelector('[data-bp-choices]');
  const scroll = previousList ? previousList.scrollTop : 0;
  const recommended = recommendedFormatName(setup.videos);
  const traits = presenterTraits(setup.videos);
  const noneChosen = setup.selectedProductId === 'none';
  page.innerHTML = `<div class="bp-setup">
  <div class="page-header">
    <div><h1 class="page-title">Create Blueprint</h1><p class="muted">Choose what the Blueprint should adapt. You can use as much or as little of the finished Blueprint as you want.</p></div>
    <div class="page-actions">
      <button type="button" class="btn" data-bp-back>Back</button>
      <button type="button" class="btn btn-primary" data-bp-create${setup.selectedProductId === null ? ' disabled' : ''}>Create Blueprint</button>
    </div>
  </div>
  <div id="bp-setup-status" class="status hidden" role="status"></div>
  <section class="card bp-step">
    <div class="eyebrow">Step 1</div><h2>Product / Service</h2>
    <div class="bp-import">
      <strong>Import from Product URL</strong>
      <p class="muted">Automatically add product details and photos, then review and save.</p>
      <div class="kv-product-import-address"><input class="input" type="url" data-bp-import-url placeholder="Paste the product page URL" aria-label="Product page URL"><button type="button" class="btn" data-bp-import>Import from Product URL</button></div>
    </div>
    <p class="muted">Or choose an existing product, service or None below.</p>
    <div class="bp-choices" role="group" aria-label="Choose Product, Service or None" data-bp-choices>
      <button type="button" class="bp-choice${noneChosen ? ' is-chosen' : ''}" aria-pressed="${noneChosen}" data-bp-product="none"><span class="bp-choice-image bp-choice-empty" aria-hidden="true">◇</span><span class="bp-choice-text"><strong>None</strong><small>No product or service · use the reference subject</small></span><span class="bp-choice-mark">${noneChosen ? '✓' : 'Select'}</span></button>
      ${setup.products.map((product) => productChoice(product, setup.selectedProductId !== 'none' && Number(product.id) === setup.selectedProductId)).join('')}
    </div>
    <div class="page-actions"><button type="button" class="btn" data-bp-new-product>Create Product/Service</button><button type="button" class="btn" data-bp-refresh-products>Refresh Products</button></div>
  </section>
  <section class="card bp-step">
    <div class="eyebrow">Step 2</div><h2>Format</h2>
    ${recommended ? `<p><span class="muted">Recommended from Tessary</span> <strong>${escapeHtml(recommended)}</strong></p>` : ''}
    <select class="input" data-bp-format aria-label="Format">
      <option value="">Use recommended / Tessary format</option>
      ${setup.formats.map((format) => `<option value="${escapeHtml(format.id)}"${Number(format.id) === setup.selectedFormatId ? ' selected' : ''}>${escapeHtml(format.name)}</option>`).join('')}
    </select>
    <p class="muted">Keep the recommended Format or choose another visible Format.</p>
    <button type="button" class="btn" data-bp-formats>View Format Library</button>
  </section>
  <section class="card bp-step">
    <div class="bp-step-head"><div><div class="eyebrow">Step 3 · Optional</div><h2>Avatar / Presenter</h2></div><span class="muted">${presenterFits(setup.videos) ? 'Presenter may fit this Tessary' : 'Optional'}</span></div>
    <p class="muted">Choose a presenter only when it helps. This controls Blueprint guidance; it does not generate an avatar.</p>
    <div class="bp-modes">${MODES.map((mode) => `<button type="button" class="bp-choice${setup.avatarMode === mode.value ? ' is-chosen' : ''}" aria-pressed="${setup.avatarMode === mode.value}" data-bp-mode="${mode.value}"><span class="bp-choice-text"><strong>${escapeHtml(mode.title)}</strong><small>${escapeHtml(mode.text)}</small></span>${setup.avatarMode === mode.value ? '<span class="bp-choice-mark">✓</span>' : ''}</button>`).join('')}</div>
    ${traits ? `<details><summary>Presenter traits found in Tessary</summary><p>${escapeHtml(traits)}</p></details>` : ''}
    ${setup.avatarMode === 'custom' ? `<label class="field"><span>Presenter description</span><textarea class="input" rows="3" data-bp-description placeholder="Example: Woman in her 30s, approachable expert, casual neutral wardrobe, confident conversational delivery, modern kitchen setting.">${escapeHtml(setup.avatarDescription)}</textarea></label><p class="muted">Describe role, approximate age range, wardrobe, setting and delivery style. Do not name a real person.</p>` : ''}
  </section>
  <section class="card bp-step">
    <h2>Single Tessary</h2>
    <ol>${setup.videos.map((video) => `<li>${escapeHtml(video.display_name || video.original_filename)}</li>`).join('')}</ol>
  </section>
  <section class="bp-note"><strong>Create a modular Blueprint</strong><p class="muted">Script, scenes, prompts, assets and production guidance are independent sections. Use only what you need.</p></section>
</div>`;
  const list = page.querySelector('[data-bp-choices]');
  list.scrollTop = scroll;
  wireSetup(page, setup);
  for (const image of page.querySelectorAll('[data-bp-product-image]')) {
    productImageDataUrl(image.getAttribute('data-bp-product-image'))
      .then((url) => {
        const source = imageDataUrl(url);
        if (!source) throw new Error('no image');
        image.src = source;
      })
      .catch(() => {
        image.alt = 'Image unavailable';
        image.classList.add('is-unavailable');
      });
  }
}

function wireSetup(page, setup) {
  const status = (text, kind = 'error') => showStatus('#bp-setup-status', text, kind);
  page.querySelector('[data-bp-back]').addEventListener('click', () => {
    PageState.tessaryVideoId = setup.videos[0] ? setup.videos[0].video_id : null;
    showRoute('tessary');
  });
  for (const button of page.querySelectorAll('[data-bp-product]')) {
    button.addEventListener('click', () => {
      const value = button.getAttribute('data-bp-product');
      setup.selectedProductId = value === 'none' ? 'none' : Number(value);
      rerender();
    });
  }
  page.querySelector('[data-bp-format]').addEventListener('change', (event) => {
    setup.selectedFormatId = event.target.value === '' ? null : Number(event.target.value);
  });
  for (const button of page.querySelectorAll('[data-bp-mode]')) {
    button.addEventListener('click', () => {
      setup.avatarMode = button.getAttribute('data-bp-mode');
      if (setup.avatarMode !== 'custom') setup.avatarDescription = '';
      rerender();
    });
  }
  const description = page.querySelector('[data-bp-description]');
  if (description) description.addEventListener('input', () => { setup.avatarDescription = description.value; });
  // A product saved by a product dialog is chosen once the list has it.
  const choose = async (open) => {
    try {
      const saved = await open();
      if (!saved) return;
      await reloadProducts(setup);
      setup.selectedProductId = Number(saved.id);
      rerender();
    } catch (error) {
      status(errorMessage(error));
    }
  };
  page.querySelector('[data-bp-new-product]').addEventListener('click', () => choose(() => openProductEditor(null)));
  page.querySelector('[data-bp-refresh-products]').addEventListener('click', async () => {
    try {
      await reloadProducts(setup);
      if (setup.selectedProductId !== 'none' && !setup.products.some((item) => Number(item.id) === setup.selectedProductId)) {
        setup.selectedProductId = null;
      }
      rerender();
    } catch (error) {
      status(errorMessage(error));
    }
  });
  const importUrl = page.querySelector('[data-bp-import-url]');
  const runImport = () => choose(() => openProductUrlImport(importUrl.value.trim()));
  page.querySelector('[data-bp-import]').addEventListener('click', runImport);
  importUrl.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      runImport();
    }
  });
  page.querySelector('[data-bp-formats]').addEventListener('click', () => { openConsole('/console/?view=formats').catch(() => {}); });
  page.querySelector('[data-bp-create]').addEventListener('click', () => submitBlueprintSetup());
}

// The refusal of a setup that cannot start, or null.
export function setupRefusal(setup) {
  if (setup.selectedProductId !== 'none') {
    const product = setup.products.find((item) => Number(item.id) === setup.selectedProductId);
    if (product && product.type === 'product' && !(Array.isArray(product.images) && product.images.length > 0)) return NEEDS_IMAGE;
  }
  if (setup.avatarMode === 'custom' && !String(setup.avatarDescription ?? '').trim()) return NEEDS_DESCRIPTION;
  return null;
}

export async function submitBlueprintSetup() {
  const setup = PageState.blueprintSetup;
  if (!setup || setup.selectedProductId === null || submitting) return;
  const refusal = setupRefusal(setup);
  if (refusal) {
    showStatus('#bp-setup-status', refusal, 'error');
    return;
  }
  submitting = true;
  const button = document.querySelector('[data-bp-create]');
  if (button) {
    button.disabled = true;
    button.innerHTML = '<span class="kv-spinner kv-spinner-small" aria-hidden="true"></span> Creating Blueprint…';
  }
  let jobUuid;
  try {
    showStatus('#bp-setup-status', 'Authorizing Blueprint generation…');
    const requestUuid = await authorizeBlueprintGeneration();
    showStatus('#bp-setup-status', 'Submitting Tessary, Product/Service and Format…');
    const none = setup.selectedProductId === 'none';
    jobUuid = await createBlueprintJob({
      requestUuid,
      sourceType: 'single_tessary',
      productServiceId: none ? null : setup.selectedProductId,
      formatId: setup.selectedFormatId === null ? null : setup.selectedFormatId,
      source: blueprintJobSource(setup, productionSceneList),
    });
    if (!jobUuid) throw new Error('Blueprint job UUID missing');
    showBlueprintProcessing(jobUuid, setup.sourceType, !none);
  } catch (error) {
    submitting = false;
    rerender();
    showStatus('#bp-setup-status', errorMessage(error), 'error');
    return;
  }
  submitting = false;
  pollBlueprintJob(jobUuid, setup, () => {
    showRoute('blueprint_setup');
    return submitBlueprintSetup();
  });
}
