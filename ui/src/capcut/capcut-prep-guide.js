// The CapCut guide view's side of a local preparation: Prepare (quote, the charge question,
// authorisation, the job while its progress events show), following the job's status until it
// settles, and Send. The view hands in what only it knows how to do: `rerender()` draws the
// guide view again, `referenceImages(guide)` runs its reference-image step.

import { PageState, preparingGuides } from '../common/state.js';
import { listen } from '../api/native.js';
import {
  authorizeCapcutPrep, cancelCapcutPrep, capcutPrepStatus, installCapcutProject, quoteCapcutPrep, startCapcutPrep,
} from '../api/capcut.js';
import { saveProductionGuide } from '../guides/guide-record.js';
import { CHECKING_PRICE_TEXT, RUNNING_STATUSES } from './capcut-prep-status.js';
import { errorMessage } from '../common/error-text.js';
import { onSignOut } from '../common/account-session.js';

export const POLL_INTERVAL_MS = 2000;
// Followers of CapCut preparation jobs by guide id: a marker, then the pending status timer.
export const capcutPollers = new Map();
onSignOut(() => {
  for (const timer of capcutPollers.values()) if (timer !== true) clearTimeout(timer);
  capcutPollers.clear();
});
const ALREADY_PREPARING = 'This project is already being prepared locally.';
const PREPARING_TEXT = 'Preparing footage locally…';
const PROGRESS_EVENT = 'capcut-local-progress';

const guideId = (guide) => guide?.production_guide_id;

function capcutOf(guide) {
  if (!guide.capcut || typeof guide.capcut !== 'object') guide.capcut = { storage_mode: 'local' };
  return guide.capcut;
}

/** Whether the page still shows this guide's view, so a redraw belongs to it. */
export function onGuideView(guide) {
  return PageState.route === 'production_guide_view' && String(PageState.productionGuideId) === String(guideId(guide));
}

function showLine(doc, text) {
  const line = doc?.getElementById?.('capcut-status');
  if (line) line.textContent = text;
}

function rerenderOnGuide(guide, view) {
  if (onGuideView(guide)) view.rerender?.();
}

// The reference-image step belongs to a guide whose scene workspace does not hold its media;
// its failure is kept for the error box and never fails the preparation itself.
async function referenceStep(guide, view) {
  const capcut = capcutOf(guide);
  if (guide.scene_workspace?.active || capcut.images_ready || !view.referenceImages) return;
  try {
    await view.referenceImages(guide);
  } catch (error) {
    capcut.image_error = errorMessage(error);
    await saveProductionGuide(guide);
  }
}

async function followStep(guide, view) {
  const id = guideId(guide);
  const capcut = capcutOf(guide);
  try {
    capcut.job = await capcutPrepStatus(capcut.job?.job_uuid);
    await saveProductionGuide(guide);
    if (RUNNING_STATUSES.has(capcut.job?.status)) {
      rerenderOnGuide(guide, view);
      capcutPollers.set(id, setTimeout(() => { followStep(guide, view); }, POLL_INTERVAL_MS));
      return;
    }
    capcutPollers.delete(id);
    if (capcut.job?.status === 'completed') await referenceStep(guide, view);
  } catch (error) {
    capcutPollers.delete(id);
    capcut.error = errorMessage(error);
    try {
      await saveProductionGuide(guide);
    } catch {
      // The failure is on screen; the record keeps the job as last stored.
    }
  }
  rerenderOnGuide(guide, view);
}

/**
 * Follows `capcut.job` until it leaves the running statuses, one follower per guide; requests
 * go on every 2,000 ms when the user leaves the guide, only the redraw is skipped. Never fails;
 * the promise settles after the first status request.
 */
export function pollCapcutPreparation(guide, view = {}) {
  const id = guideId(guide);
  if (capcutPollers.has(id)) return Promise.resolve();
  capcutPollers.set(id, true);
  return followStep(guide, view);
}

function disable(doc, ids) {
  for (const id of ids) {
    const button = doc?.getElementById?.(id);
    if (button) button.disabled = true;
  }
}

/** The guide view's Prepare for the recordings chosen there (`capcut.assets`). */
export async function prepareCapcutProject(guide, view = {}, doc = globalThis.document) {
  const id = guideId(guide);
  if (preparingGuides.has(id)) throw new Error(ALREADY_PREPARING);
  preparingGuides.set(id, 'guide');
  let unlisten = null;
  try {
    const capcut = capcutOf(guide);
    disable(doc, ['capcut-upload', 'capcut-send']);
    capcut.progress = CHECKING_PRICE_TEXT;
    showLine(doc, CHECKING_PRICE_TEXT);
    const assetUuids = (Array.isArray(capcut.assets) ? capcut.assets : []).map((asset) => asset?.asset_uuid);
    const request = { productionGuideId: id, assetUuids, requestUuid: null, quoteOnly: true };
    const quote = await quoteCapcutPrep(request);

    // An earlier job for the same guide, media and inputs: shown or followed, never charged.
    if (quote?.job) {
      capcut.job = quote.job;
      await saveProductionGuide(guide);
      if (quote.job.status === 'completed') await referenceStep(guide, view);
      else if (RUNNING_STATUSES.has(quote.job.status)) pollCapcutPreparation(guide, view);
      return;
    }

    const price = quote?.quote ?? {};
    const question = `Video Prep: ${price.required_credits} credits for ${price.quantity} started source minute(s). `
      + 'Reference-image generation uses your existing image prices. Continue?';
    if (!globalThis.confirm(question)) return;

    unlisten = await listen(PROGRESS_EVENT, (event) => {
      const payload = event?.payload ?? {};
      if (String(payload.production_guide_id) !== String(id)) return;
      if (String(PageState.productionGuideId) !== String(id)) return;
      capcut.progress = String(payload.message ?? '');
      showLine(doc, capcut.progress);
    });
    showLine(doc, PREPARING_TEXT);
    const authorization = await authorizeCapcutPrep(quote?.duration_seconds, quote?.assets ?? null);
    try {
      capcut.job = await startCapcutPrep({ ...request, quoteOnly: false, requestUuid: authorization?.request_uuid });
      await saveProductionGuide(guide);
      pollCapcutPreparation(guide, view);
    } catch (error) {
      // The authorisation was not used by a finished job: give it back, then report.
      try {
        await cancelCapcutPrep(authorization?.request_uuid);
      } catch {
        // The preparation's own failure is what the user must see.
      }
      throw error;
    }
  } finally {
    if (unlisten) unlisten();
    preparingGuides.delete(id);
  }
}

/** The guide view's Send: installs the completed job as a new CapCut project. */
export async function sendCapcutProject(guide) {
  const capcut = capcutOf(guide);
  capcut.last_install = await installCapcutProject(capcut.job?.job_uuid, guideId(guide));
  await saveProductionGuide(guide);
  return capcut.last_install;
}
