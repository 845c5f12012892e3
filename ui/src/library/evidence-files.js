// File names inside a video's evidence folder.

// The folder as the native side answers it, with one file name appended.
export function evidencePath(folder, name) {
  const base = String(folder ?? '').replace(/\\/g, '/').replace(/\/$/, '');
  return `${base}/${name}`;
}

export function frameFileName(sample) {
  return `frame_${String(sample).padStart(2, '0')}.jpg`;
}

export function shotReviewFileName(shot) {
  return `shot_review_${String(shot).padStart(3, '0')}.jpg`;
}

export const SPEECH_TRACK_NAME = 'analysis_audio.wav';
