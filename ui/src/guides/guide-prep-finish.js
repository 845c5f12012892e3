// The end of a guide's image preparation: the guide is marked complete and opens in its view,
// or, under a running guided plan, the plan shows its end.

import { PageState } from '../common/state.js';
import { showRoute } from '../common/navigation.js';
import { guidedPlanFor, showGuidedPlanFinished } from './guide-prep-status.js';
import { saveProductionGuide } from './guide-record.js';

export async function finishGuideImagePreparation(guide, doc = globalThis.document) {
  guide.visual_preparation_status = 'complete';
  guide.visual_preparation_stage = 'complete';
  guide.visual_preparation_error = null;
  await saveProductionGuide(guide);
  for (const overlay of doc.querySelectorAll('.guide-asset-overlay')) overlay.remove();
  if (guidedPlanFor(guide)) {
    showGuidedPlanFinished(guide);
    return;
  }
  PageState.productionGuideId = guide.production_guide_id;
  showRoute('production_guide_view');
}
