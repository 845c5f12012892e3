// What the scene workspace page shows from the model at a given moment: the filtered scene
// list, the workflow progress, the scene image button and status, the readiness text, the
// persisted error and the Full Script text. Pure functions of the model and its records, so the
// page and its tests read them the same way.

import { isSceneVisualComplete, isMusicIncluded, sceneImageRequirement, sceneNeedsPreparedImage } from '../scene/scene-states.js';
import { sceneImagesOf } from '../guides/guide-references.js';
import { asList, asObject, num } from '../scene/shared-scene.js';

export { PREPARATION_RUNNING as BUSY_PREPARATION } from './preparation-guard.js';
export const SAVED_NOTICE = 'Saved. Scene timing and the project will update automatically in the background.';
const ENDED_JOBS = ['failed', 'needs_recording', 'refund_pending'];

const sameNumber = (a, b) => num(a) === num(b);
const present = (value) => value !== undefined && value !== null && value !== '';

/** The scenes the build filter lists: all, or with "attention" those missing an image. */
export function filteredScenes(model, filter) {
  const scenes = asList(model?.scenes);
  if (filter !== 'attention') return scenes;
  return scenes.filter((scene) => sceneImageRequirement(scene, model).missing);
}

/** The scene the strip selects for a wanted number: that scene, else the first. */
export function selectedScene(model, number) {
  const scenes = asList(model?.scenes);
  return scenes.find((scene) => sameNumber(scene.number, number)) ?? scenes[0] ?? null;
}

/** Whether "Previous Scene" / "Next Scene" have somewhere to go in the filtered list. */
export function sceneNavigation(list, number) {
  const index = list.findIndex((scene) => sameNumber(scene.number, number));
  return { previous: index > 0, next: index < 0 ? list.length > 0 : index < list.length - 1 };
}

/** The neighbour in the filtered list (from outside it, "next" is its first scene), or null. */
export function neighbourScene(list, number, step) {
  const index = list.findIndex((scene) => sameNumber(scene.number, number));
  if (index < 0) return step > 0 ? list[0] ?? null : null;
  return list[index + step] ?? null;
}

/** The scene's saved reference: the first entry of the guide's `scene_images` list for the
 * scene that has a path, or null. */
export function savedSceneImage(references, sceneNumber) {
  return sceneImagesOf(references, sceneNumber).find((entry) => present(entry.path)) ?? null;
}

/** The guide's current reference of a scene: none when marked stale, else its saved image,
 * else the one it had; with its error and product image ids. */
export function currentSceneReference(scene, guide) {
  const refs = asObject(guide?.references);
  const stale = asObject(refs.scene_stale);
  let reference = scene.reference ?? null;
  if (stale[scene.number]) reference = null;
  else reference = savedSceneImage(refs, scene.number) ?? reference;
  const errors = asObject(refs.scene_errors);
  const ids = asObject(refs.scene_asset_uuids)[scene.number];
  return {
    reference,
    referenceError: present(errors[scene.number]) ? String(errors[scene.number]) : '',
    productImageIds: Array.isArray(ids) ? ids : scene.productImageIds,
  };
}

export function workflowProgress(model, { busy = false } = {}) {
  const inputs = asObject(model?.inputs);
  const scenes = asList(model?.scenes);
  const done = scenes.filter((scene) => isSceneVisualComplete(scene, model)).length;
  let title = 'Your production progress';
  if (busy) title = 'Updating scene timing…';
  else if (inputs.processing_pending) title = 'Recordings saved · background update queued';
  const background = asObject(inputs.background_preparation);
  let tail = 'Select a scene to get started.';
  if (present(background.message)) tail = String(background.message);
  else if (inputs.processing_pending) {
    tail = 'Continue adding your recordings. Preparation starts automatically when the required media is ready.';
  }
  return {
    title,
    text: `${done} of ${scenes.length} scene visuals added. ${tail}`,
    value: done,
    max: Math.max(1, scenes.length),
  };
}

function savedCount(generation) {
  return Object.values(asObject(generation.states)).filter((state) => state === 'Saved').length;
}

/** The scene image button: its text and whether it is disabled. */
export function sceneImageButton(model) {
  const generation = asObject(asObject(model?.inputs).reference_generation);
  const needed = asList(model?.scenes).some((scene) => sceneNeedsPreparedImage(scene));
  let text = 'Generate Scene Images';
  if (generation.checking) text = 'Checking requirements…';
  else if (generation.running) text = `Generating… ${savedCount(generation)}/${asList(generation.numbers).length}`;
  return { text, disabled: !needed || Boolean(generation.running || generation.checking) };
}

/** The scene image status: its text, whether generation runs and whether it failed, and
 * whether prepared scenes can be viewed. */
export function sceneImageStatus(model) {
  const generation = asObject(asObject(model?.inputs).reference_generation);
  const running = Boolean(generation.running);
  const checking = Boolean(generation.checking);
  const saved = savedCount(generation);
  let text;
  if (checking) text = generation.phase || 'Checking scene-image requirements…';
  else if (running) {
    text = `Preparing scene images · ${saved} of ${asList(generation.numbers).length} saved. ${generation.message || ''} You can keep working.`;
  } else text = generation.error || generation.message || '';
  const firstSaved = asList(generation.numbers).find((n) => asObject(generation.states)[n] === 'Saved');
  return {
    text: String(text),
    active: running || checking,
    error: !running && Boolean(generation.error) ? String(generation.error) : '',
    failed: !running && !checking && Boolean(generation.error),
    viewable: !running && !checking && saved > 0,
    firstSaved: firstSaved ?? null,
  };
}

export function readinessText(model) {
  const job = model?.job;
  if (job?.status === 'completed' && !isMusicIncluded(model)) return 'Prepare again to include the music placeholder';
  if (asObject(job?.result).has_audio_placeholders) return 'Audio placeholders included';
  return '';
}

/** The error that stays at the top of the shown tab, or ''. */
export function persistedError(model) {
  const inputs = asObject(model?.inputs);
  if (present(inputs.last_error)) return String(inputs.last_error);
  const job = model?.job;
  if (job && ENDED_JOBS.includes(job.status)) return job.error_message || 'Recording needs review. Check the affected scenes.';
  return '';
}

/** The Full Script dialog's speaker choices: "Everyone", then each speaker ("You" alone). */
export function fullScriptChoices(model) {
  const speakers = asList(model?.speakers);
  return [
    { value: 'all', label: 'Everyone' },
    ...speakers.map((speaker) => ({ value: String(speaker.id), label: speakers.length === 1 ? 'You' : String(speaker.label ?? speaker.id) })),
  ];
}

export function fullScriptText(model, choice) {
  if (choice === 'all' || choice === undefined) {
    if (typeof model?.script === 'string' && model.script !== '') return model.script;
    return asList(model?.scenes).map((scene) => scene.script).filter((text) => typeof text === 'string' && text.trim() !== '').join('\n\n');
  }
  const speaker = asList(model?.speakers).find((entry) => String(entry.id) === String(choice));
  return typeof speaker?.script === 'string' ? speaker.script : '';
}
