// The end of a guide's image preparation: the guide is marked complete and opens in its view.

import { PageState } from '../state.js';
import { renderCurrentRoute } from '../navigation.js';
import { saveProductionGuide } from './guide-record.js';

export async function finishGuideImagePreparation(guide, doc = globalThis.document) {
  guide.visual_preparation_status = 'complete';
  guide.visual_preparation_stage = 'complete';
  guide.visual_preparation_error = null;
  await saveProductionGuide(guide);
  for (const overlay of doc.querySelectorAll('.guide-asset-overlay')) overlay.remove();
  PageState.productionGuideId = guide.production_guide_id;
  PageState.route = 'production_guide_view';
  renderCurrentRoute();
}
