// Analysing a prepared video: evidence check, price, confirmation, authorisation, speech
// upload, job, then a 2-second poll until the Tessary is ready or the analysis failed.

import { PageState } from '../common/state.js';
import {
  authorizeVideoAnalysis, createVideoAnalysis, quoteVideoAnalysis, removeAnalysisAudio, saveLocalVideo, syncVideoAnalysis,
  transcribeVideoAudio,
} from '../api/library.js';
import { ensureEvidenceDirectory } from '../api/desktop.js';
import { showStatus, hideStatus } from '../common/status.js';
import { refreshBootstrap } from '../account/bootstrap.js';
import { rerenderLibraryIfShown } from './library-refresh.js';
import { claimAnalysisStart, releaseAnalysisStart } from './analysis-guard.js';
import { analysisConfirmText, paymentSourceText } from './price-quote.js';
import { evidencePath, SPEECH_TRACK_NAME } from './evidence-files.js';
import { extractSpeechAudio, storedFileReady } from './prepare-video.js';
import { findVideo, reloadVideos, replaceVideo } from './library-videos.js';
import { completeInboxVideo } from './inbox-complete.js';
import { openTessary } from './open-tessary.js';
import { errorText } from '../common/error-text.js';
import { videosToResume } from './video-status.js';

const STATUS = '#library-status';
export const POLL_INTERVAL_MS = 2000;
const FINAL = new Set(['tessary_ready', 'analysis_failed']);

async function refreshBalanceQuietly() {
  try {
    await refreshBootstrap();
  } catch (error) {
    console.error('Credit refresh failed', error);
  }
}

// Missing evidence turns the record "prepare_failed" before anything is priced.
async function refuseMissingEvidence(video, analysisError, statusText) {
  const record = { ...video, status: 'prepare_failed', analysis_error: analysisError, frames: [], thumbnail_path: null, prepared_at: null };
  try {
    await saveLocalVideo(record);
  } catch {
    // The record in the page still shows the failure; the next preparation rewrites it.
  }
  replaceVideo(record);
  rerenderLibraryIfShown();
  showStatus(STATUS, statusText, 'error');
}

async function evidenceMissing(video) {
  for (const frame of video.frames) {
    if (!(await storedFileReady(frame && frame.path))) return true;
  }
  return false;
}

async function runAnalysis(videoId, replace) {
  const video = findVideo(videoId);
  if (!video) {
    showStatus(STATUS, 'Local video record not found.', 'error');
    return;
  }
  const frames = Array.isArray(video.frames) ? video.frames : [];
  if (frames.length > 0 && (await evidenceMissing({ ...video, frames }))) {
    await refuseMissingEvidence(video, 'Prepared evidence is missing. Retry preparation to rebuild the local frames.',
      'Prepared evidence was missing. Click Retry preparation to rebuild it.');
    return;
  }
  if (frames.length === 0) {
    await refuseMissingEvidence(video, 'No prepared evidence frames are available. Retry preparation.',
      'No prepared evidence frames were found. Click Retry preparation.');
    return;
  }

  let audioPath = null;
  try {
    showStatus(STATUS, 'Checking analysis price…');
    const quote = await quoteVideoAnalysis(videoId);
    const question = analysisConfirmText(video, quote);
    if (!globalThis.confirm(question)) {
      hideStatus(STATUS);
      return;
    }
    if (replace && !globalThis.confirm('This will replace the current Tessary for this local video after the new analysis completes. Continue?')) {
      hideStatus(STATUS);
      return;
    }

    showStatus(STATUS, 'Authorizing analysis…');
    const authorization = await authorizeVideoAnalysis(videoId);
    await reloadVideos();
    rerenderLibraryIfShown();

    const folder = await ensureEvidenceDirectory(videoId);
    audioPath = evidencePath(folder, SPEECH_TRACK_NAME);
    showStatus(STATUS, 'Extracting a small audio derivative locally for transcription…');
    const code = await extractSpeechAudio(findVideo(videoId) || video, audioPath);
    if (code === 0) {
      showStatus(STATUS, 'Transcribing speech and analyzing audio…');
      await transcribeVideoAudio(videoId, authorization && authorization.request_uuid, audioPath);
    } else {
      console.warn('No usable audio derivative was produced; continuing visual-only.');
    }
    await removeAnalysisAudio(audioPath).catch(() => {});

    showStatus(STATUS, 'Submitting sampled evidence for Tessary analysis…');
    await createVideoAnalysis(videoId);
    await reloadVideos();
    await refreshBalanceQuietly();
    rerenderLibraryIfShown();
    showStatus(STATUS, `Analysis queued using ${paymentSourceText(authorization)}. The background worker is processing it.`, 'success');
    pollVideoAnalysis(videoId);
  } catch (error) {
    if (audioPath) await removeAnalysisAudio(audioPath).catch(() => {});
    await reloadVideos();
    await refreshBalanceQuietly();
    rerenderLibraryIfShown();
    showStatus(STATUS, errorText(error), 'error');
  }
}

// A second start of a video whose start is still running does nothing.
export async function startVideoAnalysis(videoId, replace) {
  if (!claimAnalysisStart(videoId)) return;
  try {
    await runAnalysis(videoId, Boolean(replace));
  } finally {
    releaseAnalysisStart(videoId);
  }
}

async function finishPoll(videoId, video) {
  clearInterval(PageState.pollers.get(videoId));
  PageState.pollers.delete(videoId);
  await refreshBalanceQuietly();
  if (video.status === 'tessary_ready') {
    try {
      await completeInboxVideo(video);
    } catch (error) {
      console.error('Video Inbox completion failed', error);
    }
  }
  rerenderLibraryIfShown();
  if (video.status === 'tessary_ready') openTessary(videoId);
}

// One poll per video; a tick is skipped while the previous one is unanswered, so a final
// status is handled once.
export function pollVideoAnalysis(videoId) {
  if (PageState.pollers.has(videoId)) return;
  let waiting = false;
  const handle = setInterval(async () => {
    if (waiting) return;
    waiting = true;
    try {
      const video = await syncVideoAnalysis(videoId);
      replaceVideo(video);
      if (video && FINAL.has(video.status) && PageState.pollers.get(videoId) === handle) await finishPoll(videoId, video);
    } catch (error) {
      console.error('Analysis poll failed', error);
    } finally {
      waiting = false;
    }
  }, POLL_INTERVAL_MS);
  PageState.pollers.set(videoId, handle);
}

// After start-up: a poll for every video whose analysis was running.
export function resumeAnalysisPolls(videos = PageState.videos) {
  for (const video of videosToResume(videos)) pollVideoAnalysis(video.video_id);
}
