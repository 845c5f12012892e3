// The shot review frame: one still of the stored video at a shot's midpoint, written into the
// video's evidence folder as shot_review_NNN.jpg. Resolves with the exit code
// (null when the tool could not start) and the path.

import { runTool } from '../native.js';

// The evidence folder as the commands answer it, with "/" separators and no trailing "/".
export function evidenceFolder(path) {
  const text = String(path ?? '').replace(/\\/g, '/');
  return text.endsWith('/') ? text.slice(0, -1) : text;
}

export function shotReviewFileName(shotNumber) {
  return `shot_review_${String(shotNumber).padStart(3, '0')}.jpg`;
}

export async function extractShotReviewFrame(storedPath, folder, shotNumber, seconds) {
  const path = `${evidenceFolder(folder)}/${shotReviewFileName(shotNumber)}`;
  try {
    const result = await runTool('binaries/ffmpeg', [
      '-hide_banner', '-loglevel', 'error', '-y', '-ss', String(seconds), '-i', storedPath,
      '-frames:v', '1', '-vf', 'scale=min(768\\,iw):-2:flags=lanczos', '-q:v', '3', path,
    ]);
    return { code: result.code, path };
  } catch {
    // A run that cannot start counts as a failed extraction.
    return { code: null, path };
  }
}
