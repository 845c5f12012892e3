// Making a scene's reference image: a paid generation from the scene prompt with the chosen
// identities and master visual, or, for a scene that uses an authentic image directly, the
// product photo itself. Scenes with one reference key share one image and one job.

import { saveGuideReferenceImage, uploadProductionMedia } from '../api/guides.js';
import { productImageDataUrl } from '../api/products.js';
import { isLogoImage, validateSceneSources } from '../products/product-photo-rules.js';
import { isCreateGuideFlow, saveProductionGuide } from '../guides/guide-record.js';
import { productImagesForBlueprint } from './product-images.js';
import { productPhotoToReferenceJpeg } from './product-photo.js';
import { runReferenceImageJob } from './reference-image-jobs.js';
import { blueprintScenes, sceneImagePrompt, sceneMethod, sharedBaseReferenceNote } from './reference-prompts.js';
import { sceneReferenceKey, sceneVisibleCharacters } from './scene-reference-key.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const twoDigits = (number) => String(number).padStart(2, '0');

// A chosen image is one the generator can be given: an asset, a job output or a file.
function chosenImage(entry) {
  return isObject(entry) && (entry.path || entry.asset_uuid || entry.job_uuid) ? entry : null;
}

const sceneNumberOf = (scene, index) => scene.scene_number ?? index + 1;

function identityReferences(guide, scene, number) {
  const refs = isObject(guide.references) ? guide.references : {};
  const castAvatars = isObject(refs.cast_avatars) ? refs.cast_avatars : {};
  const avatarIds = Object.keys(castAvatars).filter((id) => isObject(castAvatars[id]) && castAvatars[id].mode === 'kelvaro_avatar');
  const ids = isCreateGuideFlow(guide)
    ? (Array.isArray(scene.visible_character_ids) ? scene.visible_character_ids : [])
    : sceneVisibleCharacters(scene, avatarIds.filter((id) => chosenImage(castAvatars[id].selected)));
  const references = [];
  for (const id of ids) {
    if (!isObject(castAvatars[id]) || castAvatars[id].mode !== 'kelvaro_avatar') continue;
    const image = chosenImage(castAvatars[id].selected);
    if (!image) throw new Error(`Scene ${number}: choose the identity for ${id} first.`);
    references.push({ ...image, reference_role: `character_${id}` });
  }
  const master = chosenImage(refs.master_visual);
  if (master && refs.master_choice !== 'skip') references.push({ ...master, reference_role: 'shared_master_visual' });
  return references;
}

export async function sceneReferenceFromProductImage(guide, record, index, productImages = null) {
  const scene = blueprintScenes(record)[index];
  if (!scene) return null;
  const number = sceneNumberOf(scene, index);
  const images = productImages || await productImagesForBlueprint(record);
  const ids = validateSceneSources(guide, record, number, images);
  const photo = images.find((image) => image && ids.includes(image.asset_uuid) && !isLogoImage(image));
  if (!photo) throw new Error(`Scene ${number}: select its authentic base image or upload a finished reference. This scene does not need AI generation.`);
  const jpeg = await productPhotoToReferenceJpeg(await productImageDataUrl(photo.asset_uuid));
  const b64 = String(jpeg).split(',')[1] || '';
  if (!b64) throw new Error('The selected base image could not be read.');
  const path = await saveGuideReferenceImage(guide.production_guide_id, `scene_${twoDigits(number)}_${Date.now()}.jpg`, b64);
  const uploaded = await uploadProductionMedia('scene', path);
  return {
    scene_number: number,
    path,
    source: 'uploaded',
    asset_uuid: uploaded && uploaded.asset_uuid,
    source_product_asset_uuid: photo.asset_uuid,
    reference_key: sceneReferenceKey(guide, record, scene),
  };
}

export async function generateSceneReference(guide, record, index, productImages = null) {
  const scene = blueprintScenes(record)[index];
  if (!scene) return null;
  if (sceneMethod(scene) === 'use_uploaded_asset') return sceneReferenceFromProductImage(guide, record, index, productImages);
  const number = sceneNumberOf(scene, index);
  if (productImages) validateSceneSources(guide, record, number, productImages);
  const references = identityReferences(guide, scene, number);
  const prompt = sceneImagePrompt(guide, record, scene) + sharedBaseReferenceNote(record, scene);
  const result = await runReferenceImageJob(guide, record, 'scene', number, prompt, references, productImages, null);
  const image = result && Array.isArray(result.images) ? result.images[0] : null;
  if (!image) throw new Error(`Scene ${number} returned no image.`);
  const path = await saveGuideReferenceImage(guide.production_guide_id, `scene_${twoDigits(number)}_${Date.now()}_${index}.jpg`, image.b64_json);
  return { scene_number: number, job_uuid: result.job_uuid, path };
}

// The generations in flight per guide object, by reference key.
const inFlight = new WeakMap();

function reusableEntry(guide, record, key, number) {
  const refs = isObject(guide.references) ? guide.references : {};
  const stale = isObject(refs.scene_stale) ? refs.scene_stale : {};
  const choices = isObject(refs.scene_choices) ? refs.scene_choices : {};
  const scenes = blueprintScenes(record);
  return (Array.isArray(refs.scene_images) ? refs.scene_images : []).find((entry) => {
    if (!isObject(entry) || !entry.path || entry.reference_key !== key || Number(entry.scene_number) === Number(number)) return false;
    if (stale[String(entry.scene_number)] || stale[String(number)] || choices[String(entry.scene_number)] === 'skip') return false;
    const source = scenes.find((item) => Number(item.scene_number) === Number(entry.scene_number));
    return Boolean(source) && sceneReferenceKey(guide, record, source) === key;
  });
}

export async function getOrCreateSceneReference(guide, record, index, productImages = null) {
  const scenes = blueprintScenes(record);
  const scene = scenes[index];
  if (!scene) return null;
  const number = sceneNumberOf(scene, index);
  const key = sceneReferenceKey(guide, record, scene);
  const reused = reusableEntry(guide, record, key, number);
  if (reused) return { ...structuredClone(reused), scene_number: number, reused_from_scene_number: reused.scene_number };

  if (!inFlight.has(guide)) inFlight.set(guide, new Map());
  const running = inFlight.get(guide);
  let generation = running.get(key);
  if (!generation) {
    const wanted = scene.reference_scene_number ?? number;
    const baseIndex = scenes.findIndex((item) => Number(item.scene_number) === Number(wanted) && sceneReferenceKey(guide, record, item) === key);
    generation = generateSceneReference(guide, record, baseIndex >= 0 ? baseIndex : index, productImages)
      .finally(() => { if (running.get(key) === generation) running.delete(key); });
    running.set(key, generation);
  }
  const result = await generation;
  if (!result) return null;
  const answer = { ...result, reference_key: key, scene_number: number };
  if (Number(result.scene_number) !== Number(number)) answer.reused_from_scene_number = result.scene_number;
  return answer;
}

export async function regenerateSceneReference(guide, record, index) {
  const entry = await getOrCreateSceneReference(guide, record, index);
  if (!entry) return null;
  if (!isObject(guide.references)) guide.references = {};
  const refs = guide.references;
  const others = (Array.isArray(refs.scene_images) ? refs.scene_images : []).filter((item) => !isObject(item) || Number(item.scene_number) !== Number(entry.scene_number));
  refs.scene_images = [...others, entry];
  if (isObject(refs.pending_jobs)) delete refs.pending_jobs[`scene:${entry.scene_number}`];
  await saveProductionGuide(guide);
  return entry;
}
