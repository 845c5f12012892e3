// The card of a scene when the user films the video: what kind of shot it is, what to say and
// do, and one task per recording the scene needs (the speaking video, the voiceover, a take
// shared with other scenes, B-roll), each with its record and upload buttons.

import { escapeHtml } from '../common/escape.js';
import { isVoiceoverDelivery } from '../scene/delivery.js';
import { sceneSpeechBrief } from '../scene/scene-speech.js';
import { isProductImageMissing, isSceneVisualComplete, sceneNeedsPreparedImage } from '../scene/scene-states.js';
import { asObject, num } from '../scene/shared-scene.js';
import { renderAssignedAudio } from './assigned-audio.js';
import { attrs, button, generationRunning, isGraphic, oneDecimal, uploadExistingLabel } from './card-parts.js';
import { issuesSlot, nextTaskBlock, progressGroup, renderSceneCard } from './scene-card.js';

function sayBlock(scene, script, passages) {
  const shared = [];
  for (const passage of passages) {
    if (passage.scenes.length < 2) continue;
    for (const number of passage.scenes) if (!shared.some((n) => num(n) === num(number))) shared.push(number);
  }
  return '<div class="ss-say"><div class="ss-say-head"><span class="ss-say-title">What to say</span>'
    + button('Edit script', { 'data-sw-edit-script': scene.number }, 'text')
    + `</div><p class="ss-script">${escapeHtml(script)}</p>`
    + (shared.length > 0 ? `<p class="ss-shared">Shared speech · Scenes ${escapeHtml(shared.join('–'))}</p>` : '')
    + '</div>';
}

const task = (title, body, extraClass = '') => `<section class="ss-task${extraClass}"><h4>${escapeHtml(title)}</h4>${body}</section>`;

function recordButton(scene, type) {
  return button(type === 'camera' ? 'Record video' : 'Record footage', { 'data-sw-record-video': scene.number }, 'primary');
}
const uploadLink = (scene) => button(uploadExistingLabel(scene), { 'data-sw-upload-visual': scene.number }, 'text');

function savedFileName(scene, model) {
  const thumbnail = scene.thumbnailAsset ? asObject(asObject(model?.inputs?.assets)[scene.thumbnailAsset]) : {};
  return scene.asset?.filename || scene.actual?.visual_filename || thumbnail.filename || 'Video saved';
}

function mainTask(scene, model, brief) {
  const graphic = isGraphic(scene);
  let title = 'Film the action';
  if (brief.type === 'camera') title = 'Record your speaking video';
  else if (brief.type === 'creator_voiceover') title = '1. Film the action';
  else if (graphic) title = 'Add the visual';
  const say = brief.type === 'camera' ? sayBlock(scene, brief.cameraScript, brief.camera) : '';
  const todo = `<div class="ss-todo"><span class="ss-todo-title">What to do</span><p>${escapeHtml(brief.action)}</p></div>`;
  let actions;
  if (isSceneVisualComplete(scene, model)) {
    actions = button('▶ Preview video', { 'data-sw-play-visual': scene.number })
      + `<details class="ss-replace"><summary>Replace</summary>${graphic ? '' : recordButton(scene, brief.type)}${uploadLink(scene)}</details>`
      + `<span class="ss-saved-file">${escapeHtml(savedFileName(scene, model))}</span>`;
  } else if (graphic) {
    actions = button('Add visual', { 'data-sw-upload-visual': scene.number }, 'primary');
  } else {
    actions = recordButton(scene, brief.type) + uploadLink(scene);
  }
  return task(title, `${say}${todo}<div class="ss-actions">${actions}</div>`);
}

function voiceoverTask(scene, model, brief) {
  let title = 'Voiceover';
  if (brief.type === 'creator_voiceover') title = `2. ${title}`;
  else if (brief.type === 'camera') title = `Also: ${title}`;
  const ready = brief.voiceReady;
  const actions = '<div class="ss-actions">'
    + button(ready ? 'Record replacement' : 'Record voiceover', { 'data-sw-record-voiceover': scene.number }, ready ? 'plain' : 'primary')
    + button('Upload existing audio', { 'data-sw-upload-voiceover': scene.number }, 'text')
    + '</div>';
  const body = ready
    ? `${renderAssignedAudio(scene, model, 'voiceover')}<details class="ss-replace"><summary>Replace voiceover</summary>${actions}</details>`
    : actions;
  return task(title, `${sayBlock(scene, brief.voiceScript, brief.voice)}${body}`);
}

function sharedTask(scene, brief) {
  const first = brief.shared[0];
  const unit = first.units.find((item) => !isVoiceoverDelivery(item)) ?? first.units[0];
  const source = unit?.scene_number;
  const script = brief.shared.map((passage) => passage.text).join(' ');
  return task('Shared speaking take', sayBlock(scene, script, brief.shared)
    + `<p>Use the speaking take from Scene ${escapeHtml(source)}. It continues over this shot.</p>`
    + (brief.sharedReady
      ? '<p class="ss-done">✓ Recording saved</p>'
      : `<div class="ss-actions">${button('Record shared speaking take', { 'data-sw-shared-speaking': source }, 'primary')}</div>`));
}

function brollTask(scene, model) {
  return task('B-roll', button('View B-roll creation instructions →', { 'data-sw-shot-instructions': scene.number }, 'text')
    + (isSceneVisualComplete(scene, model)
      ? '<p class="ss-done">✓ Footage added</p>'
      : '<p>Add the supporting visuals after recording your voiceover.</p>'));
}

function exampleLine(scene, brief) {
  const n = scene.number;
  if (!brief.exampleAvailable) return '<p class="ss-example muted">Original scene example unavailable on this device.</p>';
  return `<div class="ss-example">${button('Preparing original scene…', { 'data-sw-example': n, disabled: true }, 'text')}`
    + `<span class="ss-example-status"${attrs({ 'data-sw-example-status': n, role: 'status' })}></span></div>`;
}

export function renderSelfShootCard(scene, model, progress) {
  if (model?.mode !== 'record_myself') return renderSceneCard(scene, model, progress);
  const n = scene.number;
  const brief = sceneSpeechBrief(scene, model);
  const parts = [
    `<header class="ss-card-head"><h3>Scene ${escapeHtml(n)} · ${escapeHtml(scene.title)}</h3>`
      + `<p><strong>Shot type:</strong> ${escapeHtml(brief.label)} · ${oneDecimal(scene.duration)}s</p></header>`,
    progressGroup(scene, model, progress),
    exampleLine(scene, brief),
  ];
  if (isProductImageMissing(scene, model)) {
    parts.push('<div class="ss-product-needed"><p>A product photo is needed for the reference image.</p>'
      + `${button('Review product image', { 'data-sw-product-reference-add': n })}</div>`);
  }
  if (generationRunning(model) && sceneNeedsPreparedImage(scene)) {
    parts.push('<p class="ss-preparing" role="status">Preparing the scene reference. You can keep recording.</p>');
  }
  if (brief.type !== 'broll_voiceover') parts.push(mainTask(scene, model, brief));
  if (brief.voice.length > 0) parts.push(voiceoverTask(scene, model, brief));
  if (brief.shared.length > 0) parts.push(sharedTask(scene, brief));
  if (brief.type === 'broll_voiceover') parts.push(brollTask(scene, model));
  parts.push(issuesSlot(scene));
  // Kept current by the page's badge refresh, read by its filters; not shown on this card.
  parts.push(`<div class="ss-state" hidden>${nextTaskBlock(scene, model)}<p class="sw-visual-status"></p></div>`);
  return `<article class="sw-scene-card ss-card"${attrs({ 'data-sw-scene': n, 'data-role': scene.role, 'data-shot-type': brief.type })}>`
    + `${parts.join('')}</article>`;
}
