// Shows a video that is already in the library: its Tessary, else its library row.

import { PageState } from '../common/state.js';
import { showRoute } from '../common/navigation.js';
import { openTessary } from './open-tessary.js';
import { findVideo } from './library-videos.js';

export function openExistingVideo(videoId) {
  const video = findVideo(videoId);
  if (!video) return;
  if (video.status === 'tessary_ready' && video.tessary) {
    openTessary(videoId);
    return;
  }
  PageState.tessaryVideoId = null;
  showRoute('library');
  // The rows of a large library arrive in slices: look again each frame until they are all in.
  const scrollToRow = () => {
    const row = [...document.querySelectorAll('[data-video-row]')].find((item) => item.getAttribute('data-video-row') === videoId);
    if (row) {
      row.scrollIntoView({ behavior: 'smooth', block: 'center' });
      return;
    }
    const list = document.querySelector('.library-view .video-list');
    if (list && !list.hasAttribute('data-rows-complete')) requestAnimationFrame(scrollToRow);
  };
  requestAnimationFrame(scrollToRow);
}

// The "Open Video" button block placed under a card or inside a status line.
export function openVideoButton(videoId) {
  const block = document.createElement('div');
  block.className = 'row-actions';
  block.style.marginTop = '10px';
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'btn btn-primary';
  button.textContent = 'Open Video';
  button.addEventListener('click', () => openExistingVideo(videoId));
  block.append(button);
  return block;
}
