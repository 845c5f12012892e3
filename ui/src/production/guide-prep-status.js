// The status line of image preparation: the Prepare Images page's and the guide views' own
// line when one is shown, else the waiting page's; a running guided plan shows it as its
// live status too.

import { PageState } from '../state.js';

export function guidedPlanFor(guide) {
  const plan = PageState.videoPlanGuided;
  return plan && plan.active && guide && plan.guideId === guide.production_guide_id ? plan : null;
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
