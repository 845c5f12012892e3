// The per-guide queue that prepares a guide's media again in the background after the user
// saves a recording, a take or a visual. Requests are debounced, folded into one follow-up
// while a run is in progress, held back behind a running preparation or an open dialog, and
// never repeat paused or failed inputs unless the user asks. It runs on timers and promises
// only: every outcome becomes the guide's `background_preparation` state, and a run that
// fails in itself is only written to the console.

import { PageState, preparingGuides } from '../common/state.js';
import { saveProductionGuide } from '../guides/guide-record.js';
import { buildSceneWorkspace as workspaceModel } from '../scene/scene-workspace.js';
import {
  activeSceneAssets, asObject, canonicalSceneInputs, isBlank, sceneSpeechUnits, speechSelection, structuredCopy,
} from '../scene/shared-scene.js';
import { errorMessage } from '../common/error-text.js';
import { whileSessionLasts } from '../common/account-session.js';

export const DEBOUNCE_MS = 1800;
export const RETRY_MS = 800;
const DIALOGS = '.sw-choice-overlay, .sr-overlay, .production-prep-overlay';

const TEXT = {
  revision: 'Record the revised lines to continue.',
  speech: 'Record or upload the remaining speech. Accepted takes will be processed together.',
  images: 'Scene images are still preparing. Your recordings are saved.',
  away: 'Recordings saved. Background preparation resumes when you return to this guide.',
  running: 'Preparing your recordings and scene timing…',
  paused: 'Processing is paused. Your recordings are saved.',
  complete: 'Your recordings and timeline are up to date.',
  changed: 'New recordings are saved and queued for the next update.',
};

const blueprintBody = (record) => asObject(record?.blueprint);

/** The inputs a run prepares: the media plan (without the motion prompts), the script
 * version and the Blueprint body. Equal signatures prepare the same inputs. */
export function preparationSignature(guide, blueprintRecord) {
  const { motion_prompts: _prompts, ...media } = canonicalSceneInputs(guide?.scene_workspace);
  const script = blueprintRecord?.script_version ?? blueprintRecord?.blueprint?.script_version ?? null;
  return JSON.stringify({ media, script, blueprint: blueprintRecord?.blueprint ?? null });
}

function hasEntries(value) {
  if (Array.isArray(value)) return value.length > 0;
  return Boolean(value) && typeof value === 'object' && Object.keys(value).length > 0;
}

function missingSpeech(workspace, blueprint) {
  return sceneSpeechUnits(blueprint, workspace).some((unit) => {
    if (isBlank(unit.text)) return false;
    const choice = speechSelection(workspace, unit.speaker_id, unit.scene_number, unit.section_id, unit.key);
    if (choice.asset_uuid) return false;
    return !(choice.placeholder === true && !choice.automatic && !choice.revision_required);
  });
}

function sceneWithoutFootage(model) {
  return (model?.scenes ?? []).find((scene) => scene.footage === 'record'
    && !scene.asset?.has_video
    && !scene.recordingUploaded
    && !scene.fullRecording?.has_video
    && !scene.actual?.visual_filename);
}

// Building the model brings the workspace record up to date, motion prompts included; the
// check builds it on a copy, so the prompts the controller stored are the ones prepared.
function modelForCheck(guide, blueprintRecord, buildSceneWorkspace) {
  const copy = { ...guide };
  if (guide?.scene_workspace && typeof guide.scene_workspace === 'object') copy.scene_workspace = structuredCopy(guide.scene_workspace);
  return buildSceneWorkspace(copy, blueprintRecord);
}

/** The first reason the guide's media cannot be prepared yet, or null. Changes nothing. */
export function preparationBlocker(guide, blueprintRecord, buildSceneWorkspace) {
  const workspace = asObject(guide?.scene_workspace);
  if (hasEntries(workspace.script_revision_scenes)) return TEXT.revision;
  if (missingSpeech(workspace, blueprintBody(blueprintRecord))) return TEXT.speech;
  const scene = sceneWithoutFootage(modelForCheck(guide, blueprintRecord, buildSceneWorkspace));
  if (scene) return `Record scene ${scene.number} to finish the required footage.`;
  const generation = asObject(workspace.reference_generation);
  if (generation.running || generation.checking) return TEXT.images;
  return null;
}

/**
 * env: `save`(guide) saves the guide record; `onGuide`(guide) is true while the guide's view is
 * the route; `preparing`(guide) is true while a preparation of the guide runs elsewhere;
 * `dialogOpen`() is true while a dialog covers the page; `buildSceneWorkspace`(guide,
 * Blueprint record) is the workspace model; `log` receives a failed run.
 */
export function createPreparationQueue({
  save, onGuide, preparing, dialogOpen, buildSceneWorkspace, log = (...args) => globalThis.console.error(...args),
}) {
  const schedulers = new Map();

  const store = async (guide, hooks, state) => {
    guide.scene_workspace.background_preparation = state;
    await save(guide);
    hooks.updatePreparationStatus?.();
  };

  function schedule(scheduler, delay) {
    if (scheduler.timer !== null) clearTimeout(scheduler.timer);
    // The guide is the account's: a run due after Log out would save it for the next account.
    scheduler.timer = setTimeout(whileSessionLasts(() => {
      scheduler.timer = null;
      run(scheduler).catch((error) => log('Background preparation failed', error));
    }), delay);
  }

  async function run(scheduler) {
    if (scheduler.running) return;
    const { guide, blueprintRecord, hooks } = scheduler.latest;
    const workspace = guide?.scene_workspace;
    if (!workspace) return;
    const signature = preparationSignature(guide, blueprintRecord);
    const stored = asObject(workspace.background_preparation);
    if (!scheduler.latest.retry && stored.signature === signature && (stored.status === 'paused' || stored.status === 'failed')) return;

    const blocker = preparationBlocker(guide, blueprintRecord, buildSceneWorkspace);
    if (blocker) {
      await store(guide, hooks, { status: 'waiting', message: blocker, signature });
      return;
    }
    const job = guide.capcut?.job ?? guide.local_media_job;
    if (!workspace.processing_pending && job?.status === 'completed') return;
    if (preparing(guide) || dialogOpen()) {
      schedule(scheduler, RETRY_MS);
      return;
    }
    if (!onGuide(guide)) {
      workspace.background_preparation = { status: 'queued', message: TEXT.away, signature };
      await save(guide);
      return;
    }

    scheduler.latest.retry = false;
    scheduler.running = true;
    scheduler.again = false;
    try {
      workspace.last_error = '';
      await store(guide, hooks, { status: 'running', message: TEXT.running, signature });
      let outcome;
      try {
        outcome = { answer: await hooks.prepare(activeSceneAssets(workspace, blueprintBody(blueprintRecord))) };
      } catch (error) {
        outcome = { error };
      }
      const current = scheduler.latest;
      const target = current.guide.scene_workspace ?? workspace;
      const now = preparationSignature(current.guide, current.blueprintRecord);
      if (outcome.error !== undefined) {
        target.processing_pending = true;
        target.last_error = errorMessage(outcome.error);
        target.background_preparation = { status: 'failed', message: target.last_error, signature };
      } else if (now !== signature) {
        target.processing_pending = true;
        target.background_preparation = { status: 'queued', message: TEXT.changed, signature: now };
        scheduler.again = true;
      } else if (outcome.answer === true) {
        target.processing_pending = false;
        target.background_preparation = { status: 'complete', message: TEXT.complete, signature };
      } else {
        target.background_preparation = { status: 'paused', message: target.last_notice || TEXT.paused, signature };
      }
    } finally {
      scheduler.running = false;
      const current = scheduler.latest;
      try {
        await save(current.guide);
        current.hooks.updatePreparationStatus?.();
        current.hooks.refresh?.();
      } finally {
        if (scheduler.again) {
          scheduler.again = false;
          queue(current.guide, current.blueprintRecord, current.hooks);
        }
      }
    }
  }

  function queue(guide, blueprintRecord, hooks = {}, { retry = false } = {}) {
    const id = guide?.production_guide_id;
    let scheduler = schedulers.get(id);
    if (!scheduler) {
      scheduler = { timer: null, running: false, again: false, latest: null };
      schedulers.set(id, scheduler);
    }
    scheduler.latest = { guide, blueprintRecord, hooks, retry: Boolean(retry || scheduler.latest?.retry) };
    if (scheduler.timer !== null) clearTimeout(scheduler.timer);
    scheduler.timer = null;
    if (scheduler.running) {
      scheduler.again = true;
      return;
    }
    schedule(scheduler, DEBOUNCE_MS);
  }

  return { queuePreparation: queue };
}

/** Whether one of the page's dialogs is open. */
export function pageDialogOpen(doc = globalThis.document) {
  return Boolean(doc?.querySelector(DIALOGS));
}

/** The page's queue: guides saved through the one save routine, the route and the running
 * preparations read from the page state. */
export function pagePreparationQueue(buildSceneWorkspace = workspaceModel) {
  return createPreparationQueue({
    save: saveProductionGuide,
    onGuide: (guide) => PageState.route === 'production_guide_view'
      && String(PageState.productionGuideId) === String(guide?.production_guide_id),
    preparing: (guide) => preparingGuides.has(guide?.production_guide_id),
    dialogOpen: () => pageDialogOpen(),
    buildSceneWorkspace,
  });
}
