// Following a Blueprint job on the service: the processing page, the poll after a setup,
// the resume of a pending job and the failure page. Finishing a completed job (fetching
// its result and saving the record) runs once per job in the page, so two followers of one
// job leave one record.

import { PageState } from '../common/state.js';
import { blueprintJobResult, blueprintJobStatus, listBlueprints, saveBlueprint, scriptReviewContext } from '../api/blueprints.js';
import { escapeHtml } from '../common/escape.js';
import { refreshBootstrap } from '../account/bootstrap.js';
import { showRoute } from '../common/navigation.js';
import { openScriptReview } from './script-review.js';
import { contextRecord, setupRecord } from './blueprint-records.js';
import { errorMessage } from '../common/error-text.js';
import { onSignOut, sleep } from '../common/account-session.js';

export const POLL_MS = 2000;
export const CONFIRMED_POLL_MS = 1000;
export const RESUME_CHECKS = 900;


const finishing = new Map();
onSignOut(() => finishing.clear());

export async function reloadBlueprints() {
  PageState.blueprints = await listBlueprints();
}

// reuseStored: a Blueprint already stored for the job is the answer, nothing is saved.
// makeRecord(body, stored) builds the record otherwise.
export function finishBlueprintJob(jobUuid, makeRecord, { reuseStored = true } = {}) {
  if (finishing.has(jobUuid)) return finishing.get(jobUuid);
  const run = (async () => {
    const stored = await listBlueprints();
    const existing = stored.find((item) => item && item.job_uuid === jobUuid);
    if (existing && reuseStored) return existing;
    const record = makeRecord(await blueprintJobResult(jobUuid), stored);
    await saveBlueprint(record);
    return record;
  })();
  finishing.set(jobUuid, run);
  // A failed finish may be tried again; a finished one is answered from here from now on.
  run.catch(() => finishing.delete(jobUuid));
  return run;
}

function processingStatus(text) {
  const line = document.querySelector('[data-bp-processing-status]');
  if (line) line.textContent = text;
}

export function showBlueprintProcessing(jobUuid, sourceType, hasProduct) {
  const page = document.getElementById('page');
  if (!page) return;
  const adapting = `Adapting ${sourceType === 'comparison' ? 'the shared Tessary patterns' : 'the Tessary'} ${hasProduct ? 'to your selected Product/Service' : 'using the reference video’s subject'}.`;
  page.innerHTML = `<div class="bp-processing" data-bp-job="${escapeHtml(jobUuid)}">
  <div class="kv-spinner" aria-hidden="true"></div>
  <div class="eyebrow">Blueprint generation</div>
  <h1 class="page-title">Building your Blueprint</h1>
  <p>${escapeHtml(adapting)}</p>
  <ol class="bp-steps">
    <li class="done">Tessary intelligence</li>
    <li class="done">${hasProduct ? 'Product context' : 'Reference subject'}</li>
    <li class="current">Script &amp; scene plan</li>
    <li>Production prompts</li>
  </ol>
  <p class="status" role="status" data-bp-processing-status>${hasProduct ? 'Researching product facts and preparing the script…' : 'Preparing the script…'}</p>
</div>`;
}

class JobFailure extends Error {}

function statusWord(status, processingText) {
  if (status === 'queued') return 'Waiting for Blueprint worker…';
  if (status === 'processing') return processingText;
  return String(status ?? '');
}

async function openNewBlueprint(record) {
  await reloadBlueprints();
  PageState.blueprintId = record.blueprint_id;
}

// The poll after a setup: no limit on the checks. `retrySetup` starts the setup again
// after a job failure.
export async function pollBlueprintJob(jobUuid, setup, retrySetup) {
  const hasProduct = setup.selectedProductId !== 'none';
  try {
    for (;;) {
      const job = await blueprintJobStatus(jobUuid);
      if (job.status === 'awaiting_script') {
        if (await openScriptReview(jobUuid, null)) {
          await sleep(CONFIRMED_POLL_MS);
          continue;
        }
        showRoute('blueprints');
        return;
      }
      processingStatus(statusWord(job.status, 'Generating script, scenes and production directions…'));
      if (job.status === 'completed') {
        const record = await finishBlueprintJob(jobUuid, (body) => setupRecord(setup, jobUuid, body));
        await openNewBlueprint(record);
        refreshBootstrap().catch(() => {});
        showRoute('blueprint_view');
        return;
      }
      if (job.status === 'failed') throw new JobFailure(job.error_message || 'Blueprint generation failed.');
      await sleep(POLL_MS);
    }
  } catch (error) {
    console.error('Blueprint generation failed', error);
    showBlueprintFailure({
      jobUuid,
      error,
      jobFailed: error instanceof JobFailure,
      retry: error instanceof JobFailure
        ? retrySetup
        : () => {
          showBlueprintProcessing(jobUuid, setup.sourceType, hasProduct);
          return pollBlueprintJob(jobUuid, setup, retrySetup);
        },
    });
  }
}

export function showBlueprintFailure({ jobUuid, error, jobFailed, retry }) {
  const page = document.getElementById('page');
  if (!page) return;
  const text = 'Your Blueprint may still be running. Retry to check the same job; this will not start another Blueprint.';
  page.innerHTML = `<div class="bp-failure card">
  <h1 class="page-title">${jobFailed ? 'We couldn’t finish this Blueprint' : 'We couldn’t check your Blueprint'}</h1>
  <p data-bp-failure-text>${jobFailed ? `Your Tessary and product are saved. ${escapeHtml(errorMessage(error))}<br>Job ID: ${escapeHtml(jobUuid)}` : escapeHtml(text)}</p>
  <div class="page-actions">
    <button type="button" class="btn btn-primary" data-bp-retry>Retry</button>
    <button type="button" class="btn" data-bp-back-setup>Back to setup</button>
  </div>
</div>`;
  let retried = false;
  page.querySelector('[data-bp-retry]').addEventListener('click', (event) => {
    // One retry per failure page: a new job costs credits.
    if (retried) return;
    retried = true;
    event.currentTarget.disabled = true;
    retry();
  });
  page.querySelector('[data-bp-back-setup]').addEventListener('click', () => showRoute('blueprint_setup'));
}

// Continues one pending job: its review when it waits for one, then up to 900 checks.
export async function resumeBlueprintJob(jobUuid) {
  const { context, jobStatus } = await scriptReviewContext(jobUuid);
  if (jobStatus === 'awaiting_script') {
    if (!(await openScriptReview(jobUuid, null))) {
      showRoute('blueprints');
      return;
    }
  }
  const hasProduct = context.product_service_id !== undefined && context.product_service_id !== null;
  showBlueprintProcessing(jobUuid, context.source_type, hasProduct);
  processingStatus('Your script is confirmed. Preparing scenes and production directions…');
  for (let check = 0; check < RESUME_CHECKS; check += 1) {
    await sleep(POLL_MS);
    const job = await blueprintJobStatus(jobUuid);
    if (job.status === 'completed') {
      processingStatus('Blueprint ready. Opening your saved plan…');
      const record = await finishBlueprintJob(jobUuid, (body, stored) => contextRecord({
        context, jobUuid, body, existing: stored.find((item) => item && item.job_uuid === jobUuid) || null,
      }), { reuseStored: false });
      await openNewBlueprint(record);
      showRoute('blueprint_view');
      return;
    }
    processingStatus(statusWord(job.status, 'Preparing scenes and production directions from your confirmed script…'));
    if (job.status === 'failed') throw new Error(job.error_message || 'Scene planning failed.');
  }
  throw new Error('Scene planning is still running. Return to Blueprints to continue.');
}
