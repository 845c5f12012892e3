// The status line of image preparation: the Prepare Images page's and the guide views' own
// line when one is shown, else the waiting page's; a running guided plan shows it as its
// live status too. Also the running plan of a guide and the plan's end.

import { PageState } from '../common/state.js';
import { showRoute } from '../common/navigation.js';

export function guidedPlanFor(guide) {
  const plan = PageState.videoPlanGuided;
  return plan && plan.active && guide && plan.guideId === guide.production_guide_id ? plan : null;
}

/** The guided plan's finished display: the plan is over and its guide opens in its view. */
export function showGuidedPlanFinished(guide) {
  PageState.videoPlanGuided = null;
  PageState.productionGuideId = guide.production_guide_id;
  showRoute('production_guide_view');
}

export function showGuidePreparationStatus(text, kind = '', doc = globalThis.document) {
  if (!doc) return;
  const value = String(text ?? '');
  const plan = PageState.videoPlanGuided;
  if (plan && plan.active) {
    const live = doc.querySelector('[data-guided-live]');
    if (live) live.textContent = value;
  }
  const element = doc.getElementById('guide-prep-status') || doc.getElementById('guide-main-prep-status');
  if (!element) return;
  element.className = `guide-prep-status ${kind || ''}`.trim();
  element.textContent = value;
}
