// When two scenes can show one reference image: the key of everything a scene's image is
// made from (base scene, brief, preferences, identities, master, factual sources).

import { isCreateGuideFlow } from '../guides/guide-record.js';
import { sceneNeedsProductPhoto } from '../products/product-photo-rules.js';
import { blueprintScenes, isGeneratedScene, sceneBaseNumber, sceneMethod } from './reference-prompts.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// The ids a scene shows: its own list, else the one character with a chosen identity.
export function sceneVisibleCharacters(scene, chosenIds) {
  const ids = Array.isArray(scene && scene.visible_character_ids) ? scene.visible_character_ids : [];
  if (ids.length > 0) return ids;
  const chosen = Array.isArray(chosenIds) ? chosenIds : [];
  return chosen.length === 1 ? [chosen[0]] : [];
}

// What identifies a stored image: its asset, else its job output, else its file.
export function referenceIdentity(image) {
  if (!isObject(image)) return null;
  if (image.asset_uuid) return { asset_uuid: image.asset_uuid };
  if (image.job_uuid) return { job_uuid: image.job_uuid, index: image.index ?? 0 };
  if (image.path) return { path: image.path };
  return null;
}

function sceneEntry(map, number) {
  if (!isObject(map)) return undefined;
  return map[String(number)];
}

export function sceneReferenceKey(guide, record, scene) {
  const refs = guide && isObject(guide.references) ? guide.references : {};
  const castAvatars = isObject(refs.cast_avatars) ? refs.cast_avatars : {};
  const createFlow = isCreateGuideFlow(guide);
  const base = sceneBaseNumber(scene);
  const baseScene = blueprintScenes(record).find((item) => String(item.scene_number) === String(base)) || scene;
  let cast;
  if (createFlow) {
    cast = (Array.isArray(scene.visible_character_ids) ? scene.visible_character_ids : [])
      .map((id) => [id, { mode: castAvatars[id] && castAvatars[id].mode, selected: referenceIdentity(castAvatars[id] && castAvatars[id].selected) }]);
  } else {
    const chosen = Object.keys(castAvatars).filter((id) => isObject(castAvatars[id]) && castAvatars[id].selected && castAvatars[id].selected.path);
    cast = sceneVisibleCharacters(scene, chosen).map((id) => [id, castAvatars[id] ?? null]);
  }
  cast.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  let master = null;
  if (refs.master_choice !== 'skip') {
    if (createFlow) master = isGeneratedScene(scene) ? referenceIdentity(refs.master_visual) : null;
    else master = refs.master_visual ?? null;
  }
  const photo = sceneNeedsProductPhoto(scene);
  let media = [];
  if (photo || sceneMethod(baseScene) === 'use_uploaded_asset') {
    const own = sceneEntry(refs.scene_asset_uuids, scene.scene_number);
    const entry = own !== undefined ? own : sceneEntry(refs.scene_asset_uuids, base);
    media = (Array.isArray(entry) ? entry : []).slice().sort();
  }
  const role = scene.image_strategy && scene.image_strategy.base_asset_role;
  return JSON.stringify({
    scene_contract: 'scene_field_ownership_v2',
    blueprint: (record && (record.blueprint_id ?? record.id)) ?? null,
    base,
    brief: baseScene.image_prompt || baseScene.image_brief || null,
    prefs: (guide && guide.visual_preferences) ?? null,
    cast,
    master,
    media,
    baseRole: photo && role ? role : 'none',
    photo,
  });
}
