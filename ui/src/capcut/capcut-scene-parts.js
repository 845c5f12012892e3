// Pieces every CapCut summary view shows the same way: a scene's picture, badges, two-digit
// scene numbers, durations and the directions block. Every value is escaped here.

import { escapeHtml } from '../common/escape.js';

export const twoDigits = (number) => String(number).padStart(2, '0');

export function badge(text, ready = false) {
  return `<span class="cc-badge${ready ? ' is-ready' : ''}">${escapeHtml(text)}</span>`;
}

/** "2.0s", or "Time TBD" for a scene without valid timing. */
export function shortDuration(scene) {
  return scene.timingKnown ? `${scene.duration.toFixed(1)}s` : 'Time TBD';
}

/** The scene's picture, filled later by the view's image loading; a numbered placeholder
 * without one. */
export function renderSummaryPreview(scene) {
  if (scene.preview || scene.thumbnailAsset) {
    const asset = scene.thumbnailAsset ? ` data-cc-thumbnail="${escapeHtml(scene.thumbnailAsset)}"` : '';
    const local = scene.preview ? ` data-local-image="${escapeHtml(scene.preview)}"` : '';
    return `<img class="cc-preview"${asset} data-cc-time="${escapeHtml(scene.thumbnailTime ?? 0)}"${local}`
      + ` alt="${escapeHtml(`Scene ${scene.number} — ${scene.previewLabel}`)}">`;
  }
  return `<div class="cc-no-preview"><span>${scene.generated ? 'B-ROLL' : 'TAKE'}</span>`
    + `<strong>${escapeHtml(twoDigits(scene.number))}</strong></div>`;
}

/** The scene's directions, one line each, only those with a value. */
export function renderDirections(scene) {
  const lines = [
    ['Visible', (scene.visibleCast ?? []).join(', ')],
    ['Speaker', (scene.speakers ?? []).join(', ')],
    ['Camera', scene.camera],
    ['Exact on-screen text', scene.overlayText],
    ['Editing', scene.editNotes],
  ].filter(([, value]) => typeof value === 'string' && value !== '');
  if (lines.length === 0) return '';
  return `<div class="cc-directions">${lines
    .map(([label, value]) => `<p><strong>${label}:</strong> ${escapeHtml(value)}</p>`).join('')}</div>`;
}
