// The rules that keep a guide's reference-image choices: the avatar characters it offers,
// the defaults filled into its references object, what a changed identity makes stale and
// what still stands between the guide and its finished state.

import { guidePresenterMode, selectedPresenterReference } from './guide-lookups.js';

const isObject = (value) => Boolean(value) && typeof value === 'object' && !Array.isArray(value);
const list = (value) => (Array.isArray(value) ? value : []);
const empty = (value) => value === undefined || value === null || value === '';

export const IDENTITY_LIMIT = 3;

export function blueprintScenes(record) {
  return list(record?.blueprint?.scenes).filter((scene) => scene && typeof scene === 'object');
}

export function sceneKey(scene, index) {
  return String(empty(scene?.scene_number) ? index + 1 : scene.scene_number);
}

export function avatarCharacters(guide, record) {
  const blueprint = isObject(record?.blueprint) ? record.blueprint : {};
  const cast = list(blueprint.cast).filter((member) => member && member.presence_type === 'visible_person' && member.avatar_required === true);
  if (cast.length > 0) return cast;
  const plan = isObject(blueprint.avatar_plan) ? blueprint.avatar_plan : {};
  if (!plan.used) return [];
  return [{
    character_id: 'presenter',
    role: 'Presenter',
    avatar_required: true,
    presence_type: 'visible_person',
    reusable_avatar_profile: plan.reusable_avatar_profile,
    reusable_voice_profile: plan.reusable_voice_profile,
  }];
}

export function sceneImagesOf(references, key) {
  return list(references?.scene_images).filter((image) => image && String(image.scene_number) === String(key));
}

const hasSceneImage = (references, key) => sceneImagesOf(references, key).some((image) => image.path);

function normalizeCharacter(references, guide, character, onlyCharacter) {
  const id = String(character.character_id);
  const preference = guidePresenterMode(guide);
  if (!isObject(references.cast_avatars[id])) references.cast_avatars[id] = { mode: preference, candidates: [], selected: null };
  const entry = references.cast_avatars[id];
  if (empty(entry.mode)) entry.mode = preference;
  if (entry.mode === 'no_avatar' || entry.mode === 'creator') entry.mode = 'self';
  if (guide.platform_key === 'heygen' && entry.mode === 'self') entry.mode = 'platform_avatar';
  entry.candidates = list(entry.candidates);
  const legacyJob = entry.selected_job_uuid ?? entry.selected_job;
  if (!entry.selected && !empty(legacyJob)) {
    const index = entry.selected_index ?? 0;
    entry.selected = entry.candidates.find((candidate) => candidate && candidate.job_uuid === legacyJob && (candidate.index ?? 0) === index) ?? null;
  }
  if (!entry.selected && onlyCharacter) {
    const legacy = selectedPresenterReference(guide);
    if (legacy) {
      entry.selected = { ...legacy };
      entry.mode = 'kelvaro_avatar';
    }
  }
}

export function normalizeGuideReferences(guide, record) {
  if (!isObject(guide.references)) guide.references = {};
  const references = guide.references;
  for (const key of ['cast_avatars', 'scene_choices', 'scene_asset_uuids', 'scene_errors', 'scene_stale']) {
    if (!isObject(references[key])) references[key] = {};
  }
  references.scene_images = list(references.scene_images);
  const characters = avatarCharacters(guide, record);
  for (const character of characters) normalizeCharacter(references, guide, character, characters.length === 1);
  const preferences = isObject(guide.visual_preferences) ? guide.visual_preferences : {};
  if (empty(references.master_choice)) {
    if (references.master_visual && references.master_visual.path) references.master_choice = 'reuse';
    else references.master_choice = preferences.master_visual ? 'generate' : 'skip';
  }
  blueprintScenes(record).forEach((scene, index) => {
    const key = sceneKey(scene, index);
    if (empty(references.scene_choices[key])) {
      let choice;
      if (hasSceneImage(references, key)) choice = 'upload';
      else if (scene.image_strategy?.method === 'none') choice = 'skip';
      else if (preferences.scene_references) choice = 'generate';
      else choice = guide.platform_key === 'heygen' ? 'pending' : 'skip';
      references.scene_choices[key] = choice;
    }
    references.scene_asset_uuids[key] = list(references.scene_asset_uuids[key]);
  });
  return guide;
}

// Scene images that show the character were made with its earlier identity. The caller sets
// the new selection.
export function markIdentityChange(guide, record, characterId, identity) {
  const references = isObject(guide?.references) ? guide.references : null;
  const current = references && isObject(references.cast_avatars) ? references.cast_avatars[characterId]?.selected : null;
  if (!current || !current.path || current.path === identity?.path) return;
  if (!isObject(references.scene_stale)) references.scene_stale = {};
  if (!isObject(references.scene_errors)) references.scene_errors = {};
  blueprintScenes(record).forEach((scene, index) => {
    const key = sceneKey(scene, index);
    if (!list(scene.visible_character_ids).map(String).includes(String(characterId))) return;
    if (sceneImagesOf(references, key).length === 0) return;
    references.scene_stale[key] = true;
    references.scene_errors[key] = `Character ${characterId}'s identity changed. Replace this reference to match the selected identity, or Skip Image.`;
  });
}

export function guideImageBlockers(guide, record) {
  const references = isObject(guide?.references) ? guide.references : {};
  const avatars = isObject(references.cast_avatars) ? references.cast_avatars : {};
  const blockers = [];
  for (const character of avatarCharacters(guide, record)) {
    const id = String(character.character_id);
    const entry = avatars[id];
    if (entry && entry.mode === 'kelvaro_avatar' && !entry.selected?.path) {
      blockers.push(`Choose an identity for ${id}, reuse/upload one, or select platform handling.`);
    }
  }
  if (references.master_choice !== 'skip' && !references.master_visual?.path) {
    blockers.push('Generate, upload or reuse the Master Visual, or skip it.');
  }
  const choices = isObject(references.scene_choices) ? references.scene_choices : {};
  const stale = isObject(references.scene_stale) ? references.scene_stale : {};
  blueprintScenes(record).forEach((scene, index) => {
    const key = sceneKey(scene, index);
    const choice = choices[key];
    if (choice === 'skip') return;
    if (hasSceneImage(references, key) && !stale[key]) return;
    blockers.push(`Scene ${key}: ${choice === 'upload' ? 'upload' : 'generate'} its reference or Skip Image.`);
  });
  return blockers;
}
