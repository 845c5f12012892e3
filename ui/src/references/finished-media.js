// The finished videos and graphics a scene can use: saved workspace assets, the guide's scene
// reference images and the prepared scene files of the last preparation, with their durations
// as the picker shows them.

import { formatTimecode } from '../common/timecode.js';

const GRAPHIC_FILE = /\.(?:jpe?g|png|webp)$/i;
const VIDEO_FILE = /\.(?:mp4|mov|m4v|webm|mkv)$/i;

const list = (value) => (Array.isArray(value) ? value : []);
const values = (value) => (Array.isArray(value) ? value : Object.values(value && typeof value === 'object' ? value : {}));
const lastPart = (path) => (typeof path === 'string' ? path.split(/[\\/]/).filter(Boolean).at(-1) ?? '' : '');

/** Minutes and seconds with one decimal, rounded to the tenth first (59.96 reads 1:00.0). */
export function formatMediaDuration(seconds) {
  if (typeof seconds !== 'number' || !(seconds > 0) || !Number.isFinite(seconds)) return 'Duration unavailable';
  return formatTimecode(seconds);
}

export function isGraphicAsset(asset) {
  return Boolean(asset?.has_image);
}

export function isVideoAsset(asset) {
  return Boolean(asset?.has_video) && !asset?.has_image;
}

export function finishedMediaCandidates(assets, job, { graphic = false, references = null } = {}) {
  const candidates = [];
  for (const asset of values(assets)) {
    if (!asset || !(graphic ? isGraphicAsset(asset) : isVideoAsset(asset))) continue;
    candidates.push({
      label: graphic ? 'Saved graphic' : 'Uploaded video',
      name: asset.filename || lastPart(asset.path) || 'Saved media',
      duration: asset.duration_seconds,
      asset,
      path: asset.path,
    });
  }
  if (graphic) {
    for (const image of list(references?.scene_images)) {
      if (!image?.path || (image.kind !== undefined && image.kind !== 'scene')) continue;
      candidates.push({ label: 'Generated graphic', name: image.label || 'Scene graphic', path: image.path });
    }
  }
  const result = job?.result;
  const folder = typeof result?.media_folder === 'string' ? result.media_folder.replace(/\\/g, '/') : '';
  if (folder) {
    const pattern = graphic ? GRAPHIC_FILE : VIDEO_FILE;
    for (const scene of list(result.scenes)) {
      const name = scene?.visual_filename;
      if (!scene || scene.placeholder || typeof name !== 'string' || !pattern.test(name)) continue;
      candidates.push({
        label: `Scene ${scene.scene_number} — prepared ${graphic ? 'graphic' : 'video clip'}`,
        name,
        duration: scene.duration,
        path: `${folder}/${name}`,
      });
    }
  }
  return candidates;
}
