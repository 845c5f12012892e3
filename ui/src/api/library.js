// The local video library over the bridge: the stored records, importing and downloading,
// the Video Inbox, and the paid analysis with its speech upload.

import { listOf } from './answer-shapes.js';
import { invoke } from './native.js';

// The stored records, or null when the answer is not a list.
export async function listLocalVideos() {
  const list = await invoke('list_local_videos', {});
  return Array.isArray(list) ? list : null;
}

export function saveLocalVideo(video) {
  return invoke('save_local_video', { video });
}

export function deleteLocalVideo(videoId) {
  return invoke('delete_local_video', { videoId });
}

// Copies the file into the library; resolves with the new record.
export function importLocalVideo(sourcePath, sourceUrl, sourceTitle) {
  return invoke('import_local_video', {
    sourcePath,
    sourceUrl: sourceUrl ?? null,
    sourceTitle: sourceTitle ?? null,
  });
}

// Whether a file's content is already in the library: {duplicate, existing} as the native side
// answers it.
export function findLocalVideoBySha256(sourcePath) {
  return invoke('find_local_video_by_sha256', { sourcePath });
}

// A fresh folder for one download; resolves with its path.
export function createDownloadWorkspace() {
  return invoke('create_download_workspace', {});
}

// The Inbox's items and the video the account signed up with; a missing or odd field reads
// as empty.
export async function loadVideoInbox() {
  const answer = await invoke('desktop_video_inbox', {});
  return {
    items: listOf(answer?.items),
    initialSourceUrl: (answer && answer.initial_source_url) || null,
    initialSourceId: (answer && answer.initial_source_id) || null,
    initialSourceAnalyzed: Boolean(answer) && answer.initial_source_analyzed === true,
  };
}

export function setVideoInboxStatus(inboxUuid, status, tessaryUuid, errorCode) {
  return invoke('desktop_video_inbox_status', { inboxUuid, status, tessaryUuid, errorCode });
}

export function quoteVideoAnalysis(videoId) {
  return invoke('quote_video_analysis', { videoId });
}

// Resolves with the authorisation ({request_uuid, …}) as sent.
export function authorizeVideoAnalysis(videoId) {
  return invoke('authorize_video_analysis', { videoId });
}

export function transcribeVideoAudio(videoId, requestUuid, audioPath) {
  return invoke('transcribe_video_audio', { videoId, requestUuid, audioPath });
}

export function removeAnalysisAudio(audioPath) {
  return invoke('remove_analysis_audio', { audioPath });
}

export function createVideoAnalysis(videoId) {
  return invoke('create_video_analysis', { videoId });
}

// Resolves with the video's record as it now stands.
export function syncVideoAnalysis(videoId) {
  return invoke('sync_video_analysis', { videoId });
}

// Resolves with the quote as sent; plan-quote.js judges it.
export function quoteVideoPlan(request) {
  return invoke('quote_video_plan', request);
}
