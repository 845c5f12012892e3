// Telling the service that the inbox entry behind a freshly analysed video is done.

import { PageState } from '../common/state.js';
import { markSignupSourceAnalyzed, reportInboxStatus } from './video-inbox.js';

const OPEN = new Set(['pending', 'claimed', 'downloaded', 'failed']);

function tessaryUuid(record) {
  if (!record) return undefined;
  const inside = record.tessary && typeof record.tessary === 'object' ? record.tessary.tessary_uuid : undefined;
  return inside ?? record.tessary_uuid ?? undefined;
}

export async function completeInboxVideo(video, state = PageState) {
  await markSignupSourceAnalyzed(video, state);
  const libraryCopy = state.videos.find((item) => item && item.video_id === video.video_id) || null;
  const remembered = state.inboxAnalysisMap.get(video.video_id);
  const inbox = Array.isArray(state.videoInbox) ? state.videoInbox : [];
  let entry = remembered ? inbox.find((item) => item && item.inbox_uuid === remembered) : undefined;
  if (!entry) {
    const sources = [video.source_url, libraryCopy && libraryCopy.source_url].filter(Boolean);
    entry = inbox.find((item) => item && OPEN.has(item.status) && sources.includes(item.source_url));
  }
  if (!entry) return;
  const uuid = tessaryUuid(video) ?? tessaryUuid(libraryCopy) ?? null;
  if (remembered) state.inboxAnalysisMap.delete(video.video_id);
  await reportInboxStatus(entry, 'analyzed', uuid, null, state);
}
