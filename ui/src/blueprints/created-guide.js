// The LocalProductionGuide a finished guide job of the "Create Your Video" section becomes.

import { nextVersionNumber } from './guided-records.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// The presenter image chosen on the Blueprint: the stored candidate with a path whose job
// and index (0 when absent) are the selected ones.
export function blueprintChosenPresenter(record) {
  const refs = record && isObject(record.references) ? record.references : {};
  const candidates = Array.isArray(refs.avatar_candidates) ? refs.avatar_candidates : [];
  const wantedIndex = refs.selected_avatar_index ?? 0;
  return candidates.find((item) => isObject(item) && item.path && item.job_uuid === refs.selected_avatar_job
    && (item.index ?? 0) === wantedIndex) || null;
}

function startingReferences(record, preferences) {
  const refs = record && isObject(record.references) ? record.references : {};
  const references = {
    avatar_candidates: [],
    selected_avatar_job: null,
    selected_avatar_index: 0,
    master_visual: null,
    scene_images: [],
    cast_avatars: isObject(refs.cast_avatars) ? structuredClone(refs.cast_avatars) : {},
  };
  const chosen = blueprintChosenPresenter(record);
  if (preferences && preferences.presenter === 'kelvaro_avatar' && chosen) {
    references.avatar_candidates = [structuredClone(chosen)];
    references.selected_avatar_job = chosen.job_uuid;
    references.selected_avatar_index = chosen.index ?? 0;
  }
  return references;
}

export function createdGuideRecord({ record, guideType, platformKey, platformName, preferences, result, jobUuid, guides }) {
  const body = isObject(record.blueprint) ? record.blueprint : {};
  const product = isObject(body.product_service) ? body.product_service : {};
  return {
    production_guide_id: (result && result.production_guide_id) || globalThis.crypto.randomUUID(),
    blueprint_id: record.blueprint_id,
    blueprint_title: body.title || 'Production Guide',
    product_service_name: record.product_service_name || product.name || 'Product / Service',
    guide_type: guideType,
    platform_key: platformKey ?? null,
    platform_name: platformName || null,
    visual_preferences: preferences || null,
    references: startingReferences(record, preferences),
    version_number: nextVersionNumber(guides, record.blueprint_id, guideType, platformKey ?? null),
    created_at: new Date().toISOString(),
    job_uuid: jobUuid,
    guide: (result && (result.guide || result.production_guide)) || {},
    _blueprint_record: record,
    visual_preparation_status: 'complete',
    visual_preparation_stage: 'complete',
    visual_preparation_error: null,
  };
}
