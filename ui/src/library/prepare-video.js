// Local preparation of a library video: metadata, candidate cuts, one evidence frame per
// shot, and the "ready" record. Also the two ffmpeg runs made later for analysis and review.

import { importLocalVideo, saveLocalVideo } from '../api/library.js';
import { localFileReady, resetEvidenceDirectory } from '../api/desktop.js';
import { readMediaMetadata } from './media-metadata.js';
import { cutList, detectedSceneTimes, frameCandidates, sampleTimes } from './shot-cuts.js';
import { evidencePath, frameFileName } from './evidence-files.js';
import {
  FFMPEG, FFPROBE, evidenceFrameArgs, metadataArgs, sceneCutArgs, shotReviewFrameArgs, speechTrackArgs,
} from './tool-lines.js';
import { errorText } from '../common/error-text.js';
import { runToolOrFail, runToolSettled } from './tool-run.js';

function reporter(progress) {
  return typeof progress === 'function' ? progress : () => {};
}

// A stored file that exists and is not empty; a failed check counts as missing.
export async function storedFileReady(path) {
  try {
    return await localFileReady(path);
  } catch {
    return false;
  }
}

async function probeMetadata(path) {
  const run = await runToolOrFail(FFPROBE, metadataArgs(path), 'ffprobe failed');
  return readMediaMetadata(run.stdout);
}

export async function readProbeDuration(path) {
  return (await probeMetadata(path)).duration_seconds || 0;
}

// `stage.evidenceReset` turns true just before the evidence folder is emptied, so a caller
// knows whether the earlier frames still exist after a failure.
export async function prepareLocalVideo(video, progress, stage = {}) {
  const report = reporter(progress);
  const metadata = await probeMetadata(video.stored_path);
  const duration = metadata.duration_seconds;

  report('Detecting candidate shot boundaries…', 38);
  const cutsRun = await runToolOrFail(FFMPEG, sceneCutArgs(video.stored_path), 'FFmpeg could not detect source picture cuts.');
  const cuts = cutList(detectedSceneTimes(cutsRun.stderr), duration);
  const samples = sampleTimes(cuts, duration);

  report('Extracting one evidence frame per candidate shot…', 45);
  stage.evidenceReset = true;
  const folder = await resetEvidenceDirectory(video.video_id);

  const frames = [];
  for (let index = 0; index < samples.length; index += 1) {
    const sample = index + 1;
    const path = evidencePath(folder, frameFileName(sample));
    let taken = null;
    let lastError = '';
    for (const seconds of frameCandidates(samples[index])) {
      const run = await runToolSettled(FFMPEG, evidenceFrameArgs(video.stored_path, seconds, path));
      if (run.code === 0 && (await storedFileReady(path))) {
        taken = seconds;
        break;
      }
      lastError = run.stderr;
    }
    if (taken === null) {
      console.error(`Skipping unavailable evidence frame ${sample}`, lastError);
      break;
    }
    frames.push({ time_seconds: taken, path });
    report(`Extracting frame ${sample} of ${samples.length}…`, 45 + Math.round((sample / samples.length) * 45));
  }
  if (frames.length === 0) throw new Error('FFmpeg could not extract any representative frames from this video.');

  const record = {
    ...video,
    ...metadata,
    frames,
    shot_boundaries: cuts,
    thumbnail_path: frames[0].path,
    status: 'ready',
    analysis_error: null,
    prepared_at: new Date().toISOString(),
  };
  await saveLocalVideo(record);
  report('Saving local video record…', 96);
  return record;
}

// Copies a file into the library and prepares it; a failed preparation leaves the record
// "prepare_failed" with its text, and the first error goes on to the caller.
export async function importAndPrepareVideo(sourcePath, sourceUrl, progress, title) {
  const record = await importLocalVideo(sourcePath, sourceUrl, title);
  try {
    reporter(progress)('Reading video metadata…', 30);
    return await prepareLocalVideo(record, progress);
  } catch (error) {
    try {
      await saveLocalVideo({ ...record, status: 'prepare_failed', analysis_error: errorText(error), prepared_at: null });
    } catch {
      // The preparation's own error is the one the user needs to see.
    }
    throw error;
  }
}

// The 16 kHz mono speech track for an analysis; answers the exit code (null: not started).
export async function extractSpeechAudio(video, audioPath) {
  return (await runToolSettled(FFMPEG, speechTrackArgs(video.stored_path, audioPath))).code;
}

// One review picture of a shot; answers the exit code (null: not started).
export async function extractShotReviewFrame(video, seconds, path) {
  return (await runToolSettled(FFMPEG, shotReviewFrameArgs(video.stored_path, seconds, path))).code;
}
