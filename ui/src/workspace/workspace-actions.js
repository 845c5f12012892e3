// How the workspace page runs its actions: one at a time, refused while a preparation of the
// guide runs (unless the action leaves the recordings alone), with the failure shown next to
// the control that started it; and what a media change writes before the background update.
// `page` is the mounted page's context (root, model, guide, options, busy flag, badge refresh).

import { showActionError } from '../common/action-error.js';
import { asObject } from '../scene/shared-scene.js';
import {
  assignSceneVisual, assignSpeakerUpload, clearPreparedProject, markBackgroundUpdate, pruneRevisionScenes,
} from './workspace-changes.js';
import { BUSY_PREPARATION, SAVED_NOTICE, selectedScene, currentSceneReference } from './workspace-progress.js';

const OVERLAYS = '.sw-choice-overlay, .production-prep-overlay';

const inputs = (page) => page.model.inputs;

export async function savePage(page) {
  if (page.options.save) await page.options.save();
}

/** The shown tab's section of the page. */
export function shownSection(page) {
  const panel = asObject(inputs(page).ui).panel;
  return page.root.querySelector(`[data-sw-section="${panel}"]:not(.hidden)`)
    ?? page.root.querySelector('[data-sw-section]:not(.hidden)');
}

export function showOperationError(page, control, error) {
  const doc = page.doc;
  const within = control?.isConnected ? control.closest(OVERLAYS) : null;
  const open = [...doc.querySelectorAll(OVERLAYS)];
  const overlay = within ?? open[open.length - 1] ?? null;
  let host;
  if (overlay) host = overlay.querySelector('.prep-body') ?? overlay.querySelector('.sw-choice-dialog') ?? overlay;
  else {
    host = (control?.isConnected ? control.closest('.sw-speaker-actions') : null)
      ?? shownSection(page) ?? page.root.querySelector('[data-sw-status]');
  }
  if (!host) return;
  let block = [...host.children].find((child) => child.hasAttribute('data-sw-operation-error'));
  if (!block) {
    block = doc.createElement('div');
    block.setAttribute('data-sw-operation-error', '');
    if (overlay) block.setAttribute('data-sw-error', '');
    host.prepend(block);
  }
  showActionError(block, error);
}

export async function runWorkspaceAction(page, control, action, duringPrep = false) {
  if (page.busy) return;
  page.busy = true;
  if (!duringPrep && (await page.options.isBusy?.()) === true) {
    page.busy = false;
    showOperationError(page, control, BUSY_PREPARATION);
    return;
  }
  page.root.querySelector('[data-sw-operation-error]')?.remove();
  const dialog = control?.closest(OVERLAYS);
  if (dialog) for (const block of dialog.querySelectorAll('[data-sw-error]')) block.remove();
  if (control) control.disabled = true;
  try {
    await action();
  } catch (error) {
    showOperationError(page, control, error);
  } finally {
    page.busy = false;
    if (control?.isConnected) {
      control.disabled = false;
      page.refreshBadges();
    }
  }
}

export function invalidatePreparedProject(page) {
  clearPreparedProject(page.guide, inputs(page));
}

export async function queueBackgroundUpdate(page, refresh = true) {
  markBackgroundUpdate(inputs(page));
  await savePage(page);
  page.options.queuePreparation?.();
  if (refresh) {
    await page.options.refresh?.();
    return;
  }
  page.setStatus(SAVED_NOTICE);
  page.refreshBadges();
}

/** The change handler the recording dialogs call after they changed the workspace. */
export function workspaceChanged(page) {
  return async ({ refresh = true } = {}) => {
    pruneRevisionScenes(inputs(page), page.model.units);
    invalidatePreparedProject(page);
    await queueBackgroundUpdate(page, refresh);
  };
}

/** What the recording dialogs receive: the scene, the model, the page's options as their hooks
 * and the change handler. */
export function dialogArgs(page, scene = null) {
  return { scene, model: page.model, hooks: page.options, onChanged: workspaceChanged(page) };
}

export async function uploadSpeakerSpeech(page, button) {
  const speaker = button.getAttribute('data-sw-upload-speech');
  const section = button.getAttribute('data-section') || null;
  await runWorkspaceAction(page, button, async () => {
    const asset = await page.options.uploadSpeech?.({ video: false, speaker, scene: null });
    if (!asset) return;
    assignSpeakerUpload(inputs(page), page.model.units, speaker, section, asset);
    pruneRevisionScenes(inputs(page), page.model.units);
    invalidatePreparedProject(page);
    await queueBackgroundUpdate(page, !section);
  });
}

export async function attachSceneVisual(page, number, asset) {
  const scene = selectedScene(page.model, number);
  if (!asset || !scene) return;
  assignSceneVisual(inputs(page), scene, page.model.units, asset);
  inputs(page).ui = asObject(inputs(page).ui);
  inputs(page).ui.timeline_scene = scene.number;
  invalidatePreparedProject(page);
  await queueBackgroundUpdate(page, true);
}

/** "Use graphic": the scene's current reference image becomes its visual. */
export async function attachSceneGraphic(page, number) {
  const scene = selectedScene(page.model, number);
  const { reference } = currentSceneReference(scene, page.guide);
  if (!reference?.path) throw new Error('Generate or upload a graphic first.');
  const asset = await page.options.importExisting(reference.path);
  await attachSceneVisual(page, scene.number, asset);
}
