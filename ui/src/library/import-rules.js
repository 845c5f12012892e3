// The import limits and the duplicate check by source address.

import { PageState } from '../common/state.js';
import { normaliseSourceUrl } from '../common/source-url.js';

export const IMPORT_LIMIT = 10;
export const DURATION_LIMIT_SECONDS = 300;

export function durationLimitMessage(seconds) {
  const value = Number(seconds);
  const whole = Number.isFinite(value) ? Math.round(value) : 0;
  return `This video is ${whole} seconds long, the maximum video size is ${DURATION_LIMIT_SECONDS} seconds. Please add a shorter length video.`;
}

export function importLimitMessage() {
  return `This account can import up to ${IMPORT_LIMIT} videos at once.`;
}

// Normal forms by source text: a library's addresses rarely change between renders.
const normalForms = new Map();
const NORMAL_FORMS_KEPT = 20000;

function normalForm(text) {
  let form = normalForms.get(text);
  if (form === undefined) {
    if (normalForms.size >= NORMAL_FORMS_KEPT) normalForms.clear();
    form = normaliseSourceUrl(text);
    normalForms.set(text, form);
  }
  return form;
}

// The normal form of every library video's source, first video winning.
export function importedSourceIndex(videos) {
  const index = new Map();
  for (const video of Array.isArray(videos) ? videos : []) {
    if (!video || !video.source_url) continue;
    const key = normalForm(String(video.source_url));
    if (key && !index.has(key)) index.set(key, video);
  }
  return index;
}

// The first library video whose source has the address's normal form, or null.
export function findImportedVideoByUrl(url, videos = PageState.videos, index = null) {
  const key = normaliseSourceUrl(url);
  if (!key) return null;
  if (index) return index.get(key) ?? null;
  for (const video of Array.isArray(videos) ? videos : []) {
    if (video && video.source_url && normaliseSourceUrl(video.source_url) === key) return video;
  }
  return null;
}
