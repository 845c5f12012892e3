// What an automatic preparation pass of a HeyGen guide may make: the avatar options still
// missing, and which scenes are ready to generate or blocked, with the reason the user sees.
// Pure: the product images are passed in, nothing is stored here.

import { validateSceneSources } from '../products/product-photo-rules.js';
import { avatarCharacters, blueprintScenes, sceneImagesOf, sceneKey } from '../guides/guide-references.js';
import { isGeneratedScene } from '../references/reference-prompts.js';
import { pickAutomaticProduct } from '../references/automatic-product.js';
import { listOf as list, isObject, objectAt } from '../guides/guide-values.js';
import { errorMessage } from '../common/error-text.js';

const hasImage = (entry) => isObject(entry) && Boolean(entry.path || entry.asset_uuid);

export const visualsRequested = (guide) => Boolean(guide?.workflow_ui?.visuals_requested);

export function visibleCharacterIds(scene) {
  return list(scene?.visible_character_ids).map(String);
}

export const sceneUsesMasterVisual = (scene) => isGeneratedScene(scene);

// Characters in "kelvaro_avatar" mode without a chosen image, with the options they lack.
export function missingAvatarOptions(guide, record) {
  const cast = objectAt(guide?.references, 'cast_avatars');
  return avatarCharacters(guide, record)
    .map((character) => ({ id: String(character.character_id), entry: cast[String(character.character_id)] || {} }))
    .filter(({ entry }) => entry.mode === 'kelvaro_avatar' && !hasImage(entry.selected))
    .map(({ id, entry }) => ({ id, missing: Math.max(0, 2 - list(entry.candidates).length), options: list(entry.candidates) }));
}

export const missingAvatarOptionCount = (guide, record) => missingAvatarOptions(guide, record).reduce((sum, item) => sum + item.missing, 0);

function waitingCharacter(guide, scene) {
  const cast = objectAt(guide?.references, 'cast_avatars');
  return visibleCharacterIds(scene).find((id) => isObject(cast[id]) && cast[id].mode === 'kelvaro_avatar' && !hasImage(cast[id].selected));
}

const savedImage = (references, key) => sceneImagesOf(references, key).some((image) => image.path);

// The create flow's reason a scene cannot be generated yet, or null.
export function sceneBlocker(guide, record, scene, images) {
  const references = isObject(guide?.references) ? guide.references : {};
  const key = String(scene.scene_number);
  if (objectAt(references, 'scene_stale')[key]) return 'Reference changed. Review and regenerate this scene when ready.';
  const waiting = waitingCharacter(guide, scene);
  if (waiting) return `Choose ${waiting}'s avatar.`;
  if (sceneUsesMasterVisual(scene) && references.master_choice !== 'skip' && !hasImage(references.master_visual)) {
    return references.master_error ? 'Background needs attention.' : 'Waiting for background.';
  }
  try {
    validateSceneSources(guide, record, scene.scene_number, images);
  } catch (error) {
    return errorMessage(error);
  }
  return null;
}

// The create flow's candidates: chosen to generate, checked, not being generated, without
// a saved image or stale. Answers {ready: [numbers], blocked: {number: reason}}.
export function classifySceneCandidates(guide, record, images, generating = []) {
  const references = isObject(guide?.references) ? guide.references : {};
  const checked = list(references.checked_scenes).map(String);
  const busy = list(generating).map(String);
  const failed = objectAt(objectAt(references, 'create_guide_flow'), 'failed_scenes');
  const ready = [];
  const blocked = {};
  blueprintScenes(record).forEach((scene, index) => {
    const key = sceneKey(scene, index);
    if (objectAt(references, 'scene_choices')[key] !== 'generate' || !checked.includes(key) || busy.includes(key)) return;
    if (savedImage(references, key) && !objectAt(references, 'scene_stale')[key]) return;
    const reason = failed[key] || sceneBlocker(guide, record, scene, images);
    if (reason) blocked[key] = reason;
    else ready.push(Number(key));
  });
  return { ready, blocked };
}

// The create flow's automatic product sources: each scene to generate that the user chose no
// sources for, with no chosen product image and no saved image, takes the clear match, if
// there is one. Answers [[scene key, asset id]].
export function automaticProductChoices(guide, record, images) {
  const references = isObject(guide?.references) ? guide.references : {};
  const manual = objectAt(objectAt(references, 'create_guide_flow'), 'manual_source_scenes');
  const chosen = objectAt(references, 'scene_asset_uuids');
  const picks = [];
  blueprintScenes(record).forEach((scene, index) => {
    const key = sceneKey(scene, index);
    if (objectAt(references, 'scene_choices')[key] !== 'generate' || manual[key] || list(chosen[key]).length > 0 || savedImage(references, key)) return;
    const picked = pickAutomaticProduct(guide, scene, images);
    if (picked) picks.push([key, String(picked)]);
  });
  return picks;
}

// The sequential pass's scenes: chosen to generate without a current image.
export function sequentialSceneCandidates(guide, record, images) {
  const references = isObject(guide?.references) ? guide.references : {};
  const ready = [];
  const blocked = {};
  blueprintScenes(record).forEach((scene, index) => {
    const key = sceneKey(scene, index);
    if (objectAt(references, 'scene_choices')[key] !== 'generate') return;
    if (savedImage(references, key) && !objectAt(references, 'scene_stale')[key]) return;
    const waiting = waitingCharacter(guide, scene);
    if (waiting) {
      blocked[key] = `Scene ${key}: choose the avatar for ${waiting} before generating this image.`;
      return;
    }
    try {
      validateSceneSources(guide, record, scene.scene_number, images);
      ready.push(Number(key));
    } catch (error) {
      blocked[key] = errorMessage(error);
    }
  });
  return { ready, blocked };
}

// Scenes whose saved image was made from references that are no longer current.
export function outdatedSceneImages(guide, record, keyOf, generating = []) {
  const references = isObject(guide?.references) ? guide.references : {};
  const busy = list(generating).map(String);
  const scenes = blueprintScenes(record);
  return list(references.scene_images)
    .filter((image) => isObject(image) && image.reference_key && !busy.includes(String(image.scene_number)))
    .filter((image) => {
      const scene = scenes.find((item) => String(item.scene_number) === String(image.scene_number));
      return scene && keyOf(scene) !== image.reference_key;
    })
    .map((image) => Number(image.scene_number));
}
