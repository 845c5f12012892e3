// The generation runs of image preparation: two identity options per avatar character, the
// scene references of chosen scenes, and the "Generate Missing Selected Assets" run that
// makes only what is chosen and still missing. Results enter the guide through its
// serialised change queue, in completion order; failures are collected per item and
// reported together after the others have finished, and nothing saved is undone.
//
// The reference-image primitives arrive as `jobs` ({runReferenceImageJob,
// generateMasterVisual, getOrCreateSceneReference, rememberPreviousReference}).

import { openFileDialog } from '../api/native.js';
import { importGuideReference, saveGuideReferenceImage } from '../api/guides.js';
import { requestPlanQuote } from '../library/plan-quote.js';
import { validateSceneSources } from '../products/product-photo-rules.js';
import { productImagesForBlueprint } from './product-images.js';
import { applyGuideChangeInOrder, saveProductionGuide } from '../guides/guide-record.js';
import { avatarCharacters, blueprintScenes, normalizeGuideReferences, sceneImagesOf, sceneKey } from '../guides/guide-references.js';
import { isGuideAudioReady } from '../guides/guide-audio.js';
import { showGuidePreparationStatus } from '../guides/guide-prep-status.js';
import { linkedAudio } from '../scene/shared-scene.js';
import { errorMessage } from '../common/error-text.js';

const isObject = (value) => Boolean(value) && typeof value === 'object' && !Array.isArray(value);
const list = (value) => (Array.isArray(value) ? value : []);
const oneDecimal = (value) => (Number(value) || 0).toFixed(1);

function mapIn(object, key) {
  if (!isObject(object[key])) object[key] = {};
  return object[key];
}

function referencesOf(guide) {
  if (!isObject(guide.references)) guide.references = {};
  return guide.references;
}

export function sceneSpeechLines(record, scene) {
  return linkedAudio(scene, record?.blueprint ?? {})
    .map((segment) => `${segment.speaker_id} (${segment.delivery_mode}, ${oneDecimal(segment.start_seconds)}–${oneDecimal(segment.end_seconds)}s): ${segment.text}`)
    .join('\n');
}

export async function uploadGuideReference(guide, kind, sceneNumber = null) {
  const chosen = await openFileDialog({ multiple: false, filters: [{ name: 'Reference image', extensions: ['jpg', 'jpeg', 'png', 'webp'] }] });
  const sourcePath = Array.isArray(chosen) ? chosen[0] : chosen;
  if (!sourcePath) return null;
  const path = await importGuideReference({
    productionGuideId: guide.production_guide_id,
    kind,
    sceneNumber: sceneNumber ?? null,
    sourcePath,
  });
  return { path, uploaded: true };
}

const cleanId = (id) => String(id).replace(/[^A-Za-z0-9_-]/g, '_');

function takenPositions(entry) {
  return list(entry?.candidates).map((candidate, position) => (
    candidate && candidate.option_number !== undefined && candidate.option_number !== null ? Number(candidate.option_number) - 1 : position));
}

function avatarPrompt(character, record, position) {
  const plan = isObject(record?.blueprint?.avatar_plan) ? record.blueprint.avatar_plan : {};
  const profile = character.reusable_avatar_profile ?? character.avatar_profile ?? plan.reusable_avatar_profile ?? {};
  return `Create one standalone fictional casting option for character ${character.character_id}, role ${character.role}. Appearance profile: ${JSON.stringify(profile)}. Waist-up or three-quarter portrait, neutral background, even natural light, visible face and wardrobe. This is option ${position + 1} of two independent identities for this character. Return one person in one image.`;
}

export async function generateCastAvatarOptions(guide, record, only, positions, jobs) {
  const avatars = mapIn(referencesOf(guide), 'cast_avatars');
  const items = [];
  for (const character of avatarCharacters(guide, record)) {
    const id = String(character.character_id);
    const entry = avatars[id];
    if (only !== null && only !== undefined) {
      if (id !== String(only)) continue;
    } else if (!entry || entry.mode !== 'kelvaro_avatar' || entry.selected?.path) {
      continue;
    }
    const taken = takenPositions(entry);
    let wanted;
    if (Array.isArray(positions)) wanted = positions;
    else if (only !== null && only !== undefined) wanted = [0, 1];
    else wanted = [0, 1].filter((position) => !taken.includes(position));
    for (const position of wanted) items.push({ character, id, position });
  }
  let saved = 0;
  const failures = [];
  await Promise.all(items.map(async ({ character, id, position }) => {
    try {
      const result = await jobs.runReferenceImageJob(guide, record, 'avatar_candidates', null,
        avatarPrompt(character, record, position), [], null, position + 1);
      const image = list(result?.images)[0];
      if (!image) throw new Error(`Character ${id}: no avatar returned.`);
      const path = await saveGuideReferenceImage(
        guide.production_guide_id,
        `avatar_${cleanId(id)}_${Date.now()}_${position}.jpg`,
        image.b64_json,
      );
      await applyGuideChangeInOrder(guide, (item) => {
        const references = referencesOf(item);
        const entry = mapIn(references, 'cast_avatars')[id] ?? (references.cast_avatars[id] = { mode: 'kelvaro_avatar', candidates: [], selected: null });
        entry.candidates = list(entry.candidates);
        entry.candidates.push({ job_uuid: result.job_uuid, index: image.index ?? 0, option_number: position + 1, path });
        if (isObject(entry.errors)) delete entry.errors[position];
        if (isObject(references.pending_jobs)) delete references.pending_jobs[`avatar:${id}:${position + 1}`];
      });
      saved += 1;
    } catch (error) {
      failures.push({ id, position, text: errorMessage(error) });
    }
  }));
  if (failures.length > 0) {
    await applyGuideChangeInOrder(guide, (item) => {
      const references = referencesOf(item);
      for (const failure of failures) {
        const entry = mapIn(references, 'cast_avatars')[failure.id];
        if (!entry) continue;
        mapIn(entry, 'errors')[failure.position] = failure.text;
      }
    });
    throw new Error(`${saved}/${items.length} new avatar options saved. ${failures.map((failure) => failure.text).join('; ')}`);
  }
}

export async function generateSceneReferences(guide, record, numbers, productImages, progress = () => {}, jobs) {
  if (!isGuideAudioReady(guide, record)) throw new Error('Complete the Audio step before generating scene references.');
  const scenes = blueprintScenes(record);
  const total = numbers.length;
  let saved = 0;
  const failed = [];
  await Promise.all(numbers.map(async (number) => {
    const key = String(number);
    try {
      progress(number, 'Generating', '');
      const index = scenes.findIndex((scene, position) => sceneKey(scene, position) === key);
      const result = await jobs.getOrCreateSceneReference(guide, record, index, productImages);
      if (!result || !result.path) throw new Error('No image returned.');
      progress(number, 'Saving', '');
      await applyGuideChangeInOrder(guide, (item) => {
        const references = referencesOf(item);
        const previous = sceneImagesOf(references, key)[0];
        if (previous) jobs.rememberPreviousReference(item, 'scene', previous);
        references.scene_images = list(references.scene_images).filter((image) => !(image && String(image.scene_number) === key));
        references.scene_images.push(result);
        delete mapIn(references, 'scene_errors')[key];
        delete mapIn(references, 'scene_stale')[key];
        if (isObject(references.pending_jobs)) delete references.pending_jobs[`scene:${key}`];
      });
    } catch (error) {
      const text = errorMessage(error);
      progress(number, 'Failed', text);
      failed.push({ key, text });
      await applyGuideChangeInOrder(guide, (item) => { mapIn(referencesOf(item), 'scene_errors')[key] = text; }).catch(() => {});
      return;
    }
    saved += 1;
    progress(number, 'Saved', '');
    showGuidePreparationStatus(`${saved}/${total} selected scene images saved.`);
  }));
  if (failed.length > 0) {
    failed.sort((a, b) => numbers.map(String).indexOf(a.key) - numbers.map(String).indexOf(b.key));
    const lines = failed.map((failure) => `Scene ${failure.key}: ${failure.text || 'Unknown error'}`);
    throw new Error([`${saved}/${total} scene images saved. Retry only the failed scenes: ${failed.map((failure) => failure.key).join(', ')}.`, ...lines].join('\n'));
  }
}

// What the run would make: scenes, avatar options and the Master Visual, all still missing.
export function missingSelectedAssets(guide, record) {
  const references = referencesOf(guide);
  const stale = mapIn(references, 'scene_stale');
  const scenes = blueprintScenes(record)
    .map((scene, index) => sceneKey(scene, index))
    .filter((key) => references.scene_choices?.[key] === 'generate'
      && (!sceneImagesOf(references, key).some((image) => image.path) || stale[key]));
  let avatarOptions = 0;
  for (const character of avatarCharacters(guide, record)) {
    const entry = references.cast_avatars?.[String(character.character_id)];
    if (entry && entry.mode === 'kelvaro_avatar' && !entry.selected?.path) avatarOptions += Math.max(0, 2 - list(entry.candidates).length);
  }
  const master = references.master_choice === 'generate' && !references.master_visual?.path;
  return { scenes, avatarOptions, master };
}

export async function generateMissingSelectedAssets(guide, record, jobs) {
  normalizeGuideReferences(guide, record);
  const { scenes, avatarOptions, master } = missingSelectedAssets(guide, record);
  await requestPlanQuote(0, guide.platform_key || 'self_shoot', { presenter: 'kelvaro_avatar', master, scenes: scenes.length > 0 }, {
    sceneCount: scenes.length,
    includeAnalysis: false,
    includeBlueprint: false,
    includeGuide: false,
    avatarOptionCount: avatarOptions,
    reuseAvatar: avatarOptions === 0,
  });
  await saveProductionGuide(guide);
  const firstStage = [];
  if (avatarOptions > 0) firstStage.push(generateCastAvatarOptions(guide, record, null, null, jobs));
  if (master) firstStage.push(jobs.generateMasterVisual(guide, record, false));
  const settled = await Promise.allSettled(firstStage);
  const stageFailures = settled.filter((outcome) => outcome.status === 'rejected').map((outcome) => errorMessage(outcome.reason));
  if (stageFailures.length > 0) throw new Error(stageFailures.join('; '));
  if (scenes.length === 0) return;

  const images = await productImagesForBlueprint(record);
  const references = referencesOf(guide);
  const eligible = [];
  const leftOut = {};
  for (const key of scenes) {
    const scene = blueprintScenes(record).find((item, index) => sceneKey(item, index) === key);
    const waiting = list(scene?.visible_character_ids).map(String).find((id) => {
      const entry = references.cast_avatars?.[id];
      return entry && entry.mode === 'kelvaro_avatar' && !entry.selected?.path;
    });
    try {
      if (waiting) throw new Error(`Choose ${waiting}'s avatar before generation.`);
      validateSceneSources(guide, record, key, images);
      eligible.push(key);
    } catch (error) {
      leftOut[key] = errorMessage(error);
    }
  }
  if (Object.keys(leftOut).length > 0) {
    await applyGuideChangeInOrder(guide, (item) => Object.assign(mapIn(referencesOf(item), 'scene_errors'), leftOut));
  }
  if (eligible.length > 0) {
    const choices = structuredClone(mapIn(references, 'scene_choices'));
    try {
      await generateSceneReferences(guide, record, eligible, images, () => {}, jobs);
    } finally {
      referencesOf(guide).scene_choices = choices;
    }
  }
  const count = Object.keys(leftOut).length;
  if (count > 0) {
    throw new Error(`${count} selected scene(s) need an avatar selection or source media. Details appear on each scene. Other eligible images were saved.`);
  }
}
