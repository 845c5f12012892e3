// The two preparation buttons the controller adds to the workspace's finish actions: "Send to
// CapCut" (prepare when the inputs changed, make sure the original reference clips exist, then
// install the project) and "Check saved preparation status" for a job still settling.

import { capcutPrepStatus, installCapcutProject } from '../api/capcut.js';
import { saveProductionGuide } from '../guides/guide-record.js';
import { ensureOriginalReferences } from '../scene/original-clips.js';
import { activeSceneAssets, asObject, fillMissingSpeech } from '../scene/shared-scene.js';
import { recordWorkspaceJob, recordedWorkspaceJob } from './capcut-prep-workspace.js';
import { errorMessage } from '../common/error-text.js';

const NOT_COMPLETE = 'Preparation is not complete. Check its status before sending.';

function setEnabled(button, enabled) {
  if (button) button.disabled = !enabled;
}

/**
 * Send from the workspace of a CapCut guide. `prepare(selection)` is the workspace hook;
 * `scenes` the workspace model's scenes; `clips` the clip services of the original references
 * (create, validate, onState); `status(text)` the workspace status; `rerender()` draws the
 * workspace again. Failures are shown, never thrown.
 */
export async function sendFromWorkspace(guide, blueprintRecord, {
  button = null, prepare, scenes = [], clips = {}, status = () => {}, rerender = () => {}, doc = globalThis.document,
} = {}) {
  setEnabled(button, false);
  try {
    const blueprint = asObject(blueprintRecord?.blueprint);
    const workspace = fillMissingSpeech(guide.scene_workspace, blueprint);
    workspace.active = true;
    await saveProductionGuide(guide);
    // The quote answers the reused job when nothing changed: no second preparation, no charge.
    if (!await prepare(activeSceneAssets(workspace, blueprint))) {
      setEnabled(button, true);
      return false;
    }
    if (guide.capcut?.job?.status !== 'completed') throw new Error(NOT_COMPLETE);
    const { unavailable } = await ensureOriginalReferences(guide, scenes, {
      ...clips, save: () => saveProductionGuide(guide), status,
    });
    guide.capcut.last_install = await installCapcutProject(guide.capcut.job.job_uuid, guide.production_guide_id);
    await saveProductionGuide(guide);
    rerender();
    if (unavailable.length > 0) {
      const line = doc?.getElementById?.('capcut-status');
      if (line) line.textContent += ` Original reference clips were unavailable for scenes ${unavailable.join(', ')}.`;
    }
    return true;
  } catch (error) {
    status(errorMessage(error));
    setEnabled(button, true);
    return false;
  }
}

/** Whether the workspace offers "Check saved preparation status": a recorded job still settling. */
export function offersStatusCheck(guide, preparing) {
  const job = recordedWorkspaceJob(guide);
  return !preparing && ['prepared', 'settlement_pending', 'refund_pending', 'processing'].includes(job?.status);
}

/** "Check saved preparation status": reads the recorded job again and records the answer. */
export async function checkSavedPreparation(guide, { button = null, status = () => {}, rerender = () => {} } = {}) {
  setEnabled(button, false);
  try {
    recordWorkspaceJob(guide, await capcutPrepStatus(recordedWorkspaceJob(guide)?.job_uuid));
    await saveProductionGuide(guide);
    rerender();
    return true;
  } catch (error) {
    status(errorMessage(error));
    setEnabled(button, true);
    return false;
  }
}
