// One analysis start per video: the ids whose start is running, from the evidence check until
// the poll starts or the flow ends. Without it a double click would authorise and charge twice.

import { onSignOut } from '../common/account-session.js';

const starting = new Set();
onSignOut(() => starting.clear());

// True when the caller may start; false while another start of the video runs.
export function claimAnalysisStart(videoId) {
  if (starting.has(videoId)) return false;
  starting.add(videoId);
  return true;
}

export function releaseAnalysisStart(videoId) {
  starting.delete(videoId);
}

export function analysisStarting(videoId) {
  return starting.has(videoId);
}
