// Bringing a guide whose reference images are still being prepared to the right place: its
// view, the HeyGen view, or the Prepare Images page, with the waiting page shown meanwhile
// and an overlay for what needs the user's attention.

import { PageState } from '../common/state.js';
import { escapeHtml } from '../common/escape.js';
import { openDialogFrame } from '../common/dialog-frame.js';
import { setRouteWithoutRender, showRoute } from '../common/navigation.js';
import { blueprintOfGuide } from '../guides/guide-record.js';
import { guideDestinationLabel } from '../guides/guide-lookups.js';
import { openImagePreparation } from '../references/prepare-images.js';
import { guidedPlanFor, showGuidedPlanFinished, showGuidePreparationStatus } from '../guides/guide-prep-status.js';
import { finishGuideImagePreparation } from '../guides/guide-prep-finish.js';
import { resumeHeygenVisualPreparation } from '../heygen/heygen-auto-preparation.js';
import { renderHeygenGuideView } from './heygen-guide-view.js';
import { errorMessage } from '../common/error-text.js';

export { showGuidePreparationStatus, finishGuideImagePreparation };

export function renderGuidePreparationPage(guide, title = 'Preparing Your Production Guide', doc = globalThis.document) {
  if (guidedPlanFor(guide)) {
    showGuidePreparationStatus('Preparing images…', '', doc);
    return;
  }
  const page = doc.getElementById('page');
  if (!page) return;
  page.innerHTML = `<div class="guide-prep-page">
  <p class="eyebrow">Production Guide</p>
  <h1 class="page-title">${escapeHtml(title)}</h1>
  <p class="muted">${escapeHtml(`${guideDestinationLabel(guide)} · ${guide.product_service_name || 'Product / Service'}`)}</p>
  <div class="spinner" aria-hidden="true"></div>
  <p>Preparing the visual assets you selected. Your Production Guide will open when everything is ready.</p>
  <p id="guide-main-prep-status" class="guide-prep-status" role="status">Preparing images…</p>
</div>`;
}

export function showImagePreparationError(guide, record, message, doc = globalThis.document) {
  for (const overlay of doc.querySelectorAll('.guide-asset-overlay')) overlay.remove();
  // The notice holds the focus on Retry but answers no keys and gives no focus back: leaving it
  // always moves on to another view.
  const frame = openDialogFrame({
    overlayClass: 'guide-asset-overlay',
    markup: `<div class="guide-prep-error" role="alertdialog" aria-modal="true" aria-labelledby="guide-prep-error-title">
  <p class="eyebrow">Production Guide</p>
  <h2 id="guide-prep-error-title">Image preparation needs attention</h2>
  <p class="guide-prep-error-text">${escapeHtml(message)}</p>
  <div class="page-actions">
    <button type="button" class="btn btn-primary" id="guide-prep-retry">Retry</button>
    <button type="button" class="btn" id="guide-prep-back">Return to Blueprint</button>
  </div>
</div>`,
    keys: 'none',
    returnFocus: false,
    initialFocus: '#guide-prep-retry',
  }, doc);
  const { overlay } = frame;
  overlay.querySelector('#guide-prep-retry').addEventListener('click', () => {
    startGuideImagePreparation(guide, record, true, doc);
  });
  overlay.querySelector('#guide-prep-back').addEventListener('click', () => {
    frame.close();
    PageState.blueprintId = guide.blueprint_id;
    showRoute('blueprint_view');
  });
  return overlay;
}

function openGuideView(guide) {
  PageState.productionGuideId = guide.production_guide_id;
  showRoute('production_guide_view');
}

// Resolves when the guide has reached its place; a failure to open the Prepare Images page
// is shown in the error overlay instead of leaving the waiting page standing.
export async function startGuideImagePreparation(guide, record = null, force = false, doc = globalThis.document) {
  if (guide.guide_type === 'self_shoot') {
    PageState.videoPlanGuided = null;
    openGuideView(guide);
    return;
  }
  if (guide.platform_key === 'heygen') {
    // The view is drawn with the record it was given: the guide's own may not be listed yet.
    const blueprintRecord = record || blueprintOfGuide(guide);
    PageState.productionGuideId = guide.production_guide_id;
    setRouteWithoutRender('production_guide_view');
    try {
      await renderHeygenGuideView(guide, blueprintRecord, doc);
    } catch (error) {
      showImagePreparationError(guide, blueprintRecord, errorMessage(error), doc);
      return;
    }
    if (guide.visual_preparation_status === 'pending' || force) await resumeHeygenVisualPreparation(guide, blueprintRecord);
    return;
  }
  const blueprintRecord = record || blueprintOfGuide(guide);
  if (!blueprintRecord) {
    showImagePreparationError(guide, record, 'The saved Blueprint is unavailable. Open its matching Blueprint before preparing images.', doc);
    return;
  }
  if (guide.visual_preparation_status === 'complete' && !force) {
    if (guidedPlanFor(guide)) showGuidedPlanFinished(guide);
    else openGuideView(guide);
    return;
  }
  try {
    await openImagePreparation(guide, blueprintRecord);
  } catch (error) {
    showImagePreparationError(guide, blueprintRecord, errorMessage(error), doc);
  }
}
