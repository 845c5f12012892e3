// The evidence frame of a Blueprint's source video that stands for one shot: a pinned time
// of the scene wins over the whole video; otherwise the frames inside the shot are preferred.

import { PageState } from '../common/state.js';
import { asArray, finiteNumber, isPlainObject } from './value-readers.js';
import { productionSceneList } from './scene-list.js';

// Answers the frame's stored path, or null.
export function pickSourceFrame(blueprintRecord, shotNumber, videos = PageState.videos) {
  const record = isPlainObject(blueprintRecord) ? blueprintRecord : {};
  const ids = asArray(record.source_video_ids).map(String);
  const video = asArray(videos).find((item) => item && ids.includes(String(item.video_id)));
  if (!video) return null;
  const frames = asArray(video.frames).filter((frame) => isPlainObject(frame) && frame.path
    && finiteNumber(frame.time_seconds) !== null);
  if (frames.length === 0) return null;

  const wanted = Number(shotNumber);
  const body = isPlainObject(record.blueprint) ? record.blueprint : {};
  const scene = asArray(body.scenes).find((item) => isPlainObject(item)
    && Number(item.source_shot_number ?? item.scene_number) === wanted);
  const shot = productionSceneList(video).find((item) => isPlainObject(item) && Number(item.shot_number) === wanted);

  const pinned = scene ? finiteNumber(scene.source_reference_time_seconds) : null;
  let target = pinned;
  if (target === null && shot && shot.reference_time_seconds !== undefined && shot.reference_time_seconds !== null) {
    target = finiteNumber(shot.reference_time_seconds);
  } else if (target === null && shot) {
    target = finiteNumber((Number(shot.start_seconds) + Number(shot.end_seconds)) / 2);
  } else if (target === null && scene) {
    target = finiteNumber(scene.start_seconds);
  }
  if (target === null) return null;

  let candidates = frames;
  if (shot && pinned === null) {
    const inside = frames.filter((frame) => Number(frame.time_seconds) >= Number(shot.start_seconds)
      && Number(frame.time_seconds) < Number(shot.end_seconds));
    if (inside.length > 0) candidates = inside;
  }
  let best = candidates[0];
  for (const frame of candidates) {
    if (Math.abs(Number(frame.time_seconds) - target) < Math.abs(Number(best.time_seconds) - target)) best = frame;
  }
  return best.path;
}
