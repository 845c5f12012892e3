// Small pieces the scene build cards share: escaped buttons and hooks, the number forms the
// cards print, and the few facts about a scene's picture that several cards ask.

import { escapeHtml } from '../escape.js';

/** Attributes from an object: `true` gives a bare attribute, null/undefined/false none; every
 * value is escaped. */
export function attrs(map) {
  return Object.entries(map ?? {})
    .filter(([, value]) => value !== undefined && value !== null && value !== false)
    .map(([name, value]) => (value === true ? ` ${name}` : ` ${name}="${escapeHtml(value)}"`))
    .join('');
}

/** A button; the label is escaped. `kind` "primary", "text" (a link-like button), "small" or
 * "plain". */
export function button(label, hooks, kind = 'plain', extraClass = '') {
  const classes = {
    primary: 'btn btn-primary',
    small: 'btn btn-compact',
    text: 'sw-text-button',
    plain: 'btn',
  }[kind] ?? 'btn';
  const cls = extraClass ? `${classes} ${extraClass}` : classes;
  return `<button type="button" class="${cls}"${attrs(hooks)}>${escapeHtml(label)}</button>`;
}

export const oneDecimal = (seconds) => {
  const n = Number(seconds);
  return (Number.isFinite(n) ? n : 0).toFixed(1);
};

/** The scene number padded for file names and placeholders: 4 → "004" (width 3) or "04". */
export const padded = (number, width) => String(number ?? '').padStart(width, '0');

export const isGraphic = (scene) => scene?.role === 'graphic';

/** A prepared scene that is a real clip, not a placeholder. */
export const realClip = (scene) => Boolean(scene?.actual && !scene.actual.placeholder);

/** The scene plays as video: an uploaded asset with video, or a real prepared clip. */
export const sceneHasVideo = (scene) => scene?.asset?.has_video === true
  || (realClip(scene) && Boolean(scene.actual.visual_filename));

/** Scene image generation is running for the model's guide. */
export const generationRunning = (model) => Boolean(model?.inputs?.reference_generation?.running);

/** "Upload existing visual" for a graphic, "Upload existing video" otherwise. */
export const uploadExistingLabel = (scene) => `Upload existing ${isGraphic(scene) ? 'visual' : 'video'}`;
