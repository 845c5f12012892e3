// Renaming and deleting a library video.

import { deleteLocalVideo, saveLocalVideo } from '../api/library.js';
import { showStatus } from '../common/status.js';
import { rerenderLibraryIfShown } from './library-refresh.js';
import { findVideo, reloadVideos, replaceVideo } from './library-videos.js';

const STATUS = '#library-status';

export async function renameVideo(videoId) {
  const video = findVideo(videoId);
  if (!video) return;
  const answer = globalThis.prompt('Video title', video.display_name || video.original_filename || 'Video');
  if (answer === null || answer === undefined) return;
  const title = String(answer).replace(/\s+/g, ' ').trim();
  if (title === '') {
    showStatus(STATUS, 'Video title cannot be blank.', 'error');
    return;
  }
  if (title.length > 200) {
    showStatus(STATUS, 'Video title must be 200 characters or fewer.', 'error');
    return;
  }
  const record = { ...video, display_name: title };
  try {
    await saveLocalVideo(record);
  } catch (error) {
    showStatus(STATUS, String(error), 'error');
    return;
  }
  replaceVideo(record);
  rerenderLibraryIfShown();
  showStatus(STATUS, 'Video title updated. The stored video filename was not changed.', 'success');
}

export async function deleteVideo(videoId) {
  if (!globalThis.confirm('Delete this local video, its extracted evidence, and its local Tessary? This cannot be undone.')) return;
  try {
    await deleteLocalVideo(videoId);
  } catch (error) {
    showStatus(STATUS, String(error), 'error');
    return;
  }
  await reloadVideos();
  rerenderLibraryIfShown();
}
