// The Video Inbox (videos sent to this computer from the web) and the video the account
// signed up with. Failures here are only logged: they never stop the page.

import { PageState, accountEmail } from '../common/state.js';
import { loadVideoInbox, setVideoInboxStatus } from '../api/library.js';
import { normaliseSourceUrl } from '../common/source-url.js';

const OPEN_STATUSES = new Set(['pending', 'claimed', 'downloaded', 'failed']);
const SIGNUP_MARKER_PREFIX = 'kv_signup_analyzed_v1:';

function isOpen(item) {
  return Boolean(item) && OPEN_STATUSES.has(item.status);
}

export function newInboxCount(state = PageState) {
  return Array.isArray(state.videoInbox) ? state.videoInbox.filter(isOpen).length : 0;
}

function tessaryUuidOf(video) {
  const fromTessary = video.tessary && typeof video.tessary === 'object' ? video.tessary.tessary_uuid : undefined;
  return fromTessary ?? video.tessary_uuid ?? null;
}

export async function syncVideoInbox(state = PageState) {
  try {
    const inbox = await loadVideoInbox();
    const { items } = inbox;
    state.videoInbox = items;
    state.planSignupUrl = inbox.initialSourceUrl;
    state.planSignupSourceId = inbox.initialSourceId;
    state.planSignupAnalyzed = inbox.initialSourceAnalyzed;
    await markSignupSourceAnalyzed(undefined, state);

    const analysed = state.videos.filter((video) => video && video.status === 'tessary_ready' && video.source_url);
    for (const item of items) {
      if (!isOpen(item)) continue;
      const video = analysed.find((candidate) => candidate.source_url === item.source_url);
      if (!video) continue;
      try {
        await setVideoInboxStatus(item.inbox_uuid, 'analyzed', tessaryUuidOf(video), null);
        item.status = 'analyzed';
      } catch (error) {
        console.error('Video Inbox reconciliation skipped', error);
      }
    }
    state.videoInbox = items.filter((item) => item && item.status !== 'analyzed' && item.status !== 'archived');
  } catch (error) {
    console.error('Video Inbox sync skipped', error);
    state.videoInbox = [];
  }
}

export async function reportInboxStatus(item, status, tessaryUuid = null, errorCode = null, state = PageState) {
  try {
    await setVideoInboxStatus(item.inbox_uuid, status, tessaryUuid ?? null, errorCode ?? null);
  } catch (error) {
    console.error('Video Inbox status update failed', error);
  }
  await syncVideoInbox(state);
}

function isSignupSource(url, state) {
  if (!url || !state.planSignupUrl) return false;
  return normaliseSourceUrl(url) === normaliseSourceUrl(state.planSignupUrl);
}

function signupMarkerKey(state) {
  const source = state.planSignupUrl ? normaliseSourceUrl(state.planSignupUrl) : '';
  return `${SIGNUP_MARKER_PREFIX}${accountEmail(state).toLowerCase()}:${source}`;
}

function readMarker(state) {
  try {
    return globalThis.localStorage.getItem(signupMarkerKey(state));
  } catch {
    return null;
  }
}

function writeMarker(state) {
  try {
    globalThis.localStorage.setItem(signupMarkerKey(state), 'complete');
  } catch {
    // Storage failures only mean the marker is written again next time.
  }
}

function signupAnalysedLocally(state) {
  return state.planSignupAnalyzed === true || readMarker(state) === 'complete';
}

export async function markSignupSourceAnalyzed(video, state = PageState) {
  try {
    if (!state.planSignupUrl) return;
    const found =
      (video && video.status === 'tessary_ready' && isSignupSource(video.source_url, state)) ||
      state.videos.some((item) => item && item.status === 'tessary_ready' && isSignupSource(item.source_url, state));
    if (!found && !signupAnalysedLocally(state)) return;
    if (found) {
      writeMarker(state);
      if (Object.prototype.hasOwnProperty.call(state, 'planSourceUrl') && isSignupSource(state.planSourceUrl, state)) {
        delete state.planSourceUrl;
      }
    }
    if (state.planSignupAnalyzed !== true && state.planSignupSourceId) {
      try {
        await setVideoInboxStatus(`signup-${state.planSignupSourceId}`, 'analyzed', null, null);
        state.planSignupAnalyzed = true;
      } catch (error) {
        console.error('Signup completion sync will retry', error);
      }
    }
  } catch (error) {
    console.error('Signup completion sync will retry', error);
  }
}

// The source address the guided plan form proposes.
export function planSourceSuggestion(state = PageState) {
  if (Object.prototype.hasOwnProperty.call(state, 'planSourceUrl')) return state.planSourceUrl ?? '';
  const signupDone = state.planSignupUrl ? signupAnalysedLocally(state) : false;
  if (state.planSignupUrl && !signupDone) return state.planSignupUrl;
  for (const item of state.videoInbox || []) {
    if (!isOpen(item) || !item.source_url) continue;
    if (signupDone && isSignupSource(item.source_url, state)) continue;
    return item.source_url;
  }
  return '';
}
