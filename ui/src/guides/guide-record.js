// How the page persists a Production Guide: one save operation for every view, its
// per-guide serialised change queue, and the file-name base of its exports.

import { PageState } from '../common/state.js';
import { listProductionGuides, storeProductionGuide } from '../api/guides.js';
import { createGuideChangeQueue } from '../common/guide-order.js';
import { isCreateGuideFlow } from './guide-flow.js';
import { storeGuideMediaState } from './guide-media-state.js';

export { isCreateGuideFlow };

// Flags of the open page; they describe running work and never reach the store.
const WORKING_FLAGS = ['_mediaLoaded', '_mediaBusy', '_autoPreparing', '_autoStages'];

export function guideFileBaseName(text) {
  const base = String(text ?? '') || 'Production Guide';
  const cleaned = base.replace(/[<>:"/\\|?*]+/g, ' ').replace(/\s+/g, ' ').trim() || 'Production Guide';
  return cleaned.slice(0, 90);
}

// The Blueprint a guide was made from: the listed record, else the copy the guide keeps.
export function blueprintOfGuide(guide, blueprints = PageState.blueprints) {
  if (!guide) return undefined;
  const listed = (Array.isArray(blueprints) ? blueprints : []).find((item) => item && item.blueprint_id === guide.blueprint_id);
  return listed || guide._blueprint_record || undefined;
}

export function storedGuideCopy(guide) {
  const copy = { ...guide };
  for (const flag of WORKING_FLAGS) delete copy[flag];
  return copy;
}

// Saves of one guide object run in call order, each after the previous one settled, so a
// later save never lands before an earlier one.
const lastSave = new WeakMap();

async function persist(guide) {
  // The service's media state is authoritative for a HeyGen guide (its next load replaces
  // the local references), so it goes first and a failure there writes nothing locally.
  if (guide.platform_key === 'heygen') await storeGuideMediaState(guide, blueprintOfGuide(guide));
  await storeProductionGuide(storedGuideCopy(guide));
  try {
    PageState.productionGuides = await listProductionGuides();
  } catch {
    // The list keeps its last reading; the save itself succeeded.
  }
  return guide;
}

export function saveProductionGuide(guide) {
  const previous = lastSave.get(guide) || Promise.resolve();
  const next = previous.catch(() => {}).then(() => persist(guide));
  lastSave.set(guide, next);
  return next;
}

export const applyGuideChangeInOrder = createGuideChangeQueue(saveProductionGuide);
