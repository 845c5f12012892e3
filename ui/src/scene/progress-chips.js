// A scene's progress chips: which of its contents (video or B-roll, voiceover or shared audio,
// reference image, product image) are attached, with the user's own done / not done mark. A
// mark is kept with the signature of the inputs it was made for and counts only while they
// are unchanged, so replacing the media returns the chip to its automatic state.

import { escapeHtml } from '../common/escape.js';
import { sceneSpeechBrief } from './scene-speech.js';
import { asObject, num, speechSelection } from './shared-scene.js';

const HELP = {
  broll: 'Use the prompt and instructions below to create your B-roll with an AI video tool. Generate it elsewhere and upload the video here, or generate it directly in CapCut (all required assets are included in CapCut’s Media library). Videos uploaded here will be added to your CapCut timeline when you send the project.',
  video: 'Follow the scene instructions below and record your video using the recording controls in this scene. You can also record elsewhere and upload the video here. Your video will be added to your CapCut timeline when you send the project. Any missing videos will have a placeholder in CapCut.',
  audio: 'Follow the audio instructions below, then record or upload the required audio here. If the audio is already included in your uploaded video, you don’t need a separate recording. Attached audio will be included when you send the project to CapCut.',
  product: 'Upload a clear photo of your product that matches the scene instructions below. This image will be used for B-roll video generation. Some scenes may require one.',
  voiceover: 'Read the script below and record your voiceover using this scene’s recording controls, or upload an existing recording. Your voiceover will play over the scene’s visuals in your CapCut timeline.',
  reference: 'Open the reference image below to see how to frame and compose this scene. Use it as a recommendation when recording your footage or creating your B-roll with AI. If an image hasn’t been created yet, use the reference-image generation controls in this scene.',
};

// Written with end tags, as the page reads them back: a refresh compares before it redraws.
const ICON_PATHS = {
  video: '<path d="M3 7h11a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1V8a1 1 0 0 1 1-1z"></path><path d="M15 10.5l6-3.5v10l-6-3.5"></path>',
  broll: '<rect x="3" y="4" width="18" height="16" rx="1"></rect><path d="M7 4v16M17 4v16M3 8h4M3 12h4M3 16h4M17 8h4M17 12h4M17 16h4"></path>',
  audio: '<rect x="9" y="3" width="6" height="11" rx="3"></rect><path d="M5 11a7 7 0 0 0 14 0M12 18v3M9 21h6"></path>',
  reference: '<rect x="3" y="4" width="18" height="16" rx="1"></rect><circle cx="9" cy="10" r="2"></circle><path d="M21 16l-5-5-9 9"></path>',
  product: '<path d="M3 7.5l9-4.5 9 4.5v9l-9 4.5-9-4.5z"></path><path d="M3 7.5l9 4.5 9-4.5M12 12v9"></path>',
};

function icon(key) {
  return `<svg class="sp-glyph" viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="currentColor" stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${ICON_PATHS[key] ?? ''}</svg>`;
}

const isPlaceholder = (actual) => Boolean(actual?.placeholder);

function sceneAssets(scene, workspace) {
  const assets = asObject(workspace.assets);
  const choice = asObject(asObject(workspace.visuals)[scene.number]);
  const uploaded = (choice.asset_uuid && assets[choice.asset_uuid]) || scene.asset || null;
  return { assets, uploaded };
}

function videoItem(scene, workspace, brief) {
  const { assets, uploaded } = sceneAssets(scene, workspace);
  const takes = brief.camera.flatMap((passage) => passage.units
    .filter((unit) => num(unit.scene_number) === num(scene.number))
    .map((unit) => assets[speechSelection(workspace, unit.speaker_id, unit.scene_number, unit.section_id, unit.key).asset_uuid])
    .filter(Boolean));
  const full = workspace.full_visual_asset ? assets[workspace.full_visual_asset] : null;
  let source = null;
  if (uploaded?.has_video) source = uploaded;
  else source = takes.find((asset) => asset.has_video) ?? null;
  if (!source && full?.has_video && (scene.footage === 'record' || scene.role === 'creator')) source = full;
  const actual = scene.actual && !isPlaceholder(scene.actual) ? scene.actual : null;
  const broll = scene.role === 'broll';
  return {
    key: broll ? 'broll' : 'video',
    label: broll ? 'B-roll' : 'Video',
    available: Boolean(source || actual?.visual_filename),
    signature: JSON.stringify([
      source?.asset_uuid ?? source?.path ?? null,
      scene.actual?.visual_filename ?? null,
      scene.actual?.placeholder ?? null,
    ]),
  };
}

function audioItem(workspace, brief) {
  const passages = [...brief.voice, ...brief.shared];
  if (passages.length === 0) return null;
  const assets = asObject(workspace.assets);
  const rows = passages.flatMap((passage) => passage.units).map((unit) => {
    const choice = speechSelection(workspace, unit.speaker_id, unit.scene_number, unit.section_id, unit.key);
    const asset = choice.asset_uuid ? assets[choice.asset_uuid] : null;
    return [unit.key, choice.asset_uuid ?? null, asset?.has_audio === true, Boolean(choice.revision_required), unit.text];
  });
  return {
    key: 'audio',
    label: brief.voice.length > 0 ? 'Voiceover' : 'Shared audio',
    available: rows.every(([, asset, audio, revision]) => Boolean(asset) && audio && !revision),
    signature: JSON.stringify(rows),
  };
}

function referenceItem(scene, workspace) {
  const method = asObject(scene.image_strategy).method;
  const needed = scene.role === 'graphic' || (scene.role === 'broll' && scene.footage === 'generate' && method !== 'none');
  if (!needed) return null;
  const { uploaded } = sceneAssets(scene, workspace);
  const path = scene.reference?.path || (uploaded?.has_image ? uploaded.path ?? null : null) || null;
  return { key: 'reference', label: 'Reference image', available: Boolean(path), signature: JSON.stringify(path) };
}

function productItem(scene) {
  if (!scene.productRequired) return null;
  const ids = Array.isArray(scene.productImageIds) ? [...scene.productImageIds].sort() : [];
  return { key: 'product', label: 'Product image', available: ids.length > 0, signature: JSON.stringify(ids) };
}

export function sceneProgressItems(scene, model) {
  const workspace = asObject(model?.inputs);
  const brief = sceneSpeechBrief(scene, model);
  const items = [
    scene.role === 'graphic' ? null : videoItem(scene, workspace, brief),
    audioItem(workspace, brief),
    referenceItem(scene, workspace),
    productItem(scene),
  ].filter(Boolean);
  const marks = asObject(asObject(asObject(workspace.ui).scene_progress)[scene.number]);
  return items.map((item) => {
    const mark = marks[item.key];
    const manual = Boolean(mark) && mark.signature === item.signature && typeof mark.done === 'boolean';
    return { ...item, manual, done: manual ? mark.done : item.available };
  });
}

export function toggleSceneProgress(scene, model, key) {
  const item = sceneProgressItems(scene, model).find((entry) => entry.key === key);
  if (!item || !model?.inputs) return false;
  const workspace = model.inputs;
  workspace.ui = asObject(workspace.ui);
  workspace.ui.scene_progress = asObject(workspace.ui.scene_progress);
  const marks = asObject(workspace.ui.scene_progress[scene.number]);
  workspace.ui.scene_progress[scene.number] = marks;
  marks[key] = { done: !item.done, signature: item.signature };
  return true;
}

function stateText(item) {
  if (item.done) return item.manual ? 'Marked done' : 'Attached';
  return item.manual ? 'To do' : 'Needed';
}

/** The chips' markup; `items` are the scene's progress items when already at hand. */
export function renderSceneProgress(scene, model, { compact = false, items = sceneProgressItems(scene, model) } = {}) {
  return items.map((item) => {
    const state = stateText(item);
    const done = item.done ? ' is-done' : '';
    if (compact) {
      const title = escapeHtml(`${item.label}: ${state.toLowerCase()}`);
      return `<span class="sp-icon${done}" role="img" data-progress-key="${item.key}" title="${title}" aria-label="${title}">${icon(item.key)}</span>`;
    }
    const help = escapeHtml(item.label === 'Voiceover' ? HELP.voiceover : HELP[item.key]);
    return `<button type="button" class="sp-button${done}" data-scene-progress="${escapeHtml(scene.number)}" data-progress-key="${item.key}" aria-pressed="${item.done}" title="${help}" aria-label="${help}">${icon(item.key)}${item.done ? '<span class="sp-check" aria-hidden="true">✓</span>' : ''}<span class="sp-label">${escapeHtml(item.label)}</span><span class="sp-state">${state}</span></button>`;
  }).join('');
}
