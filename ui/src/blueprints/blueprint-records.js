// The LocalBlueprint records the page saves for a finished Blueprint job, and what a job is
// started from: the job source of a setup and the presenter hints read from the Tessary.

import { humaniseKey } from '../tessary/value-readers.js';

export function blueprintHasNoProduct(record) {
  return Boolean(record) && (record.product_service_mode === 'none' || (record.blueprint && record.blueprint.product_service_mode === 'none'));
}

const nowText = () => new Date().toISOString();
const videoName = (video) => (video && (video.display_name || video.original_filename)) || '';

export function recommendedFormatName(videos) {
  for (const video of Array.isArray(videos) ? videos : []) {
    const name = video && video.tessary && video.tessary.primary_format && video.tessary.primary_format.format_name;
    if (name) return String(name);
  }
  return '';
}

const PRESENTER_WORDS = ['ugc', 'testimonial', 'spokesperson', 'presenter', 'talking head', 'founder', 'interview', 'demo'];

export function presenterFits(videos) {
  const list = Array.isArray(videos) ? videos : [];
  if (list.some((video) => video && video.tessary && (video.tessary.avatar_details || (video.tessary.visual_analysis && video.tessary.visual_analysis.people_shown === true)))) return true;
  const format = recommendedFormatName(list).toLowerCase();
  return PRESENTER_WORDS.some((word) => format.includes(word));
}

export function presenterTraits(videos) {
  const texts = [];
  for (const video of Array.isArray(videos) ? videos : []) {
    const details = video && video.tessary && video.tessary.avatar_details;
    if (!details) continue;
    if (typeof details === 'string') {
      texts.push(details);
    } else if (typeof details === 'object') {
      const parts = Object.entries(details)
        .filter(([, value]) => value !== null && value !== undefined && value !== '' && !(Array.isArray(value) && value.length === 0))
        .map(([key, value]) => `${humaniseKey(key)}: ${typeof value === 'object' ? JSON.stringify(value) : value}`);
      if (parts.length > 0) texts.push(parts.join(' · '));
    }
  }
  return texts.join(' | ');
}

// The video and Tessary parts of a Blueprint job's source; sceneList gives the video's
// production scene list, which replaces the Tessary's shot map.
export function jobSourceVideo(video, sceneList) {
  const tessary = { ...(video.tessary || {}) };
  tessary.shot_map = sceneList(video);
  return {
    video: {
      video_id: video.video_id,
      display_name: videoName(video),
      duration_seconds: video.duration_seconds,
      analysis_job_uuid: video.analysis_job_uuid || null,
    },
    tessary,
  };
}

// The `source` of create_blueprint_job for a setup.
export function blueprintJobSource(setup, sceneList) {
  const mode = setup.avatarMode || 'auto';
  const description = String(setup.avatarDescription ?? '').trim();
  return {
    product_service_mode: setup.selectedProductId === 'none' ? 'none' : 'selected',
    avatar_selection: {
      mode,
      custom_description: mode === 'custom' && description ? setup.avatarDescription : null,
      tessary_presenter_reference: mode === 'tessary_inspired' ? presenterTraits(setup.videos) : null,
    },
    ...jobSourceVideo(setup.videos[0], sceneList),
  };
}

// The record saved when the poll after a setup sees its job completed.
export function setupRecord(setup, jobUuid, body) {
  const none = setup.selectedProductId === 'none';
  const product = none ? null : (setup.products || []).find((item) => Number(item.id) === Number(setup.selectedProductId));
  const format = setup.selectedFormatId === null || setup.selectedFormatId === undefined
    ? null : (setup.formats || []).find((item) => Number(item.id) === Number(setup.selectedFormatId));
  const resultFormat = body && body.selected_format && body.selected_format.format_name;
  return {
    blueprint_id: globalThis.crypto.randomUUID(),
    created_at: nowText(),
    source_type: setup.sourceType,
    source_video_ids: setup.videos.map((video) => video.video_id),
    source_video_names: setup.videos.map(videoName),
    comparison_id: setup.comparisonId || null,
    product_service_id: none ? null : Number(setup.selectedProductId),
    product_service_mode: none ? 'none' : 'selected',
    product_service_name: none ? 'None' : (product && product.name) || 'Product/Service',
    format_id: format ? Number(format.id) : null,
    format_name: (format && format.name) || resultFormat || 'Tessary recommended',
    job_uuid: jobUuid,
    blueprint: body,
    references: null,
  };
}

export function contextSourceVideos(context) {
  const ctx = context || {};
  if (ctx.source_video && ctx.source_video.video_id) return [ctx.source_video];
  return Array.isArray(ctx.source_videos) ? ctx.source_videos.filter(Boolean) : [];
}

// The record saved from a job's script-review context: `existing` is a local Blueprint with
// the same job (a resume keeps its id, time and references); `job` is the pending-list entry.
export function contextRecord({ context, jobUuid, body, existing = null, job = null, fromList = false }) {
  const ctx = context || {};
  const sources = contextSourceVideos(ctx);
  const hasProduct = ctx.product_service_id !== undefined && ctx.product_service_id !== null;
  const formatName = ctx.format && ctx.format.name;
  const resultFormat = body && body.selected_format && body.selected_format.format_name;
  return {
    blueprint_id: (existing && existing.blueprint_id) || globalThis.crypto.randomUUID(),
    created_at: (existing && existing.created_at) || (job && job.created_at) || nowText(),
    source_type: ctx.source_type,
    source_video_ids: sources.map((video) => video.video_id).filter((id) => id !== undefined && id !== null && id !== ''),
    source_video_names: sources.map((video) => videoName(video) || 'Saved source'),
    comparison_id: ctx.comparison_id || null,
    product_service_id: hasProduct ? Number(ctx.product_service_id) : null,
    product_service_mode: hasProduct ? 'selected' : 'none',
    product_service_name: ctx.product_name || 'None',
    format_id: ctx.format && ctx.format.id !== undefined && ctx.format.id !== null ? ctx.format.id : null,
    format_name: formatName || (fromList && resultFormat) || 'Tessary recommended',
    job_uuid: jobUuid,
    blueprint: body,
    references: (existing && existing.references) || null,
  };
}
