// CapCut over the bridge: video preparation jobs, the media saved for a guide's scenes,
// previews, original-scene clips and the project install. Each command is sent from here only.
// `send` (where offered) stands in for native.js's invoke; callers that take a fake pass it on.

import { invoke } from './native.js';
import { dataUrlOf, isRecord } from './answer-shapes.js';

// request: {productionGuideId, assetUuids, requestUuid: null, quoteOnly: true}. The answer as
// given: an earlier `job` for the same inputs, or the price (`quote`, `duration_seconds`,
// `assets`, asset counts).
export function quoteCapcutPrep(request) {
  return invoke('capcut_prep_request', request);
}

// Starts the paid preparation (request with quoteOnly false and the authorization's uuid);
// gives the job, or null.
export async function startCapcutPrep(request) {
  const answer = await invoke('capcut_prep_request', request);
  return answer?.job ?? null;
}

// The preparation job as it stands, or null.
export async function capcutPrepStatus(jobUuid) {
  const answer = await invoke('capcut_prep_status', { jobUuid });
  return answer?.job ?? null;
}

// The authorization ({request_uuid, …}) of a quoted preparation.
export function authorizeCapcutPrep(durationSeconds, assets) {
  return invoke('capcut_authorize_prep', { durationSeconds, assets });
}

// Gives back an authorization no job used.
export async function cancelCapcutPrep(requestUuid) {
  await invoke('capcut_cancel_prep', { requestUuid });
}

// Installs the completed job as a new CapCut project: {path, project_name}.
export async function installCapcutProject(jobUuid, productionGuideId) {
  const answer = await invoke('capcut_send_project', { jobUuid, productionGuideId });
  return { path: answer?.path, project_name: answer?.project_name };
}

// Saves a chosen recording for the guide; gives its asset record ({} when the answer has none).
export async function uploadCapcutRecording(sourcePath) {
  const answer = await invoke('capcut_upload_recording', { sourcePath });
  return isRecord(answer?.asset) ? answer.asset : {};
}

// Saves a finished video or graphic; gives its asset record, when the answer carries one.
export async function importCapcutVisual(sourcePath) {
  return (await invoke('capcut_import_visual', { sourcePath }))?.asset;
}

// take: {dataBase64, video, mimeType, aspectRatio}. Gives the saved asset record.
export async function saveRecordedMedia(take, send = invoke) {
  return (await send('capcut_save_recorded_media', take))?.asset;
}

// The sound of a saved recording as a data URL.
export async function capcutAudioPreview(assetUuid, send = invoke) {
  return dataUrlOf(await send('capcut_audio_preview', { assetUuid }));
}

// A local media file as a data URL.
export async function capcutMediaPreview(sourcePath, send = invoke) {
  return dataUrlOf(await send('capcut_media_preview', { sourcePath }));
}

// One frame of a saved video as a data URL.
export async function capcutSceneThumbnail(assetUuid, sourceTime, send = invoke) {
  return dataUrlOf(await send('capcut_scene_thumbnail', { assetUuid, sourceTime }));
}

// Cuts an original scene's clip from its source video; the answer as given.
export function createReferenceClip(request) {
  return invoke('capcut_create_reference_clip', request);
}

// Whether a cut clip is still usable; the answer as given.
export function referenceClipStatus(sourcePath) {
  return invoke('capcut_reference_clip_status', { sourcePath });
}

// Copies an original scene's clip to the chosen path; the answer ({path}) as given.
export function saveOriginalReference(sourcePath, targetPath) {
  return invoke('capcut_save_original_reference', { sourcePath, targetPath });
}

// Writes a text file at the chosen path.
export async function saveCapcutText(targetPath, text) {
  await invoke('capcut_save_text', { targetPath, text });
}

// Opens a video in the system's player.
export function openCapcutVideo(sourcePath) {
  return invoke('capcut_open_video', { sourcePath });
}
