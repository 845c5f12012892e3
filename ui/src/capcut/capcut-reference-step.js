// The reference images a prepared CapCut project still lacks: after a completed preparation
// every scene CapCut must generate gets a reference image made from the product's photos and
// the avatar's identity, or is skipped with its reason. Paid work, so one run per guide: a
// second call while it runs answers the running one.

import { saveGuideReferenceImage } from '../api/guides.js';
import { blueprintOfGuide, saveProductionGuide } from '../guides/guide-record.js';
import { avatarCharacters, normalizeGuideReferences, sceneImagesOf } from '../guides/guide-references.js';
import { blueprintChosenPresenter } from '../blueprints/created-guide.js';
import { productImagesForBlueprint } from '../references/product-images.js';
import { loadProductRecommendations, sceneProductRecommendation } from '../products/product-suggestions.js';
import { validateSceneSources } from '../products/product-photo-rules.js';
import { runReferenceImageJob } from '../references/reference-image-jobs.js';
import { generateSceneReferences } from '../references/prepare-images-runs.js';
import { referenceImageJobs } from '../references/prepare-images-jobs.js';
import { chooseSceneProductSources } from './capcut-product-sources.js';
import { capcutFootageMode } from './capcut-view-state.js';
import { asList, asObject, scenePlan } from '../scene/shared-scene.js';
import { errorMessage } from '../common/error-text.js';
import { onSignOut } from '../common/account-session.js';

const NO_FRAME = 'A creator reference frame could not be prepared. Select a clear recording before generating scenes containing you.';
const NO_AVATAR = 'Avatar reference generation returned no image.';
const STILL_RUNNING = 'Reference images are still being prepared. Wait for this step to finish, then continue.';

// The running step per guide id; page memory only.
export const referenceImageRuns = new Map();
onSignOut(() => referenceImageRuns.clear());

const key = (number) => String(number);

export function isReferenceStepRunning(guide) {
  return referenceImageRuns.has(guide?.production_guide_id);
}

/** Blueprint scenes CapCut generates and that take a reference image. */
export function scenesNeedingReferences(guide, record) {
  const mode = capcutFootageMode(guide);
  const entries = asList(asObject(guide?.guide).scene_plan);
  return asList(record?.blueprint?.scenes).filter((scene) => {
    if (!scene || typeof scene !== 'object') return false;
    const entry = entries.find((item) => item && Number(item.scene_number) === Number(scene.scene_number)) ?? {};
    return scenePlan(scene, entry, mode).generationRequired && scene.image_strategy?.method !== 'none';
  });
}

function hasCurrentImage(references, number) {
  return !references.scene_stale[key(number)] && sceneImagesOf(references, key(number)).some((image) => image.path);
}

function capcutOf(guide) {
  if (!guide.capcut || typeof guide.capcut !== 'object') guide.capcut = { storage_mode: 'local' };
  return guide.capcut;
}

function avatarPrompt(character, record) {
  const profile = character.avatar_profile ?? character.reusable_avatar_profile
    ?? asObject(asObject(record?.blueprint).avatar_plan).reusable_avatar_profile ?? {};
  return `One standalone fictional person matching this approved appearance profile: ${JSON.stringify(profile)}`
    + '. Single portrait, neutral background, even light. No collage or text.';
}

async function generateAvatar(guide, record, character, entry) {
  const id = String(character.character_id);
  entry.mode = 'kelvaro_avatar';
  const result = await runReferenceImageJob(guide, record, 'avatar_candidates', null, avatarPrompt(character, record), [], null, 1);
  const image = asList(result?.images)[0];
  if (!image) throw new Error(NO_AVATAR);
  const path = await saveGuideReferenceImage(guide.production_guide_id, `capcut_avatar_${id}_${Date.now()}.jpg`, image.b64_json);
  const chosen = { job_uuid: result.job_uuid, index: image.index ?? 0, path };
  entry.selected = chosen;
  entry.candidates = [{ ...chosen }];
  await saveProductionGuide(guide);
}

// Each avatar character seen in the generated scenes gets the identity its scenes are made with.
async function settleAvatars(guide, record, scenes) {
  const references = guide.references;
  const shown = (character) => scenes.filter((scene) => asList(scene.visible_character_ids).map(String).includes(String(character.character_id)));
  const characters = avatarCharacters(guide, record).filter((character) => shown(character).length > 0);
  if (characters.length === 0) return;
  const entryOf = (character) => {
    const id = String(character.character_id);
    if (!references.cast_avatars[id] || typeof references.cast_avatars[id] !== 'object') references.cast_avatars[id] = { candidates: [], selected: null };
    return references.cast_avatars[id];
  };
  if (capcutFootageMode(guide) === 'record_myself') {
    if (characters.length > 1) {
      for (const character of characters) entryOf(character).mode = 'self';
      return;
    }
    const frame = asList(capcutOf(guide).assets).map((asset) => asset?.creator_reference?.path).find(Boolean);
    if (!frame) throw new Error(NO_FRAME);
    const entry = entryOf(characters[0]);
    // A new face makes every image already made of this character out of date.
    if (entry.selected?.path !== frame) {
      for (const scene of shown(characters[0])) references.scene_stale[key(scene.scene_number)] = true;
    }
    entry.mode = 'kelvaro_avatar';
    entry.selected = { path: frame };
    entry.candidates = [{ path: frame }];
    return;
  }
  for (const character of characters) {
    const entry = entryOf(character);
    if (entry.selected?.path) continue;
    const fromBlueprint = asObject(asObject(asObject(record.references).cast_avatars)[String(character.character_id)]).selected
      ?? blueprintChosenPresenter(record);
    if (fromBlueprint?.path) {
      entry.mode = 'kelvaro_avatar';
      entry.selected = { ...fromBlueprint };
      continue;
    }
    await generateAvatar(guide, record, character, entry);
  }
}

async function runStep(guide, show) {
  const record = blueprintOfGuide(guide);
  if (!record) throw new Error('Blueprint context is missing.');
  normalizeGuideReferences(guide, record);
  const capcut = capcutOf(guide);
  const scenes = scenesNeedingReferences(guide, record);
  if (scenes.length > 0) {
    const images = await productImagesForBlueprint(record);
    await loadProductRecommendations(guide, record, images);
    await settleAvatars(guide, record, scenes);

    const references = guide.references;
    capcut.image_skips = [];
    const ready = [];
    for (const scene of scenes) {
      const n = key(scene.scene_number);
      if (hasCurrentImage(references, n)) {
        references.scene_choices[n] = 'upload';
        continue;
      }
      const recommendation = sceneProductRecommendation(guide, scene);
      references.scene_asset_uuids[n] = chooseSceneProductSources(scene, images, references.scene_asset_uuids[n], recommendation?.matches);
      references.scene_choices[n] = 'generate';
      try {
        validateSceneSources(guide, record, n, images);
        ready.push(n);
      } catch (error) {
        references.scene_choices[n] = 'skip';
        capcut.image_skips.push({ scene_number: scene.scene_number, reason: errorMessage(error) });
      }
    }
    await saveProductionGuide(guide);

    if (ready.length > 0) {
      const progress = (number, state) => {
        capcut.progress = `Reference image for scene ${number}: ${String(state).toLowerCase()}. Your prepared footage is saved.`;
        show(capcut.progress);
      };
      try {
        await generateSceneReferences(guide, record, ready, images, progress, referenceImageJobs);
      } catch (error) {
        const text = errorMessage(error);
        for (const n of ready) {
          if (hasCurrentImage(guide.references, n)) continue;
          guide.references.scene_choices[n] = 'skip';
          const number = scenes.find((scene) => key(scene.scene_number) === n).scene_number;
          capcut.image_skips.push({ scene_number: number, reason: guide.references.scene_errors?.[n] || text });
        }
      }
    }
  } else {
    capcut.image_skips = [];
  }
  capcut.images_ready = true;
  capcut.image_error = null;
  await saveProductionGuide(guide);
}

/**
 * Prepares the missing reference images of a guide whose CapCut job is completed. `show`
 * receives the progress texts for the status line. Fails with the step's error text; the
 * caller keeps it as `capcut.image_error`.
 */
export function prepareCapcutReferenceImages(guide, show = () => {}) {
  const id = guide?.production_guide_id;
  if (referenceImageRuns.has(id)) return referenceImageRuns.get(id);
  const run = runStep(guide, show).finally(() => referenceImageRuns.delete(id));
  referenceImageRuns.set(id, run);
  return run;
}

/** Marks every generated scene without a current image as skipped, so the project can be sent. */
export async function continueWithoutImages(guide) {
  if (isReferenceStepRunning(guide)) throw new Error(STILL_RUNNING);
  const record = blueprintOfGuide(guide);
  if (record) {
    normalizeGuideReferences(guide, record);
    for (const scene of scenesNeedingReferences(guide, record)) {
      if (!hasCurrentImage(guide.references, scene.scene_number)) guide.references.scene_choices[key(scene.scene_number)] = 'skip';
    }
  }
  const capcut = capcutOf(guide);
  capcut.images_ready = true;
  capcut.image_error = null;
  await saveProductionGuide(guide);
}
