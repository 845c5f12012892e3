// Video Inbox rows of the library: download, prepare and analyse one entry, or remove it.

import { PageState } from '../common/state.js';
import { bundledDenoPath } from '../api/desktop.js';
import { showStatus } from '../common/status.js';
import { reportInboxStatus } from './video-inbox.js';
import { showRoute } from '../common/navigation.js';
import { rerenderLibraryIfShown } from './library-refresh.js';
import { startVideoAnalysis } from './analysis-flow.js';
import { downloadWebVideo, probeWebVideo } from './downloader.js';
import { DURATION_LIMIT_SECONDS, durationLimitMessage, findImportedVideoByUrl } from './import-rules.js';
import { importAndPrepareVideo } from './prepare-video.js';
import { reloadVideos } from './library-videos.js';
import { openVideoButton } from './open-existing.js';
import { errorText } from '../common/error-text.js';

const STATUS = '#library-status';
const INBOX_BLOCKED_TEXT = 'The video host blocked this download. Try again shortly or update Kelvaro.';

function inboxEntry(inboxUuid) {
  return (PageState.videoInbox || []).find((item) => item && item.inbox_uuid === inboxUuid) || null;
}

export async function analyzeInboxVideo(inboxUuid) {
  if (PageState.busy) return;
  const entry = inboxEntry(inboxUuid);
  if (!entry) return;
  const existing = findImportedVideoByUrl(entry.source_url);
  if (existing) {
    showStatus(STATUS, 'This video has already been imported.', 'error');
    const line = globalThis.document && globalThis.document.querySelector(STATUS);
    if (line) line.append(openVideoButton(existing.video_id));
    return;
  }
  PageState.busy = true;
  try {
    showStatus(STATUS, 'Checking video length…');
    await reportInboxStatus(entry, 'claimed');
    const denoPath = await bundledDenoPath();
    const probe = await probeWebVideo(entry.source_url, denoPath);
    if (probe.duration > DURATION_LIMIT_SECONDS) throw new Error(durationLimitMessage(probe.duration));
    showStatus(STATUS, 'Downloading this video locally…');
    const download = await downloadWebVideo(entry.source_url, denoPath, INBOX_BLOCKED_TEXT);
    if (!download.path) throw new Error('Downloader did not return a local file path.');
    showStatus(STATUS, 'Preparing the video locally…');
    const record = await importAndPrepareVideo(download.path, entry.source_url, null, download.title || probe.title);
    PageState.inboxAnalysisMap.set(record.video_id, entry.inbox_uuid);
    await reportInboxStatus(entry, 'downloaded');
    await reloadVideos();
    PageState.busy = false;
    PageState.tessaryVideoId = null;
    showRoute('library');
    showStatus(STATUS, 'Video downloaded from your Inbox. Starting analysis…', 'success');
    await startVideoAnalysis(record.video_id, false);
  } catch (error) {
    const text = errorText(error);
    await reportInboxStatus(entry, 'failed', null, text.slice(0, 100));
    PageState.busy = false;
    rerenderLibraryIfShown();
    showStatus(STATUS, text, 'error');
  } finally {
    PageState.busy = false;
  }
}

export async function removeInboxVideo(inboxUuid) {
  const entry = inboxEntry(inboxUuid);
  if (!entry) return;
  await reportInboxStatus(entry, 'archived');
  rerenderLibraryIfShown();
}
