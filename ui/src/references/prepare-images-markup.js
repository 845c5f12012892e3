// The markup of the "Production Guide · Prepare Images" page, built from the guide, its
// Blueprint record and the product images. Every service or user value goes through
// escapeHtml; stored pictures are filled later through data-local-image and
// data-product-image.

import { escapeHtml } from '../common/escape.js';
import { pickSourceFrame } from '../tessary/source-frame-pick.js';
import { avatarCharacters, blueprintScenes, sceneImagesOf, sceneKey } from '../guides/guide-references.js';
import { sceneSpeechLines } from './prepare-images-runs.js';

const isObject = (value) => Boolean(value) && typeof value === 'object' && !Array.isArray(value);
const list = (value) => (Array.isArray(value) ? value : []);
const text = (value) => (typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value));
const titleCase = (value) => text(value).replace(/_/g, ' ').replace(/\b\w/g, (ch) => ch.toUpperCase());
const oneDecimal = (value) => (Number(value) || 0).toFixed(1);
const option = (value, label, selected) => `<option value="${escapeHtml(value)}"${selected === value ? ' selected' : ''}>${escapeHtml(label)}</option>`;

const MODES = [['kelvaro_avatar', 'Use image identity'], ['platform_avatar', 'Choose identity in video platform'], ['self', 'Filmed person / external casting']];

function castCard(guide, record) {
  const references = guide.references;
  const cast = list(record?.blueprint?.cast).filter(isObject);
  const lines = cast.map((member) => `<li><strong>${escapeHtml(member.character_id)}</strong> · ${escapeHtml(member.role)} · ${escapeHtml(member.presence_type)}</li>`).join('');
  const blocks = avatarCharacters(guide, record).map((character) => {
    const id = text(character.character_id);
    const entry = references.cast_avatars[id] ?? {};
    const selectedPath = entry.selected?.path;
    const selected = selectedPath
      ? `<figure class="guide-media-selected"><figcaption>Selected identity</figcaption><img alt="Selected identity" data-local-image="${escapeHtml(selectedPath)}"></figure>`
      : '<p class="muted">Select an existing identity or generate two options. Scenes containing this character wait for your selection.</p>';
    const candidates = list(entry.candidates).map((candidate, position) => {
      const chosen = Boolean(candidate?.path) && candidate.path === selectedPath;
      return `<figure class="guide-media-option">${candidate?.path ? `<img alt="Identity option" data-local-image="${escapeHtml(candidate.path)}">` : ''}<button type="button" class="btn btn-compact" data-cast-pick="${escapeHtml(id)}" data-option="${position}">${chosen ? 'Selected' : 'Use This Identity'}</button></figure>`;
    }).join('');
    const errors = Object.values(isObject(entry.errors) ? entry.errors : {}).map((error) => `<p class="inline-error">${escapeHtml(error)}</p>`).join('');
    return `<div class="guide-media-character">
  <h3>${escapeHtml(id)} · ${escapeHtml(character.role)}</h3>
  <label>Identity handling <select data-cast-mode="${escapeHtml(id)}">${MODES.map(([value, label]) => option(value, label, entry.mode)).join('')}</select></label>
  <div class="guide-media-actions"><button type="button" class="btn btn-compact" data-cast-reuse="${escapeHtml(id)}">Reuse Account Avatar</button><button type="button" class="btn btn-compact" data-cast-upload="${escapeHtml(id)}">Upload Identity</button></div>
  ${selected}${errors}
  <div class="guide-media-grid">${candidates}</div>
</div>`;
  }).join('');
  return `<section class="card guide-media-card"><h2>Cast and Voices</h2>
<p class="muted">Voice-only narrators and device voices retain their speaker IDs without requiring an avatar image.</p>
<ul class="guide-media-cast">${lines}</ul>${blocks}</section>`;
}

function masterCard(guide) {
  const references = guide.references;
  const choice = references.master_choice;
  const path = references.master_visual?.path;
  return `<section class="card guide-media-card"><h2>Shared Master Visual</h2>
<label>Choice <select id="guide-master-choice">${[['generate', 'Generate'], ['upload', 'Upload'], ['reuse', 'Reuse'], ['skip', 'Skip Image']].map(([value, label]) => option(value, label, choice)).join('')}</select></label>
<div class="guide-media-actions"><button type="button" class="btn btn-compact" id="guide-master-upload">Upload Visual</button><button type="button" class="btn btn-compact" id="guide-master-reuse">Reuse Account Visual</button></div>
${path ? `<figure class="guide-media-selected"><img alt="Master Visual" data-local-image="${escapeHtml(path)}"></figure>` : ''}
${references.master_error ? `<p class="inline-error">${escapeHtml(references.master_error)}</p>` : ''}</section>`;
}

function reviewEntry(guide, number) {
  return list(guide.guide?.media_review).find((entry) => entry && String(entry.scene_number) === String(number)) ?? null;
}

function suggestionFor(guide, review, image) {
  const match = list(review?.matches).find((item) => item && item.asset_uuid === image.asset_uuid);
  if (!match) return null;
  const inspected = list(guide.guide?.inspected_media).find((item) => item && item.asset_uuid === image.asset_uuid);
  if (!inspected || (inspected.sha256 && inspected.sha256 !== image.sha256)) return null;
  return match.reason;
}

function sourcesSection(guide, scene, key, images) {
  const roles = list(scene.asset_roles).map(text);
  const review = reviewEntry(guide, key);
  const requests = [...list(scene.media_requests), ...list(review?.missing_requests)].filter(isObject);
  const paragraphs = requests.map((request) => `<p><strong>${escapeHtml(text(request.description) || titleCase(request.asset_role))}</strong>${request.required ? ' · required source' : ''} ${escapeHtml(text(request.upload_instructions) || 'Upload an image showing this factual product detail in Products & Services, then refresh and select it here.')}</p>`).join('');
  const rolesLine = roles.length > 0 && requests.length === 0
    ? `<p>${escapeHtml(`Provide the real ${roles.map(titleCase).join(', ')} in Products & Services. Show the appearance required by this scene, then select the matching thumbnail below.`)}</p>` : '';
  const reviewLine = review?.uncertain
    ? 'Suitability review is uncertain; inspect the thumbnails before selecting.'
    : 'Suggestions below were based on the supplied image pixels. Select the actual source files for this scene.';
  const selected = list(guide.references.scene_asset_uuids[key]);
  const grid = images.filter((image) => image && roles.includes(text(image.asset_type))).map((image) => {
    const reason = suggestionFor(guide, review, image);
    return `<label class="guide-media-product">
  <input type="checkbox" data-scene-media="${escapeHtml(key)}" data-asset-id="${escapeHtml(image.asset_uuid)}"${selected.includes(image.asset_uuid) ? ' checked' : ''}>
  <img alt="${escapeHtml(text(image.asset_name) || text(image.original_filename))}" data-product-image="${escapeHtml(image.asset_uuid)}">
  <span class="guide-media-product-name">${escapeHtml(text(image.asset_name) || text(image.original_filename))}</span>
  <span class="muted">${escapeHtml(titleCase(image.asset_type))}</span>
  <span class="muted">${escapeHtml(reason !== null && reason !== undefined ? `Suggested: ${reason}` : 'Choose after inspecting; no verified suggestion for this file.')}</span>
</label>`;
  }).join('');
  return `<details class="guide-media-sources"${roles.length > 0 ? ' open' : ''}><summary>Factual Source Images and Upload Instructions</summary>
${paragraphs}${rolesLine}<p class="muted">${reviewLine}</p>
<div class="guide-media-grid">${grid}</div>
<button type="button" class="btn btn-compact" data-open-media-console>Open Products & Services</button></details>`;
}

function sceneBlock(guide, record, scene, index, images, promptOf) {
  const references = guide.references;
  const key = sceneKey(scene, index);
  const choice = references.scene_choices[key];
  const image = sceneImagesOf(references, key).find((entry) => entry.path) ?? null;
  const generateLabel = scene.image_strategy?.method === 'use_uploaded_asset' ? 'Use Selected Image' : 'Generate';
  const reuse = scene.reference_scene_number !== undefined && scene.reference_scene_number !== null && String(scene.reference_scene_number) !== key
    ? `<p class="muted">${escapeHtml(`Reference image can be reused from scene ${scene.reference_scene_number}; keep this scene section and apply its editing directions.`)}</p>` : '';
  const brief = text(scene.image_brief) || text(scene.visual_direction) || text(scene.purpose);
  const visible = list(scene.visible_character_ids).map(text).join(', ') || 'No cast identity assigned';
  const speech = sceneSpeechLines(record, scene) || text(scene.spoken_text) || 'No spoken line';
  const frame = pickSourceFrame(record, scene.source_shot_number ?? scene.scene_number);
  const framePicture = frame
    ? `<figure><img alt="Tessary source composition" data-local-image="${escapeHtml(frame)}"><figcaption>Tessary source composition</figcaption></figure>`
    : '<p class="muted">Source-frame evidence unavailable on this device; generation can use the saved server frame if available.</p>';
  const scenePicture = image
    ? `<figure><img alt="Scene ${escapeHtml(key)} reference" data-local-image="${escapeHtml(image.path)}"><figcaption>${choice === 'skip' ? 'Saved image excluded from export' : 'Selected scene reference'}</figcaption></figure>` : '';
  const error = references.scene_errors[key];
  return `<article class="guide-media-scene" data-scene="${escapeHtml(key)}">
  <div class="guide-media-scene-head">
    <label><input type="checkbox" data-bulk-scene="${escapeHtml(key)}"> Scene ${escapeHtml(key)}</label>
    <span class="muted">${oneDecimal(scene.start_seconds)}–${oneDecimal(scene.end_seconds)}s</span>
    <select data-scene-choice="${escapeHtml(key)}">${option('generate', generateLabel, choice)}${option('upload', 'Upload', choice)}${option('skip', 'Skip Image', choice)}</select>
    <button type="button" class="btn btn-compact" data-scene-upload="${escapeHtml(key)}">Upload Finished Reference</button>
    ${image ? `<button type="button" class="btn btn-compact" data-scene-clear="${escapeHtml(key)}">Replace Reference</button>` : ''}
  </div>
  ${reuse}
  <p><strong>Image brief:</strong> ${escapeHtml(brief)}</p>
  <p><strong>Visible:</strong> ${escapeHtml(visible)}</p>
  <pre class="guide-media-speech">${escapeHtml(speech)}</pre>
  <div class="guide-media-pictures">${framePicture}${scenePicture}</div>
  ${error ? `<p class="inline-error">${escapeHtml(error)}</p>` : ''}
  <details class="guide-media-prompt"><summary>Image Prompt</summary><pre>${escapeHtml(promptOf(scene))}</pre></details>
  ${choice === 'generate' ? sourcesSection(guide, scene, key, images) : ''}
</article>`;
}

// promptOf(scene): the scene's image prompt as the generator gets it.
export function prepareImagesMarkup(guide, record, images, promptOf) {
  const scenes = blueprintScenes(record);
  const status = text(guide.visual_preparation_error) || 'Choose the assets you need. Generation uses only missing selected assets.';
  return `<div class="guide-media-page">
<header class="guide-media-head">
  <p class="eyebrow">Production Guide · Prepare Images</p>
  <h1 class="page-title">Prepare Cast and Scene References</h1>
  <p class="muted">${escapeHtml(`${text(guide.product_service_name)} · ${scenes.length} scenes. Choices are saved as you make them. Skip Image keeps the scene, script, timing and instructions.`)}</p>
  <p id="guide-prep-status" class="guide-prep-status${guide.visual_preparation_error ? ' error' : ''}" role="status">${escapeHtml(status)}</p>
</header>
${castCard(guide, record)}
${masterCard(guide)}
<section class="card guide-media-card"><h2>Scene Image Choices</h2>
<p class="muted">Source frames guide composition. Factual Product/Service media controls the real product. A finished scene-reference upload replaces generation for that scene.</p>
<div class="guide-media-bulk">
  <select id="guide-bulk-choice">${option('generate', 'Generate', 'generate')}${option('upload', 'Upload')}${option('skip', 'Skip Image')}</select>
  <button type="button" class="btn btn-compact" id="guide-bulk-apply">Apply to Checked Scenes</button>
  <button type="button" class="btn btn-compact" id="guide-check-all">Check All</button>
  <button type="button" class="btn btn-compact" id="guide-uncheck-all">Clear Checks</button>
  <button type="button" class="btn btn-compact" id="guide-media-refresh">Refresh Product Images</button>
</div>
${scenes.map((scene, index) => sceneBlock(guide, record, scene, index, images, promptOf)).join('')}
</section>
<div class="page-actions guide-media-final">
  <button type="button" class="btn btn-primary" id="guide-media-execute">Generate Missing Selected Assets</button>
  <button type="button" class="btn" id="guide-media-finish">Finish Production Guide</button>
  <button type="button" class="btn" id="guide-media-back">Save and Return to Blueprint</button>
</div>
</div>`;
}
