// The records a guided plan run saves: its Blueprint job source, the LocalBlueprint of the
// finished job and the LocalProductionGuide of the finished guide job.

import { jobSourceVideo, setupRecord } from './blueprint-records.js';

export function guidedBlueprintSource({ video, productId, options }, sceneList) {
  return {
    product_service_mode: productId === 'none' ? 'none' : 'selected',
    capcut_footage_mode: options.footage_mode,
    avatar_selection: { mode: 'auto', custom_description: null, tessary_presenter_reference: null },
    ...jobSourceVideo(video, sceneList),
  };
}

// The same columns as a record saved after a setup with that product and format.
export function guidedBlueprintRecord({ video, productId, product, format, jobUuid, body }) {
  return setupRecord({
    sourceType: 'single_tessary',
    videos: [video],
    comparisonId: null,
    products: product ? [{ ...product, id: Number(productId) }] : [],
    formats: format ? [format] : [],
    selectedProductId: productId === 'none' ? 'none' : Number(productId),
    selectedFormatId: format ? Number(format.id) : null,
  }, jobUuid, body);
}

export function guideVisualPreferences(platform, options) {
  return {
    footage_mode: platform === 'capcut' ? 'record_myself' : null,
    presenter: 'self',
    master_visual: false,
    scene_references: Boolean(options.scenes),
    avatar_source: 'regenerate',
  };
}

export function guideTypeOf(platform) {
  return platform === 'self_shoot' ? 'self_shoot' : 'ai_platform';
}

// 1 + the guides of the same Blueprint, guide type and platform (a missing key reads null).
export function nextVersionNumber(guides, blueprintId, guideType, platformKey) {
  const key = platformKey ?? null;
  return 1 + (Array.isArray(guides) ? guides : []).filter((guide) => guide && guide.blueprint_id === blueprintId
    && guide.guide_type === guideType && (guide.platform_key ?? null) === key).length;
}

export function guidedGuideRecord({ platform, options, blueprint, result, jobUuid, guides }) {
  const guideType = guideTypeOf(platform);
  const platformKey = platform === 'self_shoot' ? null : 'capcut';
  const body = blueprint.blueprint || {};
  return {
    creation_entry_point: null,
    production_guide_id: (result && result.production_guide_id) || globalThis.crypto.randomUUID(),
    blueprint_id: blueprint.blueprint_id,
    blueprint_title: body.title || 'Production Guide',
    product_service_name: blueprint.product_service_name || 'Product / Service',
    guide_type: guideType,
    platform_key: platformKey,
    platform_name: platformKey ? 'CapCut' : null,
    visual_preferences: guideVisualPreferences(platform, options),
    references: { avatar_candidates: [], selected_avatar_job: null, selected_avatar_index: 0, master_visual: null, scene_images: [] },
    version_number: nextVersionNumber(guides, blueprint.blueprint_id, guideType, platformKey),
    created_at: new Date().toISOString(),
    job_uuid: jobUuid,
    guide: (result && (result.guide || result.production_guide)) || {},
    _blueprint_record: blueprint,
    visual_preparation_status: 'complete',
    visual_preparation_stage: 'complete',
    visual_preparation_error: null,
  };
}
