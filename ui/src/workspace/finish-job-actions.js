// The finish actions that act on the guide's recorded preparation job: Send to CapCut from
// the workspace (prepare first, so unchanged inputs reuse the completed job without a new
// charge) and the check of a job that was still settling when it was last seen.

import { invoke } from '../native.js';
import { preparingGuides } from '../state.js';
import { ensureOriginalReferences } from '../production/original-clips.js';
import { activeSceneAssets, fillMissingSpeech } from '../production/shared-scene.js';
import { recordJob, recordedJob } from './recorded-job.js';

const UNSETTLED = ['prepared', 'settlement_pending', 'refund_pending', 'processing'];
const messageOf = (error) => (error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error));

/** Whether the finish actions offer the saved-status check. */
export function needsStatusCheck(guide) {
  return UNSETTLED.includes(recordedJob(guide)?.status) && !preparingGuides.has(guide.production_guide_id);
}

/**
 * ctx: `guide`, `blueprint` (the body), `prepare`(selection), `save`(), `refresh`(),
 * `status`(text) (the workspace status), `clipServices` and `scenes`() for the original clips,
 * and `document`.
 */
export function wireWorkspaceSend(button, ctx) {
  button.textContent = 'Send to CapCut';
  button.disabled = preparingGuides.has(ctx.guide.production_guide_id);
  // The guide view's own Send handler stays on the button; ours runs first and stops it.
  button.addEventListener('click', async (event) => {
    event.stopImmediatePropagation();
    event.preventDefault();
    if (button.disabled) return;
    await sendFromWorkspace(button, ctx);
  }, { capture: true });
}

export async function sendFromWorkspace(button, ctx) {
  const { guide, blueprint } = ctx;
  button.disabled = true;
  try {
    const workspace = guide.scene_workspace;
    fillMissingSpeech(workspace, blueprint);
    workspace.active = true;
    await ctx.save();
    if (await ctx.prepare(activeSceneAssets(workspace, blueprint)) === false) {
      button.disabled = false;
      return false;
    }
    const job = recordedJob(guide);
    if (job?.status !== 'completed') throw new Error('Preparation is not complete. Check its status before sending.');
    const { unavailable } = await ensureOriginalReferences(guide, ctx.scenes(), { ...ctx.clipServices, status: ctx.status });
    const install = await invoke('capcut_send_project', { jobUuid: job.job_uuid, productionGuideId: guide.production_guide_id });
    guide.capcut.last_install = install;
    await ctx.save();
    ctx.refresh();
    if (unavailable.length > 0) {
      const line = ctx.document.getElementById('capcut-status');
      if (line) line.textContent += ` Original reference clips were unavailable for scenes ${unavailable.join(', ')}.`;
    }
    return true;
  } catch (error) {
    ctx.status(messageOf(error));
    button.disabled = false;
    return false;
  }
}

/** Appends "Check saved preparation status" to the finish actions when the job is unsettled. */
export function addStatusCheck(actions, ctx) {
  if (!actions || !needsStatusCheck(ctx.guide)) return null;
  const button = actions.ownerDocument.createElement('button');
  button.type = 'button';
  button.className = 'btn';
  button.textContent = 'Check saved preparation status';
  button.addEventListener('click', () => checkSavedStatus(button, ctx));
  actions.appendChild(button);
  return button;
}

export async function checkSavedStatus(button, ctx) {
  const { guide } = ctx;
  button.disabled = true;
  try {
    const answer = await invoke('capcut_prep_status', { jobUuid: recordedJob(guide)?.job_uuid });
    recordJob(guide, answer?.job ?? null);
    await ctx.save();
    ctx.refresh();
  } catch (error) {
    ctx.status(messageOf(error));
    button.disabled = false;
  }
}
