// The scene workspace's `prepare` hook: prepares a guide's workspace media on this computer.
// It asks before a transcription charge (only when new speech needs transcribing), authorises
// only then, starts the job, and follows a job still settling for a bounded while. The input
// signature is compared before each effect: media changed meanwhile stop the run (false),
// give an unused authorisation back, and keep a late job out of the record so that the
// background queue prepares the new inputs.

import { preparingGuides } from '../common/state.js';
import { listen } from '../api/native.js';
import { authorizeCapcutPrep, cancelCapcutPrep, capcutPrepStatus, quoteCapcutPrep, startCapcutPrep } from '../api/capcut.js';
import { preparationSignature } from './background-queue.js';
import { saveProductionGuide } from '../guides/guide-record.js';
import { asList, asObject, fillMissingSpeech } from '../scene/shared-scene.js';
import { unfinishedJobText } from './capcut-prep-status.js';
import { errorMessage } from '../common/error-text.js';
import { sleep } from '../common/account-session.js';

export const STATUS_INTERVAL_MS = 2000;
export const STATUS_LIMIT = 90;
const SETTLING = new Set(['processing', 'prepared', 'settlement_pending', 'refund_pending']);

const TEXT = {
  running: 'Local preparation is already running.',
  start: 'Preparing the saved media and updating scene timing in the background. Checking for saved transcripts and any new transcription cost…',
  quoteFailed: 'Your upload is saved, but the processing price could not be checked. Check your connection, then retry the background update. No processing was authorized. ',
  changedBeforeStart: 'New recordings were added. Updating the queued preparation.',
  declined: 'Processing was not started. Your uploads are saved.',
  changedAfterAuthorization: 'New recordings are queued. The unused processing authorization was canceled.',
  refund: 'Preparation needs attention. Confirming the refund…',
  settling: 'Your media is saved. Confirming processing and billing status…',
  placeholders: 'Clips prepared. Some audio sections use placeholders; review them in Timeline.',
  prepared: 'Local clips prepared. Audio and visuals are arranged in scene order.',
};

/** The job the workspace records for a guide: `capcut.job` of a CapCut guide, else `local_media_job`. */
export function recordedWorkspaceJob(guide) {
  return guide?.platform_key === 'capcut' ? guide.capcut?.job ?? null : guide?.local_media_job ?? null;
}

/** Records a job answered for the workspace in the guide (not saved). */
export function recordWorkspaceJob(guide, job) {
  if (guide.platform_key === 'capcut') {
    if (!guide.capcut || typeof guide.capcut !== 'object') guide.capcut = { storage_mode: 'local' };
    guide.capcut.job = job;
    guide.capcut.images_ready = true;
  } else {
    guide.local_media_job = job;
  }
}

/**
 * Prepares the media `selection` ({ids, speechIds}, the workspace's active assets) of `guide`.
 * Answers true when a completed job is recorded, false when nothing was started (the reason in
 * `scene_workspace.last_notice`); fails with the text to show.
 * options: `status(text)` shows a text in the workspace status; `signature()` reads the current
 * input signature (by default this guide object's).
 */
export async function prepareWorkspaceMedia(guide, blueprintRecord, selection, options = {}) {
  const id = guide?.production_guide_id;
  const status = options.status ?? (() => {});
  const signature = options.signature ?? (() => preparationSignature(guide, blueprintRecord));
  if (preparingGuides.has(id)) throw new Error(TEXT.running);
  const workspace = guide.scene_workspace;
  const revision = asList(workspace?.script_revision_scenes);
  if (revision.length > 0) throw new Error(`Update the revised speech for scenes ${revision.join(', ')} before processing.`);

  // Taken before the first await, so a second start in the meantime is refused.
  preparingGuides.set(id, 'workspace');
  let unlisten = null;
  let authorization = null;
  try {
    fillMissingSpeech(workspace, asObject(blueprintRecord?.blueprint));
    workspace.last_error = null;
    workspace.last_notice = null;
    workspace.active = true;
    const ids = asList(selection?.ids);
    if (guide.capcut && typeof guide.capcut === 'object') {
      const assets = asObject(workspace.assets);
      guide.capcut.assets = ids.map((assetId) => assets[assetId]).filter(Boolean);
    }
    await saveProductionGuide(guide);

    const started = signature();
    const unchanged = () => signature() === started;
    const stop = async (notice) => {
      workspace.last_notice = notice;
      status(notice);
      await saveProductionGuide(guide);
      return false;
    };
    status(TEXT.start);
    const request = { productionGuideId: id, assetUuids: ids, requestUuid: null, quoteOnly: true };
    let quote;
    try {
      quote = await quoteCapcutPrep(request);
    } catch (error) {
      throw new Error(TEXT.quoteFailed + errorMessage(error));
    }
    if (!unchanged()) return await stop(TEXT.changedBeforeStart);

    let job = quote?.job ?? null;
    if (!job) {
      const price = asObject(quote?.quote);
      const chargeDue = Number(quote?.duration_seconds) > 0;
      if (chargeDue) {
        const question = `New audio transcription: ${price.required_credits} credits for ${quote.new_asset_count} new recording(s), `
          + `${price.quantity} started minute(s). ${quote.cached_asset_count} saved transcript(s) reused at no extra charge. `
          + 'Local clips and timeline updates are free. Continue?';
        if (!globalThis.confirm(question)) return await stop(TEXT.declined);
        authorization = await authorizeCapcutPrep(quote.duration_seconds, quote.assets ?? null);
      }
      if (!unchanged()) {
        // Here a failed cancellation fails the run: the user must not believe it was given back.
        if (authorization) {
          const unused = authorization;
          authorization = null;
          await cancelCapcutPrep(unused.request_uuid);
        }
        return await stop(TEXT.changedAfterAuthorization);
      }
      unlisten = await listen('capcut-local-progress', (event) => {
        const payload = event?.payload ?? {};
        if (String(payload.production_guide_id) === String(id)) status(String(payload.message ?? ''));
      });
      try {
        job = await startCapcutPrep({ ...request, quoteOnly: false, requestUuid: authorization?.request_uuid ?? null });
      } catch (error) {
        if (authorization) {
          try {
            await cancelCapcutPrep(authorization.request_uuid);
          } catch {
            // The start's own failure is what the caller must hear.
          }
        }
        throw error;
      }
    }

    const record = async () => {
      if (unchanged()) recordWorkspaceJob(guide, job);
      await saveProductionGuide(guide);
    };
    await record();
    for (let polls = 0; polls < STATUS_LIMIT && SETTLING.has(job?.status); polls += 1) {
      status(job.status === 'refund_pending' ? TEXT.refund : TEXT.settling);
      await sleep(STATUS_INTERVAL_MS);
      job = await capcutPrepStatus(job.job_uuid);
      await record();
    }
    if (job?.status !== 'completed') throw new Error(unfinishedJobText(job));

    workspace.processing_pending = !unchanged();
    await saveProductionGuide(guide);
    status(asObject(job.result).has_audio_placeholders === true ? TEXT.placeholders : TEXT.prepared);
    return true;
  } finally {
    if (unlisten) unlisten();
    preparingGuides.delete(id);
  }
}

/** The hook the controller hands to the workspace page for one mounted guide; `status` is the
 * workspace status function or the options of `prepareWorkspaceMedia`. */
export function workspacePrepareHook(guide, blueprintRecord, status = {}) {
  const options = typeof status === 'function' ? { status } : status;
  return (selection) => prepareWorkspaceMedia(guide, blueprintRecord, selection, options);
}
