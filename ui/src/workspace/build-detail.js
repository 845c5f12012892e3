// One scene's build detail on "Build Your Video": its card, the "More" panel (shot
// instructions, speech audio, preview, image requirements and saved media) and the moves to
// the neighbouring scenes. Markup only; the page wires the hooks.

import { renderAssignedAudio } from './assigned-audio.js';
import { renderBrollReferencePrompt } from './broll-reference.js';
import { attrs, button, isGraphic, uploadExistingLabel } from './card-parts.js';
import { renderFilmingDirections } from './filming-directions.js';
import { renderImageRequirements } from './image-requirements.js';
import { renderScenePreview } from './scene-preview.js';
import { renderSelfShootCard } from './self-shoot-card.js';
import { renderVideoGenerationSteps } from './video-generation-steps.js';

function shotInstructions(scene, model) {
  const n = scene.number;
  const recording = model?.mode === 'record_myself' && !isGraphic(scene)
    ? `<div class="sw-inline-actions">${button('Record footage', { 'data-sw-record-video': n })}`
      + `${button(uploadExistingLabel(scene), { 'data-sw-upload-visual': n }, 'text')}</div>`
    : '';
  return `<section class="sw-shot-details"${attrs({ 'data-sw-shot-details': n })}><h4>Shot instructions</h4>`
    + (scene.footage === 'generate' ? renderVideoGenerationSteps(scene, model) : renderFilmingDirections(scene))
    + `${recording}</section>`;
}

function savedMedia(scene, model) {
  const n = scene.number;
  const graphic = isGraphic(scene);
  return '<section class="sw-saved-media"><h4>Saved media &amp; references</h4><div class="sw-inline-actions">'
    + button(`Use saved ${graphic ? 'graphic' : 'video'}`, { 'data-sw-existing': n })
    + (scene.asset?.has_video === true && model?.mode === 'record_myself' && !graphic
      ? button('Record another take', { 'data-sw-record-video': n })
      : '')
    + '</div>'
    + (scene.reference ? renderBrollReferencePrompt(scene) : '')
    + `<div class="sw-reference-tools"${attrs({ 'data-sw-reference-tools': n })}></div>`
    + '<p class="sw-note">Existing recordings and prepared references are reused. Captions follow your recording.</p>'
    + '</section>';
}

/** `progress`: the scene's progress items when already at hand. */
export function renderBuildDetail(scene, model, progress) {
  const n = scene.number;
  const preview = scene.thumbnail || scene.thumbnailAsset ? renderScenePreview(scene) : '';
  return `<section class="sw-timeline-detail sw-build-detail"${attrs({ 'data-sw-detail': n, 'data-scene-role': scene.role })}>`
    + renderSelfShootCard(scene, model, progress)
    + `<details class="sw-more"${attrs({ 'data-sw-more': n })}><summary>More</summary>`
    + shotInstructions(scene, model)
    + renderAssignedAudio(scene, model)
    + preview
    + `<div class="sw-more-grid">${renderImageRequirements(scene, model)}${savedMedia(scene, model)}</div>`
    + '</details>'
    + '<nav class="sw-scene-nav" aria-label="Move between scenes">'
    + button('Previous Scene', { 'data-sw-scene-previous': n })
    + button('Next Scene', { 'data-sw-scene-next': n })
    + '</nav></section>';
}
