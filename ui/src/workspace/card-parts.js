// Small pieces the scene build cards share: escaped buttons and hooks, the number forms the
// cards print, and the few facts about a scene's picture that several cards ask.

import { escapeHtml } from '../common/escape.js';

/** Attributes from an object: `true` gives a bare attribute, null/undefined/false none; every
 * value is escaped. */
export function attrs(map) {
  // A plain loop: the cards call this some thousand times per page.
  let text = '';
  for (const name of Object.keys(map ?? {})) {
    const value = map[name];
    if (value === undefined || value === null || value === false) continue;
    text += value === true ? ` ${name}` : ` ${name}="${escapeHtml(value)}"`;
  }
  return text;
}

/** A button; the label is escaped. `kind` "primary", "text" (a link-like button), "small" or
 * "plain". */
const BUTTON_CLASSES = {
  primary: 'btn btn-primary',
  small: 'btn btn-compact',
  text: 'sw-text-button',
  plain: 'btn',
};

export function button(label, hooks, kind = 'plain', extraClass = '') {
  const classes = BUTTON_CLASSES[kind] ?? 'btn';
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
