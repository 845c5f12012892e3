// Import batches: files chosen in the open dialog and pasted web addresses, one item after
// the other, each with its progress card. The page's busy flag holds for the whole batch.

import { PageState } from '../common/state.js';
import { bundledDenoPath } from '../api/desktop.js';
import { findLocalVideoBySha256 } from '../api/library.js';
import { showStatus } from '../common/status.js';
import { startVideoAnalysis } from './analysis-flow.js';
import { confirmDuplicateVideo } from './duplicate-dialog.js';
import { openExistingVideo } from './open-existing.js';
import { downloadWebVideo, probeWebVideo } from './downloader.js';
import { DURATION_LIMIT_SECONDS, durationLimitMessage, findImportedVideoByUrl } from './import-rules.js';
import { importAndPrepareVideo, readProbeDuration } from './prepare-video.js';
import { reloadVideos, replaceVideo } from './library-videos.js';
import { createProgressCard, fileNameOf } from './progress-card.js';
import { errorText } from '../common/error-text.js';

const URL_BLOCKED_TEXT =
  'The video host blocked this download. Kelvaro could not retrieve this video. Try again shortly or update the desktop downloader.';

function progressList() {
  const list = document.getElementById('import-progress');
  if (list) list.innerHTML = '';
  return list;
}

// Runs one batch under the busy flag; a second start while one runs does nothing.
async function underBusy(work) {
  if (PageState.busy) return;
  PageState.busy = true;
  try {
    await work();
  } finally {
    PageState.busy = false;
  }
}

export function importVideoFiles(paths) {
  return underBusy(async () => {
    const list = progressList();
    for (const path of paths) {
      const name = fileNameOf(path);
      const card = createProgressCard(list, name);
      try {
        card.set('Checking video identity…', 8);
        const duration = await readProbeDuration(path);
        if (duration > DURATION_LIMIT_SECONDS) throw new Error(durationLimitMessage(duration));
        let reanalysis = false;
        const identity = await findLocalVideoBySha256(path);
        if (identity && identity.duplicate === true && identity.existing) {
          const choice = await confirmDuplicateVideo(identity.existing, name);
          if (choice === 'view') {
            card.set('Opening the existing video…', 100);
            openExistingVideo(identity.existing.video_id);
            break;
          }
          if (choice === 'cancel') {
            card.set('Import cancelled.', 100);
            continue;
          }
          reanalysis = true;
        }
        card.set('Copying locally…', 12);
        const record = await importAndPrepareVideo(path, null, (text, percent) => card.set(text, percent), null);
        replaceVideo(record);
        card.set(reanalysis ? 'Ready to analyze again' : 'Ready for analysis', 100);
        if (reanalysis) {
          startVideoAnalysis(record.video_id, false);
          break;
        }
        card.addAnalyze(record.video_id);
      } catch (error) {
        card.set(`Preparation failed: ${errorText(error)}`, 100);
      }
    }
    await reloadVideos();
    showStatus('#import-status', 'Import processing finished.', 'success');
  });
}

export function importVideoUrls(urls) {
  return underBusy(async () => {
    const list = progressList();
    for (const url of urls) {
      const card = createProgressCard(list, url);
      try {
        card.set('Checking URL…', 8);
        const existing = findImportedVideoByUrl(url);
        if (existing) {
          card.set('This video has already been imported.', 100);
          card.addOpenVideo(existing.video_id);
          continue;
        }
        const denoPath = await bundledDenoPath();
        card.set('Checking video length…');
        const probe = await probeWebVideo(url, denoPath);
        if (probe.duration > DURATION_LIMIT_SECONDS) throw new Error(durationLimitMessage(probe.duration));
        card.set('Downloading locally…', 16);
        let download;
        try {
          download = await downloadWebVideo(url, denoPath, URL_BLOCKED_TEXT);
        } catch (error) {
          if (error && error.stderr !== undefined) console.error('yt-dlp URL import failed', error.stderr);
          throw error;
        }
        if (!download.path) throw new Error('Downloader did not return a file path');
        const record = await importAndPrepareVideo(download.path, url,
          (text, percent) => card.set(text, Math.max(28, Number(percent) || 0)), download.title || probe.title);
        replaceVideo(record);
        card.set('Ready for analysis', 100);
        card.addAnalyze(record.video_id);
      } catch (error) {
        card.fail(errorText(error));
      }
    }
    await reloadVideos();
    showStatus('#import-status', 'URL import processing finished.', 'success');
  });
}
