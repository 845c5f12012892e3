// Source frames beside the analysis: a figure per asked time, filled after rendering with the
// nearest prepared frame. Each distinct time (to the millisecond) is asked once per render;
// a newer render stops the filling of an older one.

import { nearestFrameDataUrl } from '../api/desktop.js';
import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { finiteNumber, formatSceneTime } from './value-readers.js';

let renderCount = 0;

// The figure of the frame nearest `seconds`; empty when the time is not a number.
export function sourceFrameFigure(videoId, seconds, label) {
  const time = finiteNumber(seconds);
  if (time === null) return '';
  return `<figure class="context-frame">
  <div class="context-frame-label">${escapeHtml(label)}</div>
  <div class="context-frame-placeholder">Loading source frame…</div>
  <img class="context-frame-image hidden" alt="${escapeHtml(label)}" data-frame-video="${escapeHtml(videoId)}" data-frame-time="${escapeHtml(String(time))}">
  <figcaption class="context-frame-caption">Nearest source frame · ${escapeHtml(formatSceneTime(time))}</figcaption>
</figure>`;
}

function timeKey(image) {
  return `${image.getAttribute('data-frame-video')}\u0000${Number(image.getAttribute('data-frame-time')).toFixed(3)}`;
}

function show(image, frame) {
  const source = imageDataUrl(frame.dataUrl);
  if (!source) return;
  const figure = image.closest('.context-frame');
  image.src = source;
  image.classList.remove('hidden');
  figure?.querySelector('.context-frame-placeholder')?.classList.add('hidden');
  const caption = figure?.querySelector('.context-frame-caption');
  if (caption) caption.textContent = `Nearest source frame · ${formatSceneTime(frame.timeSeconds)}`;
}

// Fills the frames of `root` one time after another; resolves when all were tried.
export async function loadSourceFrames(root) {
  renderCount += 1;
  const current = renderCount;
  const groups = new Map();
  for (const image of root.querySelectorAll('img[data-frame-time]')) {
    const key = timeKey(image);
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(image);
  }
  for (const images of groups.values()) {
    if (current !== renderCount) return;
    const first = images[0];
    try {
      const frame = await nearestFrameDataUrl(first.getAttribute('data-frame-video'), Number(first.getAttribute('data-frame-time')));
      if (current !== renderCount) return;
      for (const image of images) show(image, frame);
    } catch (error) {
      console.error('Source evidence frame failed', error);
    }
  }
}
