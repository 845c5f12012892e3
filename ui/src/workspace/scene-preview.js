// The picture of a scene on its card: its thumbnail (a stored image, or a frame of a saved
// video that the page's hydration fills in), else a placeholder naming the role.

import { escapeHtml } from '../common/escape.js';
import { attrs, padded, realClip } from './card-parts.js';

export function renderScenePreview(scene) {
  const n = scene.number;
  const picture = scene.thumbnail || scene.thumbnailAsset
    ? `<img${attrs({
      'data-local-image': scene.thumbnail || '',
      'data-cc-thumbnail': scene.thumbnailAsset || '',
      'data-cc-time': scene.thumbnailTime || 0,
      alt: `Scene ${n} visual`,
    })}>`
    : `<div class="sw-empty-preview"><span>${escapeHtml(scene.roleLabel)}</span><strong>${escapeHtml(padded(n, 2))}</strong></div>`;
  // A saved reference stands in for the picture only until a visual exists.
  const badge = scene.reference && !scene.asset && !realClip(scene)
    ? '<span class="sw-reference-badge">Reference image</span>'
    : '';
  return `<div class="sw-scene-preview">${picture}<span class="sw-scene-number">Scene ${escapeHtml(n)}</span>${badge}</div>`;
}
