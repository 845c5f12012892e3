// Fills stored pictures and scene thumbnails inside an element from the native side. Four
// workers take the visible, not yet loaded images in document order; requests are shared per
// picture through a small page-wide cache, so a redraw of the same scenes asks nothing again.

import { invoke } from '../api/native.js';
import { localImageDataUrl } from '../api/desktop.js';
import { capcutSceneThumbnail } from '../api/capcut.js';
import { answerDataUrl } from '../guides/guide-values.js';
import { onSignOut } from '../common/account-session.js';

export const IMAGE_WORKERS = 4;
export const IMAGE_CACHE_LIMIT = 120;
const UNAVAILABLE = 'Preview unavailable';

// One request per picture key, oldest first (a Map keeps insertion order).
export const imageDataCache = new Map();
onSignOut(() => imageDataCache.clear());

function imageKey(image) {
  const asset = image.getAttribute('data-cc-thumbnail');
  if (asset) {
    const time = Number(image.getAttribute('data-cc-time'));
    return { key: `${asset}:${(Number.isFinite(time) ? time : 0).toFixed(3)}`, asset, time: Number.isFinite(time) ? time : 0 };
  }
  return { key: image.getAttribute('data-local-image'), asset: null, time: 0 };
}

async function localImage(path) {
  const url = await localImageDataUrl(path);
  if (!url) throw new Error(UNAVAILABLE);
  return url;
}

async function request(asset, time, path) {
  if (!asset) return localImage(path);
  try {
    const url = await capcutSceneThumbnail(asset, time);
    if (!url) throw new Error(UNAVAILABLE);
    return url;
  } catch (error) {
    if (!path) throw error;
    return localImage(path);
  }
}

function cachedRequest(image) {
  const { key, asset, time } = imageKey(image);
  const path = image.getAttribute('data-local-image');
  if (imageDataCache.has(key)) return imageDataCache.get(key);
  if (imageDataCache.size > IMAGE_CACHE_LIMIT) imageDataCache.delete(imageDataCache.keys().next().value);
  const pending = request(asset, time, path);
  imageDataCache.set(key, pending);
  pending.catch(() => {
    if (imageDataCache.get(key) === pending) imageDataCache.delete(key);
  });
  return pending;
}

async function loadOne(image) {
  try {
    const url = await cachedRequest(image);
    if (image.isConnected) image.src = url;
  } catch {
    if (!image.isConnected) return;
    image.classList.add('hidden');
    const note = image.ownerDocument.createElement('span');
    note.className = 'cc-preview-unavailable';
    note.textContent = UNAVAILABLE;
    image.after(note);
  }
}

/** Loads the pictures of `root` that are shown and not loaded yet; settles when all are done. */
export async function hydrateCapcutImages(root) {
  if (!root?.querySelectorAll) return;
  const queue = [...root.querySelectorAll('img[data-local-image], img[data-cc-thumbnail]')]
    .filter((image) => !image.hasAttribute('data-cc-loaded') && !image.closest('.hidden, [hidden]'));
  for (const image of queue) image.setAttribute('data-cc-loaded', '');
  const worker = async () => {
    while (queue.length > 0) await loadOne(queue.shift());
  };
  await Promise.all(Array.from({ length: Math.min(IMAGE_WORKERS, queue.length) }, worker));
}
