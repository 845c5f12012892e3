// A scene whose product sources the user chose by hand, on guides of the create-guide flow:
// the automatic preparation leaves its sources alone, and an image made from the earlier
// sources becomes stale.

import { isCreateGuideFlow } from '../guides/guide-record.js';
import { hasSavedSceneImage, sceneNumberOf } from '../scene/scene-products.js';

const PRODUCT_REFERENCES_CHANGED = 'Product references changed. Review and regenerate this scene when ready.';
const FLOW_MAPS = ['stage_errors', 'failed_scenes', 'manual_source_scenes', 'blocked_scenes'];

const isObject = (value) => Boolean(value) && typeof value === 'object' && !Array.isArray(value);

export function markManualProductSource(guide, scene) {
  if (!isCreateGuideFlow(guide)) return guide;
  if (!isObject(guide.references)) guide.references = {};
  const references = guide.references;
  if (!isObject(references.create_guide_flow)) references.create_guide_flow = {};
  const flow = references.create_guide_flow;
  for (const key of FLOW_MAPS) if (!isObject(flow[key])) flow[key] = {};
  const key = String(sceneNumberOf(scene));
  flow.manual_source_scenes[key] = true;
  if (hasSavedSceneImage(references, key)) {
    if (!isObject(references.scene_stale)) references.scene_stale = {};
    if (!isObject(references.scene_errors)) references.scene_errors = {};
    references.scene_stale[key] = true;
    references.scene_errors[key] = PRODUCT_REFERENCES_CHANGED;
  }
  return guide;
}
