// The continuous creator recording: stretches of the creator's footage that
// run under consecutive scenes, kept whole on a track of their own so the
// performance survives when scene clips above it are replaced.
// Pure module: no platform APIs, nothing runs at import.

import { num } from './scene-inputs.mjs';

const NEAR = 0.00001;

export function recordingLayers(scenes, sources, mode) {
  if (mode !== 'record_myself') return [];
  const spans = [];
  let cursor = 0;
  for (const scene of Array.isArray(scenes) ? scenes : []) {
    const sceneStart = cursor;
    const duration = num(scene.duration);
    cursor += Math.round(duration * 1_000_000) / 1_000_000;
    const parts = (Array.isArray(scene.recording_parts) ? scene.recording_parts : [])
      .filter((part) => sources?.[part.source_index]?.has_video === true)
      .map((part, order) => ({ part, order }))
      .sort((a, b) => (num(a.part.target_start) - num(b.part.target_start)) || (a.order - b.order))
      .map((x) => x.part);
    let covered = 0;
    for (const part of parts) {
      const target = num(part.target_start);
      if (target > covered + 0.001) break;
      covered = Math.max(covered, target + num(part.duration));
    }
    scene.recording_base_available = parts.length > 0 && covered >= duration - 0.001;
    if (!scene.recording_base_available) continue;
    for (const part of parts) {
      const target = num(part.target_start);
      const length = Math.min(num(part.duration), duration - target);
      if (!(length > 0)) continue;
      const sourceDuration = part.source_duration === undefined || part.source_duration === null ? length : num(part.source_duration);
      const span = {
        source_index: part.source_index,
        source_start: num(part.source_start),
        start: sceneStart + target,
        duration: length,
        source_duration: sourceDuration,
        scene_numbers: [scene.scene_number],
      };
      const previous = spans[spans.length - 1];
      if (
        previous &&
        previous.source_index === span.source_index &&
        Math.abs(previous.start + previous.duration - span.start) <= NEAR &&
        Math.abs(previous.source_start + previous.source_duration - span.source_start) <= NEAR &&
        Math.abs(previous.source_duration - previous.duration) <= NEAR &&
        Math.abs(span.source_duration - length) <= NEAR
      ) {
        previous.duration += length;
        previous.source_duration += span.source_duration;
        if (!previous.scene_numbers.includes(scene.scene_number)) previous.scene_numbers.push(scene.scene_number);
      } else {
        spans.push(span);
      }
    }
  }
  return spans;
}
