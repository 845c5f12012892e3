// The view of the route "production_guide_view": the guide named by productionGuideId, in the
// layout of its destination.

import { PageState, liveGuides } from '../common/state.js';
import { storeProductionGuide } from '../api/guides.js';
import { listProducts } from '../api/products.js';
import { escapeHtml } from '../common/escape.js';
import { findProductionGuide } from '../guides/guide-lookups.js';
import { storedGuideCopy } from '../guides/guide-record.js';
import { buildGuideDocument, guideHeading } from '../guides/guide-document.js';
import { showProductionGuidesList } from './guides-list.js';
import { renderAiPlatformGuide } from './ai-platform-guide.js';
import { renderRecordMyselfGuide } from './record-myself-view.js';
import { renderCapcutGuideView } from './capcut-guide-view.js';
import { renderGuidePreparationPage, startGuideImagePreparation } from './guide-image-preparation.js';
import { renderHeygenGuideView } from './heygen-guide-view.js';
import { setRouteWithoutRender } from '../common/navigation.js';

// The product's web address from the Blueprint's product, stored once in the guide.
async function lookUpProductAddress(guide, state) {
  try {
    const record = (Array.isArray(state.blueprints) ? state.blueprints : []).find((item) => item && item.blueprint_id === guide.blueprint_id);
    const id = Number((record && record.product_service_id) ?? 0);
    const products = await listProducts();
    const product = products.find((item) => item && Number(item.id) === id);
    const address = product ? String(product.website_url || product.website || product.url || '').trim() : '';
    if (address === '') return;
    guide.product_service_url = address;
    await storeProductionGuide(storedGuideCopy(guide));
  } catch (error) {
    console.warn('Production Guide product URL lookup skipped', error);
  }
}

export function renderProductionGuideView(page = globalThis.document.getElementById('page'), state = PageState) {
  return drawGuide(page, state).catch((error) => console.error('Production Guide view failed', error));
}

async function drawGuide(page, state) {
  // While a workspace generation changes a guide, the view draws that object, not the list's copy.
  const guide = liveGuides.get(state.productionGuideId) ?? findProductionGuide(state.productionGuideId, state.productionGuides);
  if (!guide) {
    setRouteWithoutRender('production_guides');
    showProductionGuidesList(page, state);
    return;
  }
  if (guide.platform_key === 'capcut') {
    await renderCapcutGuideView(guide, page);
    return;
  }
  if (guide.platform_key === 'heygen') {
    try {
      await renderHeygenGuideView(guide, null, page.ownerDocument);
    } catch (error) {
      page.innerHTML = `<h1 class="page-title">${escapeHtml(guide.name || guide.blueprint_title || 'Production Guide')}</h1>
<p id="guide-prep-status" class="guide-prep-status error" role="status">${escapeHtml(error && error.message ? error.message : String(error))}</p>`;
    }
    return;
  }
  // Reference images still being prepared: the waiting page, then on to where they are made.
  if (guide.guide_type !== 'self_shoot' && guide.visual_preparation_status && guide.visual_preparation_status !== 'complete') {
    renderGuidePreparationPage(guide);
    setTimeout(() => startGuideImagePreparation(guide), 0);
    return;
  }
  if (!guide.product_service_url) {
    await lookUpProductAddress(guide, state);
    // The user may have moved on while the lookup ran.
    if (state.route !== 'production_guide_view' || state.productionGuideId !== guide.production_guide_id) return;
  }
  // The Record Myself view heads itself with the guide's name and product only; its exports
  // build the whole document when they run.
  if (guide.guide_type === 'self_shoot') renderRecordMyselfGuide(guide, guideHeading(guide), page);
  else renderAiPlatformGuide(page, guide, buildGuideDocument(guide));
}
