// Production Guides over the bridge: the local store, generation jobs, preferences,
// feedback, the guide's media state, reference images and the account's production media.
// Each command is sent from here only.

import { invoke } from './native.js';
import { createdJobUuid, isRecord, jobOf, listOf, requestUuidOf } from './answer-shapes.js';

// The guides saved on this computer; `sync` asks the native side to bring the store up to
// date with the service first.
export async function listProductionGuides({ sync = false } = {}) {
  return listOf(await invoke('list_local_production_guides', sync ? { sync: true } : {}));
}

// Writes one guide record as given (callers pass the stored copy).
export async function storeProductionGuide(guide) {
  await invoke('save_local_production_guide', { guide });
}

export async function renameProductionGuide(productionGuideId, name) {
  await invoke('rename_local_production_guide', { productionGuideId, name });
}

// The request uuid the paid generation is sent with.
export async function authorizeProductionGuide(guideType, platformKey) {
  return requestUuidOf(await invoke('authorize_production_guide', { guideType, platformKey }));
}

// request: {requestUuid, blueprintId, blueprintJobUuid, guideType, platformKey, blueprint, …}.
// Gives the new job's uuid, absent when the service named none.
export async function createProductionGuideJob(request) {
  return createdJobUuid(await invoke('create_production_guide_job', request));
}

// The job ({status, error_message, …}); {} when the answer carried none.
export async function productionGuideJobStatus(jobUuid) {
  return jobOf(await invoke('production_guide_job_status', { jobUuid }));
}

// The finished job's answer, read by the guide record builders.
export function productionGuideJobResult(jobUuid) {
  return invoke('production_guide_job_result', { jobUuid });
}

// The saved preferences of one destination, or null when none are saved.
export async function readGuidePreferences(destination) {
  const answer = await invoke('load_production_guide_preferences', { destination });
  return isRecord(answer) ? answer : null;
}

export async function writeGuidePreferences(destination, preferences) {
  await invoke('save_production_guide_preferences', { destination, preferences });
}

// rating: {productionGuideId, productionGuideName, rating}. Gives the feedback uuid a comment
// is attached to ('' when the service gave none).
export async function rateProductionGuide(rating) {
  const answer = await invoke('submit_production_guide_rating', rating);
  return answer && answer.feedback_uuid ? String(answer.feedback_uuid) : '';
}

export async function commentOnProductionGuide(feedbackUuid, comment) {
  await invoke('submit_production_guide_comment', { feedbackUuid, comment });
}

// The media state the service keeps for a guide: `state` (null when it keeps none) and its
// revision (0 when absent).
export async function readGuideMediaState(productionGuideId) {
  const answer = await invoke('production_guide_media_state', { productionGuideId, state: null, revision: null });
  return {
    state: answer && isRecord(answer.state) ? answer.state : null,
    revision: Number(answer && answer.revision) || 0,
  };
}

// Stores the state over the given revision; gives the new revision, or null when the answer
// named none.
export async function writeGuideMediaState(productionGuideId, state, revision) {
  const answer = await invoke('production_guide_media_state', { productionGuideId, state, revision });
  return answer && answer.revision !== undefined && answer.revision !== null ? Number(answer.revision) : null;
}

// request: {productionGuideId, kind, sceneNumber, sourcePath}. Gives the copy's local path.
export function importGuideReference(request) {
  return invoke('import_production_guide_reference', request);
}

// Saves a Base64 JPEG among the guide's reference images; gives its local path.
export function saveGuideReferenceImage(productionGuideId, filename, b64) {
  return invoke('save_production_guide_reference_image', { productionGuideId, filename, b64 });
}

// The request uuid the paid image generation is sent with.
export async function authorizeReferenceImage(referenceType, avatarCandidateNumber) {
  return requestUuidOf(await invoke('authorize_reference_image', { referenceType, avatarCandidateNumber }));
}

// request: {requestUuid, blueprintJobUuid, referenceType, sceneNumber, prompt, referenceJobUuids,
// assetUuids, avatarCandidateNumber, sourceFrameDataUrl}. Gives the new job's uuid.
export async function createReferenceImageJob(request) {
  return createdJobUuid(await invoke('create_reference_image_job', request));
}

// The job ({status, error_message, …}); {} when the answer carried none.
export async function referenceImageJobStatus(jobUuid) {
  return jobOf(await invoke('reference_image_job_status', { jobUuid }));
}

// The finished job's `result` ({images: [{b64_json, index}], …}); {} when absent.
export async function referenceImageJobResult(jobUuid) {
  const answer = await invoke('reference_image_job_result', { jobUuid });
  return (answer && answer.result) || {};
}

// Copies a reference image to the chosen path; gives the path written, when the answer names it.
export async function saveReferenceImageCopy(sourcePath, targetPath) {
  const answer = await invoke('download_reference_image', { sourcePath, targetPath });
  return answer && answer.path;
}

// Archives (or, with `restore`, brings back) one production media asset.
export async function archiveProductionMedia(assetUuid, localPath, restore) {
  await invoke('production_media_archive', { assetUuid, localPath, restore });
}

// A local copy of one asset: the asset's fields as the service knows them ({} when absent)
// and the copy's path.
export async function cacheProductionMedia(assetUuid) {
  const answer = await invoke('production_media_cache', { assetUuid });
  return { asset: (answer && answer.asset) || {}, path: answer && answer.path };
}

// The thumbnail of one asset as a data URL.
export async function productionMediaThumbnail(assetUuid) {
  const answer = await invoke('production_media_file', { assetUuid, thumbnail: true });
  return answer && answer.data_url;
}

// One page of the account's production media: its items and the offset of the next page,
// or null when there is none. While the service still fills the library, a missing next page
// means "ask again from the start" (0).
export async function listProductionMedia(kind, offset, archived) {
  const answer = await invoke('production_media_list', { kind, offset, archived });
  const next = answer && answer.next_offset !== undefined && answer.next_offset !== null
    ? Number(answer.next_offset)
    : answer && answer.backfill_remaining ? 0 : null;
  return { items: listOf(answer && answer.items), next };
}

// The asset record of a generated image (job and image index), as the service registers it.
export async function resolveProductionMedia(jobUuid, index) {
  const answer = await invoke('production_media_resolve', { jobUuid, index });
  return answer && answer.asset;
}

// Uploads a local image as production media of `kind`; gives the asset record.
export async function uploadProductionMedia(kind, sourcePath) {
  const answer = await invoke('production_media_upload', { kind, sourcePath });
  return answer && answer.asset;
}

