// The header actions the guide views share: "Edit Name", "Full Blueprint" and "Production
// Guides", wired on the view's root.

import { PageState } from '../common/state.js';
import { listProductionGuides, renameProductionGuide } from '../api/guides.js';
import { showRoute } from '../common/navigation.js';
import { guideDisplayName } from './guide-lookups.js';

// A refused rename shows nothing; the view is drawn again either way.
async function renameGuide(guide, redraw) {
  const answer = globalThis.prompt('Production Guide name:', guideDisplayName(guide));
  const name = answer === null || answer === undefined ? '' : String(answer).trim();
  if (name === '') return;
  try {
    await renameProductionGuide(guide.production_guide_id, name);
    PageState.productionGuides = await listProductionGuides();
  } catch (error) {
    console.warn('Production Guide rename refused', error);
  }
  if (PageState.route === 'production_guide_view' && PageState.productionGuideId === guide.production_guide_id) redraw();
}

export function wireGuideHeader(root, guide, redraw) {
  root.querySelector('#guide-rename')?.addEventListener('click', () => renameGuide(guide, redraw));
  root.querySelector('#guide-full-blueprint')?.addEventListener('click', () => {
    PageState.blueprintId = guide.blueprint_id;
    showRoute('blueprint_view');
  });
  root.querySelector('#guide-list-back')?.addEventListener('click', () => showRoute('production_guides'));
}
