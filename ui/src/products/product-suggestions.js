// The service's product image suggestions for a guide: loading the current result for the
// guide's images, the per-scene panel, the toolbar, and the cost dialog of a new analysis.

import { escapeHtml } from '../common/escape.js';
import { currentProductImageRecommendations } from '../api/products.js';
import { isCreateGuideFlow } from '../guides/guide-record.js';
import { openMediaModal } from '../common/media-modal.js';
import { blueprintWithoutProduct, productInventoryFingerprint } from './product-photo-rules.js';

function clearSuggestions(guide) {
  guide._productReview = null;
  guide._productReviewError = '';
  guide._suggestionJob = null;
  if (guide.guide && typeof guide.guide === 'object') delete guide.guide.product_image_recommendations;
}

export async function loadProductRecommendations(guide, record, images, force = false) {
  if (blueprintWithoutProduct(record)) {
    clearSuggestions(guide);
    return;
  }
  const fingerprint = productInventoryFingerprint(images);
  if (!force && fingerprint === guide._productReviewInventory) return;
  guide._productReviewInventory = fingerprint;
  clearSuggestions(guide);
  try {
    const { result, pendingJob } = await currentProductImageRecommendations(record.job_uuid);
    if (result && productInventoryFingerprint(result.assets) === fingerprint) {
      guide._productReview = result;
      if (!guide.guide || typeof guide.guide !== 'object') guide.guide = {};
      guide.guide.product_image_recommendations = result;
    }
    guide._suggestionJob = pendingJob;
  } catch (error) {
    guide._productReviewInventory = null;
    guide._productReviewError = typeof error === 'string' ? error : String(error && error.message ? error.message : error);
  }
}

export function sceneProductRecommendation(guide, scene) {
  const result = guide && guide._productReview;
  const scenes = result && Array.isArray(result.scenes) ? result.scenes : [];
  return scenes.find((entry) => entry && Number(entry.scene_number) === Number(scene && scene.scene_number)) || null;
}

function ignoredFor(guide, number) {
  const ignored = guide && guide.references && guide.references.ignored_product_suggestions;
  const list = ignored ? ignored[number] ?? ignored[String(number)] : null;
  return Array.isArray(list) ? list : [];
}

export function renderSceneSuggestions(guide, scene, selected, all) {
  const entry = sceneProductRecommendation(guide, scene);
  const createFlow = isCreateGuideFlow(guide);
  if (!entry && createFlow) {
    return '<p class="kv-suggestions-empty">Product references are checked automatically. Add an authentic product photo if this scene needs one.</p>';
  }
  if (!entry) return '<p class="kv-suggestions-empty">Optional: use Suggest Images to check uploaded images against this scene.</p>';
  if (entry.requirement === 'not_needed') return '<p class="kv-suggestions-empty">No product source needed for this scene.</p>';
  const images = Array.isArray(all) ? all : [];
  const matches = (Array.isArray(entry.matches) ? entry.matches : []).filter((match) => match && images.some((image) => image.asset_uuid === match.asset_uuid));
  if (matches.length === 0) {
    return `<div class="kv-no-match"><strong>No recommended image</strong><p>${escapeHtml(entry.image_needed || entry.explanation)}</p><p>${escapeHtml(entry.upload_instructions || 'Upload a suitable authentic image if this scene needs one.')}</p></div>`;
  }
  const number = scene.scene_number;
  const chosen = new Set((Array.isArray(selected) ? selected : []).map((item) => (typeof item === 'string' ? item : item && item.asset_uuid)));
  const ignored = ignoredFor(guide, number);
  const cards = matches
    .filter((match) => !chosen.has(match.asset_uuid) && !ignored.includes(match.asset_uuid))
    .map((match) => {
      const image = images.find((item) => item.asset_uuid === match.asset_uuid);
      return `<div class="kv-recommendation">
  <img alt="" data-kv-product="${escapeHtml(match.asset_uuid)}">
  <div class="kv-recommendation-name">${escapeHtml(image.original_filename)}</div>
  <p>${escapeHtml(match.reason)}</p>
  <button type="button" class="btn btn-compact" data-kv-use-suggestion="${escapeHtml(number)}" data-id="${escapeHtml(match.asset_uuid)}">Use this image</button>
  <button type="button" class="btn btn-compact" data-kv-ignore-suggestion="${escapeHtml(number)}" data-id="${escapeHtml(match.asset_uuid)}">Ignore</button>
</div>`;
    });
  const note = `Choose the images that fit. ${createFlow ? 'Clear matches are assigned automatically; uncertain choices need your review.' : 'Suggestions are not assigned automatically.'} Review variant and detail caveats; manual selection remains available.`;
  return `<div class="kv-recommendation-list">
  <strong>Suggested sources</strong>
  <p>${escapeHtml(entry.explanation)}</p>
  <p class="muted">${escapeHtml(note)}</p>
  ${cards.length > 0 ? cards.join('') : '<p class="muted">No remaining suggestions. You can select sources manually.</p>'}
  ${ignored.length > 0 ? `<button type="button" class="btn btn-compact" data-kv-restore-suggestions="${escapeHtml(number)}">Show ignored suggestions</button>` : ''}
</div>`;
}

export function renderSuggestionsToolbar(guide) {
  const jobKnown = Boolean(guide && guide._suggestionJob);
  if (isCreateGuideFlow(guide)) {
    const running = Boolean(guide._autoStages && guide._autoStages.suggestions);
    return `<div class="card kv-suggestions-toolbar">
  <h3>Product references</h3>
  <p>Saved analyses are reused. Suitable single-image or clear scene matches are assigned automatically. Review uncertain matches or upload the missing product photo.</p>
  ${running ? '<p class="status">Checking uploaded images against scenes…</p>' : ''}
  <button type="button" class="btn" id="kv-suggest-images">${jobKnown ? 'Resume suggestions' : 'Refresh Suggestions'}</button>
</div>`;
  }
  const lines = [];
  const result = guide && guide._productReview;
  if (result) lines.push('Suggestions ready. Review the matches and reasons beside each scene.');
  if (guide && guide._productReviewError) lines.push('Suggestions unavailable. You can still select sources manually.');
  const errors = result && Array.isArray(result.analysis_errors) ? result.analysis_errors.length : 0;
  if (errors > 0) lines.push(`${errors} images could not be analyzed. Successful descriptions were saved; Suggest Images retries missing analyses.`);
  return `<div class="card kv-suggestions-toolbar">
  <h3>Product image suggestions</h3>
  <p>Step 1: choose product references for scenes that need them. Suggestions are optional; you can select images manually. Saved descriptions are reused.</p>
  ${lines.map((line) => `<p class="muted">${escapeHtml(line)}</p>`).join('')}
  <button type="button" class="btn" id="kv-suggest-images">${jobKnown ? 'Resume suggestions' : 'Suggest Images'}</button>
</div>`;
}

export function quoteDialogBody(quote) {
  const n = (value) => escapeHtml(Number(value));
  const payer = quote.payment_source === 'user_api_key'
    ? 'Uses your OpenAI API key; provider charges apply.'
    : 'Matching saved descriptions to scenes uses no extra customer credits.';
  const unavailable = Array.isArray(quote.unavailable_assets) && quote.unavailable_assets.length > 0
    ? '<p class="status error">Some uploaded files are unavailable. They cannot be recommended until restored.</p>' : '';
  return `<p><strong>${n(quote.new_image_count)} new unique images to analyze</strong></p>
<p>${n(quote.cached_image_count)} saved descriptions reused · ${n(quote.pending_image_count)} already processing.</p>
<p><strong>${n(quote.required_credits)} credits total</strong> · ${n(quote.credits_per_image)} credits per new image.</p>
<p>${escapeHtml(payer)} Clear product matches are assigned automatically. Missing reference images are prepared in the next step.</p>
${unavailable}
<button type="button" class="btn btn-primary" data-kv-quote-confirm>Analyze and suggest</button>`;
}

export function confirmImageAnalysisQuote(quote) {
  return new Promise((resolve) => {
    const dialog = openMediaModal('Suggest product images', quoteDialogBody(quote || {}));
    const overlay = dialog.parentElement;
    const confirm = dialog.querySelector('[data-kv-quote-confirm]');
    confirm.textContent = 'Analyze and suggest';
    let settled = false;
    const settle = (value) => {
      if (settled) return;
      settled = true;
      overlay.remove();
      resolve(value);
    };
    confirm.addEventListener('click', () => settle(true));
    dialog.querySelector('.prep-close').addEventListener('click', () => settle(false));
  });
}
