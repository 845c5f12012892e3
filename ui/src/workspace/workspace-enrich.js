// The facts the workspace model lacks until the guide, its Blueprint and the library are read
// together: whether a scene needs a product image and which, its reference file names, its
// original clip and source shot, its image and motion prompts. Also clears the flags of work
// that a closed application left behind. Pure apart from the guide's workspace record.

import { blueprintHasNoProduct } from '../blueprints/blueprint-records.js';
import { productImageRequirement } from '../products/product-photo-rules.js';
import { sceneProductRecommendation } from '../products/product-suggestions.js';
import { pickSourceFrame } from '../tessary/source-frame-pick.js';
import { productionSceneList } from '../tessary/scene-list.js';
import { withReferenceFilesBlock } from '../scene/motion-prompt.js';
import { originalClipFilename } from '../scene/original-clips.js';
import { sceneImagePrompt, sharedBaseReferenceNote } from '../references/reference-prompts.js';
import { sceneReferenceKey } from '../references/scene-reference-key.js';
import { sceneReferenceName } from '../scene/scene-reference.js';
import { isObject } from '../guides/guide-values.js';

export const INTERRUPTED_REFERENCES = 'Reference preparation was interrupted. Use Prepare missing b-roll references to resume saved jobs.';
const DEFAULT_NEED = 'A clear real product photo or screenshot showing the detail used in this scene.';

const objectOr = (value) => (isObject(value) ? value : {});
const listOf = (value) => (Array.isArray(value) ? value : []);
const filled = (value) => typeof value === 'string' ? value.trim() !== '' : value !== undefined && value !== null;
const finite = (value) => value !== null && value !== '' && value !== undefined && Number.isFinite(Number(value));

function blueprintScenes(record) {
  return listOf(objectOr(record?.blueprint).scenes).filter(isObject);
}

/** The source shot of a scene in a library video of the Blueprint: {path, start, end} or null. */
export function originalSourceOf(record, scene, videos) {
  const ids = listOf(record?.source_video_ids).map(String);
  const shotNumber = Number(scene?.source_shot_number ?? scene?.scene_number);
  for (const video of listOf(videos)) {
    if (!isObject(video) || !ids.includes(String(video.video_id)) || !video.stored_path) continue;
    const shot = productionSceneList(video).find((item) => isObject(item) && Number(item.shot_number) === shotNumber);
    if (!shot || !finite(shot.start_seconds) || !finite(shot.end_seconds)) continue;
    const start = Number(shot.start_seconds);
    const end = Number(shot.end_seconds);
    if (end > start) return { path: video.stored_path, start, end };
  }
  return null;
}

function productImageNeed(guide, scene) {
  const recommendation = sceneProductRecommendation(guide, scene);
  if (recommendation && filled(recommendation.image_needed)) return String(recommendation.image_needed);
  const request = listOf(scene.media_requests).find((item) => isObject(item)
    && (filled(item.description) || filled(item.upload_instructions)));
  if (request) return String(filled(request.description) ? request.description : request.upload_instructions);
  const strategy = objectOr(scene.image_strategy);
  if (filled(strategy.reason)) return String(strategy.reason);
  if (filled(scene.image_brief)) return String(scene.image_brief);
  return DEFAULT_NEED;
}

function imagePromptOf(guide, record, scene) {
  let source = scene;
  const reused = scene.reference_scene_number;
  if (filled(reused)) {
    const other = blueprintScenes(record).find((item) => Number(item.scene_number) === Number(reused));
    if (other && sceneReferenceKey(guide, record, other) === sceneReferenceKey(guide, record, scene)) source = other;
  }
  return sceneImagePrompt(guide, record, source) + sharedBaseReferenceNote(record, scene);
}

function safeSourceFrame(record, number, videos) {
  try {
    return pickSourceFrame(record, number, videos);
  } catch {
    return null;
  }
}

/**
 * Adds the controller's fields to every scene of the model and stores each scene's motion
 * prompt in the workspace record (saved with the next save). `kind` is "capcut", "heygen"
 * or "self_shoot"; `videos` is the library.
 */
export function enrichWorkspaceModel(model, guide, record, kind, videos) {
  const workspace = guide.scene_workspace;
  const references = objectOr(guide.references);
  const withProduct = !blueprintHasNoProduct(record);
  const prompts = isObject(workspace.motion_prompts) ? workspace.motion_prompts : (workspace.motion_prompts = {});
  const examples = objectOr(workspace.original_examples);
  const originals = objectOr(workspace.original_references);
  const exclusions = objectOr(workspace.original_reference_exclusions);
  const sources = blueprintScenes(record);
  for (const scene of model.scenes) {
    const n = scene.number;
    const source = sources.find((item) => Number(item.scene_number) === Number(n)) ?? null;
    const generated = scene.role === 'graphic' || scene.footage === 'generate';
    const strategy = objectOr(source?.image_strategy);
    scene.productRequired = Boolean(source) && withProduct && generated
      && (productImageRequirement(guide, source).any || strategy.method === 'use_uploaded_asset');
    scene.productImageNeed = source ? productImageNeed(guide, source) : DEFAULT_NEED;
    scene.productImageIds = listOf(objectOr(references.scene_asset_uuids)[n]);
    scene.projectReferenceFilename = kind === 'capcut' ? sceneReferenceName(n) : scene.referenceName;
    scene.originalClip = examples[n] ?? originals[n] ?? null;
    scene.originalExcluded = Boolean(exclusions[n]);
    scene.originalSource = source ? originalSourceOf(record, source, videos) : null;
    scene.imagePrompt = source ? imagePromptOf(guide, record, source) : '';
    scene.original = safeSourceFrame(record, n, videos);
    let original = null;
    if (!scene.originalExcluded) {
      if (scene.originalClip?.filename) original = scene.originalClip.filename;
      else if ((scene.role === 'broll' || scene.footage === 'generate') && scene.originalSource) original = originalClipFilename(n);
    }
    scene.prompt = withReferenceFilesBlock(scene.prompt, { image: scene.reference ? scene.projectReferenceFilename : null, original });
    prompts[n] = scene.prompt;
  }
  return model;
}

/** Clears flags of generations that no longer run in this page (the application stopped
 * while they ran). `running` tells whether a workspace generation runs for the guide. */
export function resetInterruptedWork(workspace, running) {
  if (running) return;
  const avatar = workspace.avatar_generation;
  if (isObject(avatar) && avatar.running) avatar.running = false;
  const generation = workspace.reference_generation;
  if (isObject(generation) && (generation.running || generation.checking)) {
    generation.running = false;
    generation.checking = false;
    generation.error = INTERRUPTED_REFERENCES;
  }
}
