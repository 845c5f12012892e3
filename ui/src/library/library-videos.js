// The library list in the page state: replacing one record and reloading the whole list.

import { PageState } from '../common/state.js';
import { listLocalVideos } from '../api/library.js';

export function replaceVideo(record, state = PageState) {
  if (!record || typeof record !== 'object' || !record.video_id) return;
  const index = state.videos.findIndex((video) => video && video.video_id === record.video_id);
  if (index >= 0) state.videos[index] = record;
  else state.videos.push(record);
}

export function findVideo(videoId, state = PageState) {
  return state.videos.find((video) => video && video.video_id === videoId) || null;
}

// Reloads the list; on failure the old list stays.
export async function reloadVideos(state = PageState) {
  try {
    const list = await listLocalVideos();
    if (list) state.videos = list;
  } catch (error) {
    console.error('Could not reload the video library', error);
  }
}
