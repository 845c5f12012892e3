// "Retry preparation" of a library video.

import { saveLocalVideo } from '../api/library.js';
import { showStatus } from '../common/status.js';
import { rerenderLibraryIfShown } from './library-refresh.js';
import { prepareLocalVideo } from './prepare-video.js';
import { findVideo, replaceVideo } from './library-videos.js';
import { errorText } from '../common/error-text.js';

const STATUS = '#library-status';

export async function retryPreparation(videoId) {
  const before = findVideo(videoId);
  if (!before) return;
  showStatus(STATUS, 'Retrying local preparation…');
  const preparing = { ...before, status: 'preparing', analysis_error: null, frames: [], thumbnail_path: null, prepared_at: null };
  const stage = { evidenceReset: false };
  try {
    await saveLocalVideo(preparing);
    const record = await prepareLocalVideo(preparing, null, stage);
    replaceVideo(record);
    rerenderLibraryIfShown();
    showStatus(STATUS, 'Video is ready for analysis.', 'success');
  } catch (error) {
    const text = errorText(error);
    // The earlier frames exist only until the evidence folder is emptied.
    const failed = stage.evidenceReset
      ? { ...before, frames: [], thumbnail_path: null, status: 'prepare_failed', analysis_error: text }
      : { ...before, status: 'prepare_failed', analysis_error: text };
    try {
      await saveLocalVideo(failed);
    } catch {
      // The preparation's own error is the one the user needs to see.
    }
    replaceVideo(failed);
    rerenderLibraryIfShown();
    showStatus(STATUS, `Preparation failed: ${text}`, 'error');
  }
}
