// Clips of the original video's shots that the user attaches as motion references. A saved
// clip is reused while it still matches its shot and validates; requests for the same guide
// and shot share one preparation; every failure becomes the scene's "error" state, saved
// before the caller hears of it.

import { exampleRuns as inFlight } from '../common/state.js';
import { ensureSceneInputs } from './shared-scene.js';
import { errorMessage } from '../common/error-text.js';

const UNAVAILABLE = 'The original video is unavailable on this device. Restore it to prepare this example.';
const NOT_CREATED = 'The original scene clip was not created.';
const NOT_VALID = 'The original scene clip could not be validated. Retry preparing it.';
const POSITION_TOLERANCE = 0.01;
const LENGTH_TOLERANCE = 0.25;

const localGuideKeys = new WeakMap();
let localGuideCount = 0;

function guideKey(guide) {
  if (guide?.production_guide_id) return String(guide.production_guide_id);
  if (!localGuideKeys.has(guide)) localGuideKeys.set(guide, `local-${++localGuideCount}`);
  return localGuideKeys.get(guide);
}

const finite = (value) => value !== null && value !== '' && value !== undefined && Number.isFinite(Number(value));

export function originalClipFilename(sceneNumber) {
  return `S${String(sceneNumber).padStart(3, '0')}_ORIGINAL_REFERENCE.mp4`;
}

/** The source key of a scene's original shot, or null without a complete source. */
export function originalSourceKey(source) {
  if (!source?.path || !finite(source.start) || !finite(source.end)) return null;
  return JSON.stringify([String(source.path).replace(/\\/g, '/').toLowerCase(), Number(source.start), Number(source.end)]);
}

function workspaceMaps(guide) {
  const workspace = guide.scene_workspace ?? ensureSceneInputs(guide, null);
  for (const key of ['original_examples', 'original_references', 'example_preparation']) {
    if (!workspace[key] || typeof workspace[key] !== 'object') workspace[key] = {};
  }
  return workspace;
}

async function validated(hooks, path) {
  try {
    const answer = await hooks.validate(path);
    return answer?.valid === true ? answer : null;
  } catch {
    return null;
  }
}

function matchesSource(clip, source, sourceKey) {
  if (!clip?.path) return false;
  if (!sourceKey) return true;
  if (clip.source_key) return clip.source_key === sourceKey;
  return finite(clip.source_start) && finite(clip.source_end)
    && Math.abs(Number(clip.source_start) - Number(source.start)) <= POSITION_TOLERANCE
    && Math.abs(Number(clip.source_end) - Number(source.end)) <= POSITION_TOLERANCE;
}

async function reusableClip(candidates, source, sourceKey, hooks) {
  for (const clip of candidates) {
    if (!matchesSource(clip, source, sourceKey)) continue;
    const check = await validated(hooks, clip.path);
    if (!check) continue;
    const expected = sourceKey ? Number(source.end) - Number(source.start) : Number(clip.duration_seconds);
    const duration = Number(check.duration_seconds);
    if (Number.isFinite(expected) && !(Math.abs(duration - expected) <= LENGTH_TOLERANCE)) continue;
    return { ...clip, duration_seconds: check.duration_seconds, source_key: sourceKey ?? clip.source_key ?? null };
  }
  return null;
}

async function newPreparation(candidates, source, sourceKey, hooks, setState) {
  if (!hooks.force) {
    const reused = await reusableClip(candidates, source, sourceKey, hooks);
    if (reused) return reused;
  }
  if (!source?.path) throw new Error(UNAVAILABLE);
  setState('preparing');
  const created = await hooks.create({ sourcePath: source.path, startSeconds: Number(source.start), endSeconds: Number(source.end) });
  if (!created?.path) throw new Error(NOT_CREATED);
  const check = await validated(hooks, created.path);
  const length = Number(source.end) - Number(source.start);
  if (!check || !(Math.abs(Number(check.duration_seconds) - length) <= LENGTH_TOLERANCE)) throw new Error(NOT_VALID);
  return { ...created, duration_seconds: check.duration_seconds, source_key: sourceKey };
}

function startPreparation(key, force, run) {
  const entry = { force, promise: null };
  entry.promise = run();
  inFlight.set(key, entry);
  const settle = () => { if (inFlight.get(key) === entry) inFlight.delete(key); };
  entry.promise.then(settle, settle);
  return entry.promise;
}

export async function prepareOriginalClip(guide, scene, hooks = {}) {
  const workspace = workspaceMaps(guide);
  const number = scene?.number ?? scene?.scene_number;
  const setState = (phase, error = '') => {
    const state = { phase, error };
    workspace.example_preparation[number] = state;
    hooks.onState?.(number, state);
  };
  try {
    setState('checking');
    const source = scene?.originalSource ?? null;
    const sourceKey = originalSourceKey(source);
    const example = workspace.original_examples[number];
    const reference = workspace.original_references[number];
    const saved = example ?? reference ?? scene?.originalClip ?? null;
    const key = `${guideKey(guide)}:${sourceKey ?? saved?.path ?? `unavailable:${number}`}`;
    const candidates = [example, reference, scene?.originalClip];
    if (sourceKey) {
      candidates.push(...Object.values(workspace.original_examples).filter((clip) => clip?.source_key === sourceKey));
    }
    const run = () => newPreparation(candidates.filter(Boolean), source, sourceKey, hooks, setState);
    let pending;
    const running = inFlight.get(key);
    if (hooks.force) {
      if (running) await running.promise.catch(() => {});
      pending = startPreparation(key, true, run);
    } else {
      pending = running ? running.promise : startPreparation(key, false, run);
    }
    const clip = { ...(await pending), filename: originalClipFilename(number) };
    workspace.original_examples[number] = clip;
    const excluded = Boolean(workspace.original_reference_exclusions?.[number]);
    if (workspace.original_references[number] && !excluded) workspace.original_references[number] = clip;
    setState('ready');
    await hooks.save?.();
    return clip;
  } catch (error) {
    setState('error', errorMessage(error));
    try {
      await hooks.save?.();
    } catch {
      // The clip's own failure is what the caller must hear; the state is saved next time.
    }
    throw error;
  }
}

const hasClipMaterial = (scene, workspace) => Boolean(scene?.originalSource || scene?.originalClip
  || workspace.original_examples[scene?.number] || workspace.original_references[scene?.number]);

export async function prepareOriginalClips(guide, scenes, hooks = {}) {
  const workspace = workspaceMaps(guide);
  const errors = [];
  for (const scene of Array.isArray(scenes) ? scenes : []) {
    if (!hasClipMaterial(scene, workspace)) continue;
    try {
      await prepareOriginalClip(guide, scene, hooks);
    } catch (error) {
      errors.push({ scene_number: scene.number, message: errorMessage(error) });
    }
  }
  return { errors };
}

export async function ensureOriginalReferences(guide, scenes, hooks = {}) {
  const workspace = workspaceMaps(guide);
  const unavailable = [];
  for (const scene of Array.isArray(scenes) ? scenes : []) {
    const needed = scene?.role !== 'graphic' && (scene?.role === 'broll' || scene?.footage === 'generate');
    if (!needed || workspace.original_reference_exclusions?.[scene.number]) continue;
    const number = scene.number;
    hooks.status?.(`Checking original reference for Scene ${number}…`);
    try {
      const clip = await prepareOriginalClip(guide, scene, hooks);
      workspace.original_references[number] = clip;
      await hooks.save?.();
    } catch (error) {
      const material = scene.originalSource?.path || scene.originalClip?.path
        || workspace.original_examples[number]?.path || workspace.original_references[number]?.path;
      if (!material) {
        unavailable.push(number);
        continue;
      }
      throw new Error(`Scene ${number}: the original reference is not ready. ${errorMessage(error)}`);
    }
  }
  return { unavailable };
}
