// The production scenes (shots) of a library video and the edits of its cut list. An edit
// rebuilds the shot map, aligns the Tessary's structure with it, gives every shot an evidence
// frame and stores the record; the record in memory changes only once the save succeeded.

import { saveLocalVideo } from '../api/library.js';
import { ensureEvidenceDirectory } from '../api/desktop.js';
import { asArray, finiteNumber, isPlainObject } from './value-readers.js';
import { extractShotReviewFrame } from '../library/prepare-video.js';
import { evidencePath, shotReviewFileName } from '../library/evidence-files.js';

export const MIN_SHOT_SECONDS = 0.15;
const MATCH_TOLERANCE = 0.002;
const OVERLAP_TOLERANCE = 0.001;

export const EDITED_SHOT_DESCRIPTION = (number) =>
  `Edited source shot ${number}; visual and speech details require reanalysis.`;
export const EDITED_SHOT_UNCERTAINTY =
  'This shot interval changed after Tessary analysis. Inspect the new evidence frame and reanalyze before using its descriptions.';

export function boundaryLabel(status) {
  const text = typeof status === 'string' ? status : '';
  if (text === 'user_reviewed') return 'Saved';
  if (text === 'user_edited_needs_review') return 'Edited · needs review';
  if (text.startsWith('visually_grouped_v')) return 'Grouped scene';
  return 'Candidate';
}

// The record's duration, else the one the Tessary's metadata names, else 0.
export function videoDuration(video) {
  const own = finiteNumber(video && video.duration_seconds);
  if (own !== null) return own;
  const tessary = video && isPlainObject(video.tessary) ? video.tessary : {};
  const meta = isPlainObject(tessary.source_video_metadata) ? tessary.source_video_metadata : {};
  return finiteNumber(meta.duration_seconds) ?? 0;
}

function usableFrames(video) {
  return asArray(video && video.frames).filter(
    (frame) => isPlainObject(frame) && finiteNumber(frame.time_seconds) !== null,
  );
}

export function productionSceneList(video) {
  const tessary = video && isPlainObject(video.tessary) ? video.tessary : {};
  if (Array.isArray(tessary.shot_map) && tessary.shot_map.length > 0) return tessary.shot_map;

  const duration = videoDuration(video);
  const cuts = [...new Set(asArray(video && video.shot_boundaries)
    .map((value) => finiteNumber(value))
    .filter((value) => value !== null && value >= 0 && value < duration))]
    .sort((a, b) => a - b);
  if (cuts.length === 0 || duration <= 0) return [];
  if (cuts[0] > 0) cuts.unshift(0);

  const frames = usableFrames(video);
  return cuts.map((start, index) => {
    const end = index + 1 < cuts.length ? cuts[index + 1] : duration;
    const middle = (start + end) / 2;
    let reference = null;
    for (const frame of frames) {
      const time = Number(frame.time_seconds);
      if (time < start || time >= end) continue;
      if (reference === null || Math.abs(time - middle) < Math.abs(reference - middle)) reference = time;
    }
    return {
      shot_number: index + 1,
      start_seconds: start,
      end_seconds: end,
      reference_time_seconds: reference ?? middle,
      boundary_status: 'candidate_needs_review',
    };
  });
}

const near = (a, b) => Math.abs(Number(a) - Number(b)) <= MATCH_TOLERANCE;
const sameInterval = (item, start, end) => isPlainObject(item) && near(item.start_seconds, start) && near(item.end_seconds, end);

function numberUnion(lists) {
  const seen = [];
  for (const list of lists) for (const item of asArray(list)) if (!seen.includes(item)) seen.push(item);
  return seen;
}

function trimmedText(value) {
  return typeof value === 'string' ? value.trim() : '';
}

export function mergeRemovedScene(scenes, structure, index) {
  const list = asArray(scenes);
  if (list.length < 2) throw new Error('Keep at least one scene.');
  if (!Number.isInteger(index) || index < 0 || index >= list.length) throw new Error('Scene removal index is invalid.');

  const neighbour = index === 0 ? 1 : index - 1;
  const earlier = list[Math.min(index, neighbour)];
  const later = list[Math.max(index, neighbour)];
  const start = Number(earlier.start_seconds);
  const end = Number(later.end_seconds);
  const merged = {
    ...list[neighbour],
    start_seconds: start,
    end_seconds: end,
    boundary_status: 'user_reviewed',
    source_candidate_numbers: numberUnion([earlier.source_candidate_numbers, later.source_candidate_numbers]),
  };

  const removedNumber = index + 1;
  const neighbourNumber = neighbour < index ? neighbour + 1 : neighbour;
  const oldNumbers = new Set(list.map((_, position) => position + 1));
  const shotMap = list
    .map((shot, position) => (position === neighbour ? merged : shot))
    .filter((_, position) => position !== index)
    .map((shot, position) => {
      const next = { ...shot, shot_number: position + 1 };
      if (shot.reference_scene_number !== undefined && shot.reference_scene_number !== null) {
        const ref = Number(shot.reference_scene_number);
        if (!oldNumbers.has(ref)) next.reference_scene_number = position + 1;
        else if (ref === removedNumber) next.reference_scene_number = neighbourNumber;
        else if (ref > removedNumber) next.reference_scene_number = ref - 1;
        else next.reference_scene_number = ref;
      }
      return next;
    });

  const entries = asArray(structure).filter(isPlainObject);
  const overlapping = entries.filter((entry) => Number(entry.start_seconds) < end - OVERLAP_TOLERANCE
    && Number(entry.end_seconds) > start + OVERLAP_TOLERANCE);
  const neighbourStart = Number(list[neighbour].start_seconds);
  const base = overlapping.find((entry) => Number(entry.start_seconds) <= neighbourStart + OVERLAP_TOLERANCE
    && neighbourStart < Number(entry.end_seconds) - OVERLAP_TOLERANCE) ?? overlapping[0] ?? {};
  const spoken = overlapping.map((entry) => trimmedText(entry.spoken_text)).filter(Boolean);
  const firstConstruction = overlapping[0] && isPlainObject(overlapping[0].scene_construction)
    ? overlapping[0].scene_construction : {};
  const combined = {
    ...base,
    start_seconds: start,
    end_seconds: end,
    spoken_text: spoken.length ? spoken.join(' ') : null,
    description: overlapping.map((entry) => trimmedText(entry.description)).filter(Boolean).join(' '),
    timed_beats: overlapping.flatMap((entry) => (asArray(entry.timed_beats).length ? entry.timed_beats : [entry])),
    scene_construction: {
      ...firstConstruction,
      uncertainties: numberUnion(overlapping.map((entry) => (isPlainObject(entry.scene_construction)
        ? entry.scene_construction.uncertainties : []))),
    },
  };
  const kept = entries.filter((entry) => !overlapping.includes(entry));
  const merged_structure = [...kept, combined].sort((a, b) => Number(a.start_seconds) - Number(b.start_seconds));
  return { shotMap, structure: merged_structure };
}

function readCuts(cuts) {
  if (typeof cuts === 'string') return cuts.split(',').map((part) => part.trim()).filter((part) => part !== '').map(Number);
  return asArray(cuts).map((value) => (typeof value === 'string' && value.trim() === '' ? NaN : Number(value)));
}

const round3 = (value) => Math.round(value * 1000) / 1000;

// Checks the cuts, extracts any missing shot frame, stores the record; answers the record.
export async function saveShotMap(video, cuts, removedIndex = null) {
  const duration = videoDuration(video);
  const values = readCuts(cuts);
  if (values.some((cut) => !Number.isFinite(cut) || cut <= 0 || cut >= duration)) {
    throw new Error('Enter cut times within the video duration.');
  }
  const boundaries = [0, ...values].sort((a, b) => a - b);
  for (let i = 1; i < boundaries.length; i += 1) {
    if (boundaries[i] - boundaries[i - 1] < MIN_SHOT_SECONDS) throw new Error('Every shot must last at least 0.15 seconds.');
  }
  if (duration - boundaries[boundaries.length - 1] < MIN_SHOT_SECONDS) {
    throw new Error('Every shot must last at least 0.15 seconds.');
  }

  const oldShots = productionSceneList(video);
  const tessary = isPlainObject(video.tessary) ? video.tessary : {};
  const oldStructure = asArray(tessary.structure);
  const folder = await ensureEvidenceDirectory(video.video_id);

  let frames = asArray(video.frames).slice();
  const shots = [];
  for (let k = 1; k <= boundaries.length; k += 1) {
    const start = boundaries[k - 1];
    const end = k < boundaries.length ? boundaries[k] : duration;
    const middle = round3((start + end) / 2);
    const inside = frames.find((frame) => isPlainObject(frame) && finiteNumber(frame.time_seconds) !== null
      && Number(frame.time_seconds) > start && Number(frame.time_seconds) < end);
    let reference = inside ? Number(inside.time_seconds) : null;
    if (reference === null) {
      const path = evidencePath(folder, shotReviewFileName(k));
      if (await extractShotReviewFrame(video, middle, path) !== 0) throw new Error(`Could not extract frame for Shot ${k}.`);
      // The file now shows this time; an older entry naming the same file would misstate it.
      frames = frames.filter((frame) => !(isPlainObject(frame) && frame.path === path));
      frames.push({ time_seconds: middle, path });
      reference = middle;
    }
    const matched = oldShots.find((shot) => sameInterval(shot, start, end));
    shots.push({
      ...(matched ?? {}),
      shot_number: k,
      start_seconds: start,
      end_seconds: end,
      reference_time_seconds: reference,
      boundary_status: matched && matched.boundary_status ? matched.boundary_status : 'user_edited_needs_review',
    });
  }

  let shotMap = shots;
  let structure = shots.map((shot) => {
    const entry = oldStructure.find((item) => sameInterval(item, shot.start_seconds, shot.end_seconds));
    if (entry) return { ...entry, start_seconds: shot.start_seconds, end_seconds: shot.end_seconds };
    return {
      start_seconds: shot.start_seconds,
      end_seconds: shot.end_seconds,
      spoken_text: null,
      description: EDITED_SHOT_DESCRIPTION(shot.shot_number),
      scene_construction: { uncertainties: [EDITED_SHOT_UNCERTAINTY] },
    };
  });
  if (removedIndex !== null && removedIndex !== undefined) {
    ({ shotMap, structure } = mergeRemovedScene(oldShots, oldStructure, removedIndex));
  }

  frames.sort((a, b) => Number(a.time_seconds) - Number(b.time_seconds));
  const meta = isPlainObject(tessary.source_video_metadata) ? tessary.source_video_metadata : {};
  const changed = {
    ...video,
    shot_boundaries: boundaries,
    frames,
    tessary: {
      ...tessary,
      shot_map: shotMap,
      structure,
      source_video_metadata: { ...meta, shot_boundaries: boundaries },
      evidence_frame_timestamps: shotMap.map((shot) => shot.reference_time_seconds),
    },
  };
  await saveLocalVideo(changed);
  // The same object the state's list holds, so every view sees the saved record.
  Object.assign(video, changed);
  return video;
}
