// The page of route "products": the account's products and services with search and the
// card actions, which run one at a time.

import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { archiveProduct, listProducts, productImageDataUrl, setDefaultProduct } from '../api/products.js';
import { openProductEditor } from './product-editor.js';
import { openProductUrlImport } from './product-import.js';
import { confirmProductAction } from './product-request.js';
import { errorMessage } from '../common/error-text.js';

export function matchingProducts(products, search) {
  const needle = String(search ?? '').toLowerCase();
  return products.filter((product) => [product.name, product.company_name, product.type]
    .map((value) => (value === null || value === undefined ? '' : String(value)))
    .join(' ')
    .toLowerCase()
    .includes(needle));
}

function productLine(product) {
  let line = product.type === 'service' ? 'Service' : 'Product';
  if (product.company_name) line += ` · ${product.company_name}`;
  if (product.is_default) line += ' · Default';
  return line;
}

function cardMarkup(product, index) {
  const images = Array.isArray(product.images) ? product.images : [];
  const picture = images.length > 0
    ? '<img class="kv-product-thumb" alt="" data-product-thumb>'
    : '<div class="kv-product-thumb kv-product-thumb-empty">Photos can be added later</div>';
  return `<article class="card kv-product-card" data-product-index="${index}">
  ${picture}
  <div class="kv-product-card-text">
    <h3>${escapeHtml(product.name)}</h3>
    <p class="muted">${escapeHtml(productLine(product))}</p>
    <p>${escapeHtml(String(product.description ?? '').slice(0, 200))}</p>
  </div>
  <div class="kv-product-card-actions">
    <button type="button" class="btn btn-compact" data-product-edit>Edit</button>
    <button type="button" class="btn btn-compact" data-product-default${product.is_default ? ' disabled' : ''}>Make default</button>
    <button type="button" class="btn btn-compact btn-danger" data-product-archive>Archive</button>
  </div>
</article>`;
}

export function renderProductsView(page) {
  const root = document.createElement('div');
  root.className = 'products-page';
  root.innerHTML = '<h1 class="page-title">Products &amp; Services</h1><p class="muted">Loading your products…</p>';
  page.replaceChildren(root);
  let products = [];
  let running = false;

  function setStatus(text, kind = '') {
    const line = root.querySelector('[data-products-status]');
    if (!line) return;
    line.className = `status ${kind}${text ? '' : ' hidden'}`;
    line.textContent = text;
  }

  function setButtons(disabled) {
    for (const button of root.querySelectorAll('button')) button.disabled = disabled;
    if (!disabled) {
      for (const card of root.querySelectorAll('[data-product-index]')) {
        const product = products[Number(card.dataset.productIndex)];
        card.querySelector('[data-product-default]').disabled = Boolean(product && product.is_default);
      }
    }
  }

  async function act(work) {
    if (running) return;
    running = true;
    // A dialog gives the focus back while its opener is still disabled; it returns here.
    const opener = document.activeElement;
    setButtons(true);
    setStatus('');
    try {
      await work();
    } catch (error) {
      setStatus(errorMessage(error), 'error');
    } finally {
      running = false;
      if (root.isConnected) setButtons(false);
      if (opener && opener.isConnected && document.activeElement === document.body) opener.focus();
    }
  }

  async function reload() {
    const list = await listProducts();
    if (!root.isConnected) return;
    products = list;
    drawList();
  }

  function drawList() {
    const list = root.querySelector('[data-products-list]');
    const search = root.querySelector('[data-products-search]').value;
    const shown = matchingProducts(products, search);
    if (shown.length === 0) {
      list.innerHTML = `<p class="muted">${products.length > 0 ? 'No matching products.' : 'No products or services yet. Add one manually or import a URL to get started.'}</p>`;
      return;
    }
    list.innerHTML = shown.map((product) => cardMarkup(product, products.indexOf(product))).join('');
    for (const card of list.querySelectorAll('[data-product-index]')) {
      const product = products[Number(card.dataset.productIndex)];
      const thumb = card.querySelector('[data-product-thumb]');
      if (thumb) {
        productImageDataUrl(product.images[0].asset_uuid)
          .then((url) => {
            const source = imageDataUrl(url);
            if (!source) throw new Error('no image');
            if (thumb.isConnected) thumb.src = source;
          })
          .catch(() => { thumb.alt = 'Image unavailable'; });
      }
      card.querySelector('[data-product-edit]').addEventListener('click', () => act(async () => {
        await openProductEditor(product);
        await reload();
      }));
      card.querySelector('[data-product-default]').addEventListener('click', () => act(async () => {
        await setDefaultProduct(product.id);
        await reload();
      }));
      card.querySelector('[data-product-archive]').addEventListener('click', () => act(async () => {
        const title = `Archive ${product.name}?`;
        if (!(await confirmProductAction(title, 'It will be removed from your active product list. You can restore it from the web console.'))) return;
        await archiveProduct(product.id);
        await reload();
      }));
    }
    if (running) setButtons(true);
  }

  function drawPage() {
    root.innerHTML = `<div class="page-header">
  <div><h1 class="page-title">Products &amp; Services</h1><p class="muted">Manage your products here. Changes sync to your account. Photos are optional until a scene needs them.</p></div>
  <div class="page-actions">
    <button type="button" class="btn btn-primary" data-products-add>Add manually</button>
    <button type="button" class="btn" data-products-import>Import from URL</button>
    <button type="button" class="btn" data-products-refresh>Refresh</button>
  </div>
</div>
<label class="field"><span>Find a product or service</span><input class="input" type="search" data-products-search placeholder="Search name or brand"></label>
<div class="status hidden" data-products-status role="status"></div>
<div class="kv-product-list" data-products-list></div>`;
    root.querySelector('[data-products-search]').addEventListener('input', drawList);
    root.querySelector('[data-products-add]').addEventListener('click', () => act(async () => {
      await openProductEditor(null);
      await reload();
    }));
    root.querySelector('[data-products-import]').addEventListener('click', () => act(async () => {
      await openProductUrlImport('');
      await reload();
    }));
    root.querySelector('[data-products-refresh]').addEventListener('click', () => act(reload));
    drawList();
  }

  (async () => {
    try {
      const list = await listProducts();
      if (!root.isConnected) return;
      products = list;
      drawPage();
    } catch (error) {
      if (!root.isConnected) return;
      root.innerHTML = `<h1 class="page-title">Products &amp; Services</h1><p class="status error">${escapeHtml(errorMessage(error))}</p><button type="button" class="btn" data-products-retry>Retry</button>`;
      root.querySelector('[data-products-retry]').addEventListener('click', () => renderProductsView(page));
    }
  })();
}
