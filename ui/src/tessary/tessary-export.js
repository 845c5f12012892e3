// The Tessary's two downloads: the ZIP package and the JSON file, both named after the video.

import { saveFileDialog } from '../api/native.js';
import { exportTessaryAssets, saveTessaryJsonExport } from '../api/tessary.js';
import { asArray } from './value-readers.js';

// The video's name made safe as a file name: runs of characters that file systems refuse
// become one space; at most 80 characters; "Tessary" when nothing is left.
export function tessaryBaseName(video) {
  const name = (video && (video.display_name || video.original_filename)) || 'Tessary';
  const base = String(name).replace(/[<>:"/\\|?*]+/g, ' ').trim().slice(0, 80);
  return base || 'Tessary';
}

export function tessaryJsonText(video) {
  return JSON.stringify({
    tessary: video.tessary,
    detected_shot_boundaries: asArray(video.shot_boundaries),
    evidence_frame_timestamps: asArray(video.frames).map((frame) => Number(frame && frame.time_seconds)),
  }, null, 2);
}

// Each answers the written path, or null when the dialog was cancelled.
export async function exportTessaryZip(video) {
  const targetPath = await saveFileDialog({
    defaultPath: `${tessaryBaseName(video)} - Tessary.zip`,
    filters: [{ name: 'ZIP archive', extensions: ['zip'] }],
  });
  if (!targetPath) return null;
  return (await exportTessaryAssets(video.video_id, targetPath)) || targetPath;
}

export async function exportTessaryJson(video) {
  const targetPath = await saveFileDialog({
    defaultPath: `${tessaryBaseName(video)} - Tessary.json`,
    filters: [{ name: 'JSON file', extensions: ['json'] }],
  });
  if (!targetPath) return null;
  return (await saveTessaryJsonExport(targetPath, tessaryJsonText(video))) || targetPath;
}
