// The desktop around the page: opening addresses and folders, the bundled tools' paths, the
// Tessary formats, evidence folders and stored files read back as data URLs.

import { dataUrlOf, listOf } from './answer-shapes.js';
import { invoke } from './native.js';


export function openExternalUrl(url) {
  return invoke('open_external_url', { url });
}

export function openSourceUrl(url) {
  return invoke('open_source_url', { url });
}

export function openAppDataFolder() {
  return invoke('open_app_data_folder', {});
}

export function openVideoLibrary() {
  return invoke('open_video_library', {});
}

export function bundledDenoPath() {
  return invoke('bundled_deno_path', {});
}

// The formats a Blueprint can follow; empty when the answer holds no list.
export async function listFormats() {
  const answer = await invoke('desktop_formats', {});
  return listOf(answer?.formats);
}

// Each resolves with the folder's path.
export function ensureEvidenceDirectory(videoId) {
  return invoke('ensure_evidence_directory', { videoId });
}

export function resetEvidenceDirectory(videoId) {
  return invoke('reset_evidence_directory', { videoId });
}

// Whether the stored file exists and is not empty.
export async function localFileReady(path) {
  const answer = await invoke('verify_local_file', { path });
  return Boolean(answer && answer.exists === true && Number(answer.size) > 0);
}

// The stored picture's data URL as sent; callers check it is a picture before showing it.
export async function localImageDataUrl(path) {
  return dataUrlOf(await invoke('local_image_data_url', { path }));
}

// The library thumbnail's data URL, or null when the video has none.
export function thumbnailDataUrl(videoId) {
  return invoke('thumbnail_data_url', { videoId });
}

// {dataUrl, timeSeconds} of the prepared frame nearest the time.
export async function nearestFrameDataUrl(videoId, timeSeconds) {
  const answer = await invoke('nearest_frame_data_url', { videoId, timeSeconds });
  return { dataUrl: answer?.data_url, timeSeconds: answer?.time_seconds };
}
