// Choosing the recordings (or the one narration) a CapCut guide is prepared from: each file is
// imported into this laptop's media store in turn, and the new choice clears everything made
// from the previous one, so nothing is sent from recordings that are no longer chosen.

import { chosenPaths, openFileDialog } from '../api/native.js';
import { uploadCapcutRecording } from '../api/capcut.js';
import { saveProductionGuide } from '../guides/guide-record.js';

export const MAX_RECORDINGS = 3;
const AUDIO = { name: 'Audio', extensions: ['mp3', 'wav', 'm4a', 'aac', 'ogg', 'flac'] };
const VIDEOS = { name: 'Videos', extensions: ['mp4', 'mov', 'm4v', 'webm', 'mkv'] };

const fileName = (path) => String(path).replace(/\\/g, '/').split('/').pop();

/**
 * Asks for the files and imports them; `show(text)` receives the saving progress. Answers
 * false when the dialog was cancelled, true when the guide now holds the new recordings.
 */
export async function chooseCapcutRecordings(guide, mode, show = () => {}) {
  const allAi = mode === 'all_ai';
  const paths = chosenPaths(await openFileDialog({ multiple: !allAi, filters: [allAi ? AUDIO : VIDEOS] }));
  if (paths.length === 0) return false;
  if (paths.length > MAX_RECORDINGS) throw new Error('Choose up to three recordings.');
  const assets = [];
  for (const [index, path] of paths.entries()) {
    show(`Saving recording ${index + 1} of ${paths.length} on this laptop. Large recordings may take a moment…`);
    const asset = await uploadCapcutRecording(path);
    assets.push({ ...asset, creator_reference: asset.creator_reference ?? null, filename: fileName(path) });
  }
  if (!guide.capcut || typeof guide.capcut !== 'object') guide.capcut = { storage_mode: 'local' };
  const capcut = guide.capcut;
  capcut.assets = assets;
  const ui = guide.workflow_ui && typeof guide.workflow_ui === 'object' ? guide.workflow_ui : (guide.workflow_ui = {});
  ui.audio_ready = false;
  ui.platform_audio_ready = false;
  ui.audio_method = 'upload';
  capcut.job = null;
  capcut.last_install = null;
  capcut.image_error = null;
  capcut.image_skips = [];
  capcut.images_ready = false;
  await saveProductionGuide(guide);
  return true;
}
