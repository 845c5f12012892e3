// Turning a Blueprint into a Production Guide for one destination: the preferences or
// footage question, the credit check, the paid guide job with its processing page, and
// the saved guide opening in its view. A failure returns to the Blueprint view with its
// text in the "Create Your Video" status line.

import { PageState } from '../common/state.js';
import {
  authorizeProductionGuide, createProductionGuideJob, listProductionGuides, productionGuideJobResult, productionGuideJobStatus,
} from '../api/guides.js';
import { escapeHtml } from '../common/escape.js';
import { showStatus } from '../common/status.js';
import { showRoute } from '../common/navigation.js';
import { requestPlanQuote } from '../library/plan-quote.js';
import { chooseFootageMode } from './footage-mode.js';
import { saveProductionGuide } from '../guides/guide-record.js';
import { CREATABLE_DESTINATIONS, destinationKey, guideVersions } from './guide-destinations.js';
import { blueprintChosenPresenter, createdGuideRecord } from './created-guide.js';
import { loadGuidePreferences } from './guide-preferences.js';
import { choosePreparation } from './guide-prep-dialog.js';
import { errorText } from '../common/error-text.js';
import { onSignOut, sleep } from '../common/account-session.js';

export const CREATE_STATUS = '#blueprint-create-video-status';
const POLL_MS = 1500;

// Paid work is single-flight: one creation per Blueprint and destination at a time. The
// registry lives as long as the page, so a redrawn section finds the running creation.
const runningCreations = new Set();
onSignOut(() => runningCreations.clear());
const flightKey = (record, key) => `${record.blueprint_id}\u0000${key}`;

export function isGuideCreationRunning(record, key) {
  return runningCreations.has(flightKey(record, key));
}


async function readGuides() {
  try {
    return await listProductionGuides();
  } catch {
    return [];
  }
}

export function openProductionGuide(id) {
  PageState.productionGuideId = id;
  showRoute('production_guide_view');
}

export async function openGuideCreation(record, guideType, platformKey, name, regenerate = false) {
  const key = destinationKey(guideType, platformKey);
  if (!CREATABLE_DESTINATIONS.includes(key)) {
    globalThis.alert('This platform is coming soon. Choose Record Myself or CapCut.');
    return;
  }
  if (isGuideCreationRunning(record, key)) return;
  PageState.productionGuides = await readGuides();
  const versions = guideVersions(PageState.productionGuides, record.blueprint_id, key);
  if (versions.length > 0 && !regenerate) {
    openProductionGuide(versions[0].production_guide_id);
    return;
  }
  if (key === 'capcut') {
    const previous = (versions[0] && versions[0].visual_preferences && versions[0].visual_preferences.footage_mode) || 'record_myself';
    chooseFootageMode(escapeHtml, previous, (mode) => createProductionGuide(record, guideType, platformKey, name, {
      destination: 'capcut',
      footage_mode: mode,
      presenter: mode === 'all_ai' ? 'kelvaro_avatar' : 'self',
      master_visual: false,
      scene_references: true,
    }, regenerate), regenerate ? 'Regenerate CapCut Guide' : 'Create CapCut Guide');
    return;
  }
  const preferences = await loadGuidePreferences(key);
  if (record.references && record.references.no_avatar_selected === true) preferences.presenter = 'no_avatar';
  preferences.avatar_source = blueprintChosenPresenter(record) ? 'blueprint' : 'regenerate';
  const chosen = await choosePreparation(key, name, preferences, regenerate);
  if (chosen) await createProductionGuide(record, guideType, platformKey, name, chosen, regenerate);
}

function showProcessingPage(record, guideType, platformKey, name) {
  const page = globalThis.document && globalThis.document.getElementById('page');
  if (!page) return;
  const body = record.blueprint || {};
  const heading = guideType === 'self_shoot' ? 'Simplifying your Blueprint' : `Preparing for ${name || platformKey || 'Production Guide'}`;
  const title = body.title ? `<strong>${escapeHtml(body.title)}</strong>` : 'your Blueprint';
  page.innerHTML = `<div class="blueprint-processing">
  <span class="kv-spinner" aria-hidden="true"></span>
  <div class="eyebrow">Production Guide</div>
  <h1 class="page-title">${escapeHtml(heading)}</h1>
  <p>Turning ${title} into only the information needed for this creation path.</p>
  <div id="production-guide-processing-status" class="status" role="status">Preparing your Production Guide…</div>
</div>`;
}

function processingStatus(status) {
  if (status === 'queued') return 'Waiting for Production Guide worker…';
  if (status === 'processing') return 'Converting the Blueprint…';
  return String(status ?? '');
}

// Checks at once and again 1.5 s after each answer that is not final, without a limit.
async function waitForGuideJob(jobUuid) {
  for (;;) {
    const job = await productionGuideJobStatus(jobUuid);
    if (job.status === 'completed') return;
    if (job.status === 'failed') throw new Error(job.error_message || 'Production Guide generation failed.');
    const line = globalThis.document && globalThis.document.getElementById('production-guide-processing-status');
    if (line) line.textContent = processingStatus(job.status);
    await sleep(POLL_MS);
  }
}

export async function createProductionGuide(record, guideType, platformKey, name, preferences, regenerate = false) {
  const key = destinationKey(guideType, platformKey);
  const flight = flightKey(record, key);
  if (runningCreations.has(flight)) return;
  runningCreations.add(flight);
  try {
    PageState.productionGuideError = null;
    showStatus(CREATE_STATUS, 'Authorizing Production Guide…');
    const guides = await readGuides();
    const versions = guideVersions(guides, record.blueprint_id, key);
    if (versions.length > 0 && !regenerate) {
      PageState.productionGuides = guides;
      openProductionGuide(versions[0].production_guide_id);
      return;
    }
    const body = record.blueprint || {};
    await requestPlanQuote(0, platformKey || 'self_shoot', { presenter: 'no_avatar', master: false, scenes: false }, {
      sceneCount: Array.isArray(body.scenes) ? body.scenes.length : 0,
      includeAnalysis: false,
      includeBlueprint: false,
      reuseAvatar: Boolean(blueprintChosenPresenter(record)),
      includeGuide: true,
      avatarOptionCount: 0,
    });
    const requestUuid = await authorizeProductionGuide(guideType, platformKey ?? null);
    showStatus(CREATE_STATUS, 'Creating your Production Guide…');
    const jobUuid = await createProductionGuideJob({
      requestUuid,
      blueprintId: record.blueprint_id,
      blueprintJobUuid: record.job_uuid,
      guideType,
      platformKey: platformKey ?? null,
      blueprint: { ...body, _production_guide_visual_preferences: preferences || null },
    });
    if (!jobUuid) throw new Error('Production Guide job UUID missing.');
    showProcessingPage(record, guideType, platformKey, name);
    await waitForGuideJob(jobUuid);
    const result = await productionGuideJobResult(jobUuid);
    const guide = createdGuideRecord({
      record, guideType, platformKey, platformName: name, preferences, result, jobUuid, guides: PageState.productionGuides,
    });
    await saveProductionGuide(guide);
    openProductionGuide(guide.production_guide_id);
  } catch (error) {
    PageState.productionGuideError = errorText(error);
    PageState.blueprintId = record.blueprint_id;
    showRoute('blueprint_view');
  } finally {
    runningCreations.delete(flight);
  }
}
