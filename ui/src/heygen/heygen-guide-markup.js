// The markup of the HeyGen guide view: header, status line, tabs with their states, and the
// Avatar, Master Visual and Scene Images panels (the Download panel is filled separately).
// Built from the guide, its Blueprint record and the product images; every value escaped.

import { escapeHtml } from '../common/escape.js';
import { pickSourceFrame } from '../tessary/source-frame-pick.js';
import { productImageRequirement } from '../products/product-photo-rules.js';
import { renderSceneSuggestions, renderSuggestionsToolbar, sceneProductRecommendation } from '../products/product-suggestions.js';
import { guideDisplayName } from '../guides/guide-lookups.js';
import { avatarCharacters, blueprintScenes, sceneImagesOf, sceneKey } from '../guides/guide-references.js';
import { productImageCategoryLabel } from '../references/product-image-categories.js';
import { sceneSpeechLines } from '../references/prepare-images-runs.js';
import { masterVisualPrompt, sceneImagePrompt } from '../references/reference-prompts.js';
import { imageFrame, promptBox } from './heygen-frames.js';
import { listOf as list, isObject, objectAt } from '../guides/guide-values.js';

const text = (value) => (value === undefined || value === null ? '' : String(value));
const oneDecimal = (value) => (Number(value) || 0).toFixed(1);
const button = (label, attributes = '', primary = false) => `<button type="button" class="btn btn-compact${primary ? ' btn-primary' : ''}" ${attributes}>${escapeHtml(label)}</button>`;

export const TABS = [['avatar', 'Avatar'], ['master', 'Master Visual'], ['scenes', 'Scene Images'], ['download', 'Download']];

function safePrompt(make) {
  try {
    return make();
  } catch (error) {
    return error && error.message ? error.message : String(error);
  }
}

function header(guide, showResume) {
  const status = text(guide.visual_preparation_error);
  return `<header class="kv-guide-head">
  <p class="eyebrow">HeyGen Production Guide</p>
  <h1 class="page-title">${escapeHtml(guideDisplayName(guide))}</h1>
  <div class="page-actions">${button('Production Guides', 'id="kv-back"')}${button('Full Blueprint', 'id="kv-blueprint"')}</div>
  <p id="guide-prep-status" class="guide-prep-status" role="status">${escapeHtml(status)}</p>
  ${showResume ? button('Retry / Resume visual preparation', 'id="kv-resume-auto"') : ''}
</header>`;
}

function tabs(selected, states) {
  return `<div class="kv-main-tabs" role="tablist">${TABS.map(([key, label]) => {
    const state = states[key];
    return `<button type="button" role="tab" class="kv-main-tab${key === selected ? ' active' : ''}" data-kv-tab="${key}" aria-selected="${key === selected}">
  <span class="kv-tab-label">${escapeHtml(label)}</span><span class="kv-tab-state ${escapeHtml(state.className)}">${escapeHtml(state.label)}</span>
</button>`;
  }).join('')}</div>`;
}

function firstSceneShowing(record, id) {
  return blueprintScenes(record).find((scene) => list(scene.visible_character_ids).map(String).includes(id));
}

function avatarPanel(guide, record, createFlow) {
  const characters = avatarCharacters(guide, record);
  if (characters.length === 0) return '<p class="muted">No visible characters require an avatar. Voice prompts are under Download.</p>';
  return characters.map((character) => {
    const id = String(character.character_id);
    const entry = objectAt(guide.references, 'cast_avatars')[id] || {};
    const platform = entry.mode === 'platform_avatar';
    const scene = firstSceneShowing(record, id);
    const frame = scene ? pickSourceFrame(record, scene.source_shot_number ?? scene.scene_number) : null;
    const errors = Object.values(objectAt(entry, 'errors')).map(text).filter(Boolean);
    const selected = entry.mode === 'kelvaro_avatar' && isObject(entry.selected) ? entry.selected : null;
    return `<section class="card kv-avatar-character" data-kv-character="${escapeHtml(id)}">
  <h3>${escapeHtml(`${id} · ${text(character.role)}`)}</h3>
  <div class="kv-actions">
    ${button(createFlow ? 'Regenerate Avatar Options' : 'Generate 2 Avatar Options', `data-kv-avatar-generate="${escapeHtml(id)}"`, true)}
    ${button('Use Existing', `data-kv-avatar-existing="${escapeHtml(id)}"`)}
    ${button('Upload', `data-kv-avatar-upload="${escapeHtml(id)}"`)}
    <button type="button" class="btn btn-compact${platform ? ' selected' : ''}" data-kv-avatar-platform="${escapeHtml(id)}" aria-pressed="${platform}">Choose avatar in HeyGen later</button>
  </div>
  ${errors.length > 0 ? `<p class="inline-error">${escapeHtml(errors.join('; '))}</p>${button('Retry Failed Avatar Options', `data-kv-avatar-retry="${escapeHtml(id)}"`)}` : ''}
  <div class="kv-image-pair">
    ${imageFrame(frame ? { path: frame } : null, 'Original Avatar', 'Original Avatar · source video frame')}
    ${platform
    ? '<p class="muted kv-platform-note">Choose the avatar in HeyGen later. Scene generation uses the character brief.</p>'
    : imageFrame(selected, 'Avatar Reference Image', '', selected ? button('Remove', `data-kv-avatar-remove="${escapeHtml(id)}"`) : '')}
  </div>
</section>`;
  }).join('');
}

function masterPanel(guide, record) {
  const references = guide.references;
  const skipped = references.master_choice === 'skip';
  const image = skipped ? null : (isObject(references.master_visual) ? references.master_visual : null);
  return `<section class="card kv-master">
  <h3>Shared Master Visual</h3>
  <div class="kv-actions">
    ${button('Generate', 'id="kv-master-generate"', true)}${button('Use Existing', 'id="kv-master-existing"')}${button('Upload', 'id="kv-master-upload"')}
    <button type="button" class="btn btn-compact${skipped ? ' selected' : ''}" id="kv-master-skip" aria-pressed="${skipped}">Skip</button>
  </div>
  ${references.master_error ? `<p class="inline-error">${escapeHtml(references.master_error)}</p>` : ''}
  ${skipped ? '' : imageFrame(image, 'Master Visual Reference', '', image ? button('Remove', 'id="kv-master-remove"') : '')}
  ${promptBox('Master Visual Prompt', safePrompt(() => masterVisualPrompt(guide, record)))}
</section>`;
}

function lastGenerationNotice(summary) {
  if (!isObject(summary) || !summary.finished_at || summary.dismissed_at) return '';
  const details = list(summary.details).filter(isObject);
  return `<div class="card kv-last-generation" role="status" id="kv-last-generation">
  <div class="kv-notice-head"><strong>Last generation result</strong><button type="button" class="kv-notice-close" id="kv-close-generation" aria-label="Close last generation result" title="Close">×</button></div>
  <p>${escapeHtml(`${list(summary.saved).length} of ${list(summary.requested).length} images saved · ${list(summary.failed).length} failed · ${list(summary.blocked).length} blocked`)}</p>
  <p class="muted">Successful images were saved. Error totals below can include earlier attempts. Click a red scene to review its message.</p>
  ${details.length === 1 ? `<p>${escapeHtml(details[0].message)}</p>` : ''}
</div>`;
}

function errorBar(guide, record) {
  const references = guide.references;
  const count = blueprintScenes(record).map((scene, index) => sceneKey(scene, index))
    .filter((key) => objectAt(references, 'scene_choices')[key] !== 'skip' && objectAt(references, 'scene_errors')[key]).length;
  if (count === 0) return '';
  return `<div class="card kv-error-bar kv-scene-error-bar" role="status"><p>${escapeHtml(`${count} scenes still need attention. Click a red scene to see its message.`)}</p>${button('Retry failed scenes', 'id="kv-retry-failed"')}</div>`;
}

function navigation(states) {
  return `<nav class="kv-scene-nav-wrap" aria-label="Scenes">
  <button type="button" class="kv-nav-arrow" id="kv-nav-earlier" aria-label="Earlier scenes">‹</button>
  <div class="kv-scene-nav" id="kv-scene-nav">${states.map((item) => `<button type="button" class="kv-nav-scene ${escapeHtml(item.className)}" data-kv-nav="${escapeHtml(item.number)}" title="${escapeHtml(`Scene ${item.number}: ${item.label}`)}"><span>Scene ${escapeHtml(item.number)}</span><span class="kv-nav-state">${escapeHtml(item.label)}</span></button>`).join('')}</div>
  <button type="button" class="kv-nav-arrow" id="kv-nav-later" aria-label="Later scenes">›</button>
</nav>`;
}

const bulkBar = () => `<div class="kv-bulk-bar">
  ${button('All', 'id="kv-check-all"')}${button('None', 'id="kv-check-none"')}
  ${button('Generate', 'id="kv-bulk-generate"', true)}${button('Skip / Unskip', 'id="kv-bulk-skip"')}${button('Mark as Complete', 'id="kv-bulk-complete"')}${button('Reopen', 'id="kv-bulk-reopen"')}
</div>`;

function requestParagraphs(guide, scene, key) {
  const review = list(guide.guide?.media_review).find((entry) => isObject(entry) && String(entry.scene_number) === key);
  const requests = [...list(scene.media_requests), ...list(review?.missing_requests), ...list(review?.media_requests)].filter(isObject);
  if (requests.length === 0) return '<p>Select product images when the scene shows identifiable product details. Presenter-only or setting-only scenes may need none.</p>';
  return requests.map((request) => `<p><strong>${escapeHtml(text(request.description) || (request.asset_role ? productImageCategoryLabel(request.asset_role) : '') || 'Authentic product image')}</strong> ${escapeHtml(text(request.upload_instructions) || 'Use a real image showing the product detail needed in this scene.')}</p>`).join('');
}

function requirementBlock(guide, scene, key) {
  const requirement = productImageRequirement(guide, scene);
  const direct = scene.image_strategy?.method === 'use_uploaded_asset';
  const none = !requirement.any && !direct && /not needed|no product/i.test(requirement.label);
  const kind = requirement.any || direct ? 'required' : none ? 'none' : 'optional';
  const label = none ? 'Not needed' : requirement.label;
  const requests = sceneProductRecommendation(guide, scene) || none ? '' : requestParagraphs(guide, scene, key);
  return `<div class="kv-requirement kv-requirement-${kind}"><strong>${escapeHtml(label)}</strong><p>${escapeHtml(requirement.reason)}</p>${requests}</div>`;
}

function productReferences(guide, record, scene, key, images) {
  const chosen = list(objectAt(guide.references, 'scene_asset_uuids')[key]).map(String);
  const frame = pickSourceFrame(record, scene.source_shot_number ?? scene.scene_number);
  const role = text(list(scene.asset_roles)[0]);
  const pictures = chosen.length === 0
    ? '<div class="kv-image-placeholder"><span>Product reference</span></div>'
    : chosen.map((id) => {
      const image = images.find((item) => item && String(item.asset_uuid) === id) || {};
      return `<figure class="kv-image-frame kv-product-source"><img alt="Selected product source" data-kv-product-source="${escapeHtml(id)}"><figcaption>${escapeHtml(text(image.original_filename) || text(image.asset_name) || id)}</figcaption>${button('Remove', `data-kv-source-remove="${escapeHtml(key)}" data-id="${escapeHtml(id)}"`)}</figure>`;
    }).join('');
  return `<section class="kv-product-refs">
  <h4>Product References</h4>
  <div class="kv-actions">
    ${button('Use Existing', `data-kv-source-existing="${escapeHtml(key)}"`)}
    ${button('Upload', `data-kv-source-upload="${escapeHtml(key)}" data-role="${escapeHtml(role)}"`)}
    <button type="button" class="btn btn-compact" data-kv-source-frame="${escapeHtml(key)}" title="Confirm this frame shows your actual selected Product/Service"${frame ? '' : ' disabled'}>Use Original Frame</button>
  </div>
  <div class="kv-product-sources">${pictures}</div>
  ${requirementBlock(guide, scene, key)}
  ${renderSceneSuggestions(guide, scene, chosen, images)}
</section>`;
}

function sceneDetails(scene, key) {
  const reuse = scene.reference_scene_number !== undefined && scene.reference_scene_number !== null && String(scene.reference_scene_number) !== key
    ? `<p>${escapeHtml(`Reference image can be reused from scene ${scene.reference_scene_number}; keep this scene section and apply its editing directions.`)}</p>` : '';
  const brief = text(scene.image_brief) || text(scene.visual_direction) || text(scene.purpose);
  const visible = list(scene.visible_character_ids).map(text).join(', ') || 'No people';
  const camera = text(scene.camera_framing) || text(scene.camera_direction) || text(scene.framing) || 'See scene visual direction';
  return `<details class="kv-scene-details"><summary>Scene details</summary>${reuse}
<p><strong>Image brief:</strong> ${escapeHtml(brief)}</p>
<p><strong>Visible:</strong> ${escapeHtml(visible)}</p>
<p><strong>Camera:</strong> ${escapeHtml(camera)}</p>
${scene.visual_direction ? `<p>${escapeHtml(scene.visual_direction)}</p>` : ''}</details>`;
}

function sceneRow(guide, record, scene, index, images, createFlow, checked) {
  const references = guide.references;
  const key = sceneKey(scene, index);
  const skipped = objectAt(references, 'scene_choices')[key] === 'skip';
  const complete = Boolean(objectAt(references, 'scene_complete')[key]);
  const image = sceneImagesOf(references, key).find((entry) => entry.path || entry.asset_uuid) || null;
  const start = Number(scene.start_seconds) || 0;
  const end = Number(scene.end_seconds) || 0;
  const frame = pickSourceFrame(record, scene.source_shot_number ?? scene.scene_number);
  const intro = createFlow
    ? 'Ready scenes start automatically. Choose any missing references below; your choices save immediately.'
    : 'Choose any required product references first, then generate or upload.';
  const caption = skipped ? 'Image skipped · scene retained' : image ? 'Selected scene reference' : '';
  const error = objectAt(references, 'scene_errors')[key];
  const speech = sceneSpeechLines(record, scene) || text(scene.spoken_text) || 'No spoken line';
  return `<div class="kv-scene-row" id="kv-scene-${escapeHtml(key)}" data-kv-scene="${escapeHtml(key)}">
  <input type="checkbox" class="kv-scene-check" data-kv-check="${escapeHtml(key)}" aria-label="Select scene ${escapeHtml(key)} for bulk actions"${checked.includes(key) ? ' checked' : ''}>
  <article class="card kv-scene-card${skipped ? ' kv-skipped' : ''}">
    <header class="kv-scene-head">
      <h3>${escapeHtml(`Scene ${key} · ${oneDecimal(start)}–${oneDecimal(end)}s · ${oneDecimal(end - start)}s`)}</h3>
      <label><input type="checkbox" data-kv-complete="${escapeHtml(key)}"${complete ? ' checked' : ''}> Mark Complete</label>
    </header>
    <section class="kv-scene-image">
      <h4>Scene Image</h4>
      <p class="muted">${escapeHtml(`${intro} Complete means reviewed; an image is optional.`)}</p>
      <div class="kv-actions">
        ${button('Upload', `data-kv-scene-upload="${escapeHtml(key)}" aria-label="Upload reference image for scene ${escapeHtml(key)}"`)}
        ${button('Use Existing Scene Image', `data-kv-scene-existing="${escapeHtml(key)}"`)}
        ${button('Previous Versions', `data-kv-scene-versions="${escapeHtml(key)}"`)}
      </div>
      <p class="inline-error kv-generation-error hidden" data-kv-generation-error="${escapeHtml(key)}"></p>
      <div class="kv-image-pair">
        ${imageFrame(frame ? { path: frame } : null, 'Original video frame', 'Original video frame · composition reference')}
        ${imageFrame(image, 'Reference Image', caption, image ? button('Remove', `data-kv-scene-remove="${escapeHtml(key)}"`) : '')}
      </div>
      ${error ? `<p class="inline-error kv-scene-error">${escapeHtml(error)}</p>` : ''}
      <div class="kv-script"><strong>Script &amp; speaker</strong><pre>${escapeHtml(speech)}</pre></div>
      ${sceneDetails(scene, key)}
      ${promptBox('Scene Image Prompt', safePrompt(() => sceneImagePrompt(guide, record, scene)))}
    </section>
    ${productReferences(guide, record, scene, key, images)}
  </article>
</div>`;
}

function scenesPanel(guide, record, images, states, createFlow) {
  const checked = list(guide.references.checked_scenes).map(String);
  return `${renderSuggestionsToolbar(guide)}
<div id="kv-generation-bar" class="card kv-generation-bar hidden" role="status" aria-live="polite"></div>
${lastGenerationNotice(guide.references.last_generation)}
${errorBar(guide, record)}
${navigation(states.navigation)}
${bulkBar()}
<div class="kv-scene-rows">${blueprintScenes(record).map((scene, index) => sceneRow(guide, record, scene, index, images, createFlow, checked)).join('')}</div>`;
}

// states: heygenTabStates of the guide.
export function heygenGuideMarkup(guide, record, images, states, { createFlow, showResume }) {
  const selected = TABS.some(([key]) => key === guide.references.workspace_tab) ? guide.references.workspace_tab : 'avatar';
  const panel = (key, body) => `<div class="kv-tab-panel${key === selected ? '' : ' hidden'}" data-kv-panel="${key}" role="tabpanel">${body}</div>`;
  return `<div class="production-guide-view heygen-guide kv-guide-workspace">
${header(guide, showResume)}
${tabs(selected, states)}
${panel('avatar', avatarPanel(guide, record, createFlow))}
${panel('master', masterPanel(guide, record))}
${panel('scenes', scenesPanel(guide, record, images, states, createFlow))}
${panel('download', '<div id="kv-download-content"></div>')}
</div>`;
}
