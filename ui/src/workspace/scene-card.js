// The card of a scene in the AI-footage modes: its picture with the action that fits its
// state, the shot direction, and its script with the speech audio it uses.

import { escapeHtml } from '../common/escape.js';
import { isVoiceoverDelivery } from '../scene/delivery.js';
import { renderSceneProgress } from '../scene/progress-chips.js';
import { num } from '../scene/shared-scene.js';
import { sharedPassageNote } from '../scene/speech-passages.js';
import {
  isProductImageMissing, isSceneVisualComplete, sceneNeedsPreparedImage, sceneNextTask, sceneVisualStatus,
} from '../scene/scene-states.js';
import { assignedSpeechAudio, renderAssignedAudio } from './assigned-audio.js';
import { attrs, button, generationRunning, isGraphic, oneDecimal, sceneHasVideo } from './card-parts.js';
import { renderFilmingDirections } from './filming-directions.js';
import { renderScenePreview } from './scene-preview.js';

/** The scene's content checklist, as both cards show it; `items` are its progress items when
 * already at hand. */
export function progressGroup(scene, model, items) {
  const n = scene.number;
  return `<div class="sw-progress"${attrs({ role: 'group', 'data-scene-progress-controls': n, 'aria-label': `Scene ${n} content checklist` })}>`
    + `${renderSceneProgress(scene, model, { items })}</div>`;
}

/** The next task block and the visual status line; the page's badge refresh rewrites both. */
export function nextTaskBlock(scene, model) {
  const task = sceneNextTask(scene, model);
  return `<div class="sw-next-task is-${escapeHtml(task.key)}"${attrs({ 'data-sw-next-task': scene.number })}>`
    + `<strong data-sw-task-label>${escapeHtml(task.label)}</strong>`
    + `<span data-sw-task-instruction>${escapeHtml(task.instruction)}</span></div>`;
}

export const issuesSlot = (scene) => `<div class="sw-scene-issues"${attrs({ 'data-sw-scene-issues': scene.number })}></div>`;

function visualActions(scene, model) {
  const n = scene.number;
  const parts = [];
  if (isProductImageMissing(scene, model)) {
    parts.push(button('Review product image', { 'data-sw-product-reference-add': n }, 'primary'));
  } else if (generationRunning(model) && sceneNeedsPreparedImage(scene)) {
    parts.push('<span class="sw-preparing" role="status">Preparing scene reference…</span>');
  } else if (sceneHasVideo(scene)) {
    parts.push(button('▶ Preview', { 'data-sw-play-visual': n }, 'primary'));
  }
  const upload = `Upload ${isGraphic(scene) ? 'graphic' : 'scene video'}`;
  parts.push(button('↑', { 'data-sw-upload-visual': n, title: upload, 'aria-label': upload }, 'plain', 'sw-icon-button'));
  if (isGraphic(scene) && scene.reference && !isSceneVisualComplete(scene, model)) {
    parts.push(button('Use graphic', { 'data-sw-add-graphic': n }, 'primary'));
  }
  return `<div class="sw-visual-actions">${parts.join('')}</div>`;
}

function passageBlock(passage, n) {
  const here = passage.units.filter((unit) => num(unit.scene_number) === num(n));
  const voiceover = here.length > 0 && here.every(isVoiceoverDelivery);
  const note = sharedPassageNote(passage, n);
  return `<div class="sw-passage"><p class="sw-passage-kind">${voiceover ? 'Audio: Voiceover' : 'Audio: On-camera speech'}</p>`
    + `<p class="sw-passage-text">${escapeHtml(passage.text)}</p>`
    + `${note ? `<p class="sw-shared-note">${escapeHtml(note)}</p>` : ''}</div>`;
}

export function renderSceneCard(scene, model, progress) {
  const n = scene.number;
  const complete = isSceneVisualComplete(scene, model);
  const status = sceneVisualStatus(scene, model);
  const passages = Array.isArray(scene.speechPassages) ? scene.speechPassages : [];
  const direction = scene.filming?.action || scene.visual || 'Follow the scene directions.';
  const hasAudio = assignedSpeechAudio(scene, model?.inputs).length > 0;
  const script = passages.length > 0
    ? passages.map((passage) => passageBlock(passage, n)).join('')
    : '<p class="sw-no-speech">No spoken audio in this scene.</p>';
  return `<article class="sw-scene-card kv-scene ${complete ? 'is-completed' : 'needs-attention'}"${attrs({ 'data-sw-scene': n, 'data-role': scene.role })}>`
    + `<header class="sw-card-head"><p class="sw-card-eyebrow">${escapeHtml(scene.roleLabel || scene.role)} · ${oneDecimal(scene.duration)} seconds</p>`
    + `<h3>Scene ${escapeHtml(n)} · ${escapeHtml(scene.title)}</h3></header>`
    + progressGroup(scene, model, progress)
    + '<div class="sw-card-columns">'
    + '<div class="sw-visual-column"><h4>Visual</h4>'
    + renderScenePreview(scene)
    + visualActions(scene, model)
    + `<p class="sw-shot-direction">${escapeHtml(direction)}</p>`
    + `<details class="sw-filming-details"><summary>Filming directions</summary>${renderFilmingDirections(scene)}</details>`
    + nextTaskBlock(scene, model)
    + `<p class="sw-visual-status is-${escapeHtml(status.kind)}">${escapeHtml(status.label)}</p>`
    + '</div>'
    + '<div class="sw-script-column"><div class="sw-column-head"><h4>Script &amp; audio</h4>'
    + button('✎', { 'data-sw-edit-script': n, title: 'Edit script', 'aria-label': 'Edit script' }, 'plain', 'sw-icon-button')
    + '</div>'
    + script
    + renderAssignedAudio(scene, model)
    + (passages.length > 0 ? button(hasAudio ? 'Replace / record audio' : 'Add audio', { 'data-sw-scene-audio': n }) : '')
    + issuesSlot(scene)
    + '</div></div></article>';
}
