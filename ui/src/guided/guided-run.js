// The guided plan run: from the form's answers to a saved Production Guide, through the
// source video, its analysis, a Blueprint (pausing for the script review) and the guide.
// Each run draws only into its own progress page, found by the run's id.

import { PageState } from '../common/state.js';
import {
  authorizeVideoAnalysis, createVideoAnalysis, findLocalVideoBySha256, listLocalVideos, quoteVideoAnalysis,
  removeAnalysisAudio, syncVideoAnalysis, transcribeVideoAudio,
} from '../api/library.js';
import { bundledDenoPath, ensureEvidenceDirectory, listFormats } from '../api/desktop.js';
import { authorizeBlueprintGeneration, blueprintJobStatus, createBlueprintJob } from '../api/blueprints.js';
import {
  authorizeProductionGuide, createProductionGuideJob, productionGuideJobResult, productionGuideJobStatus,
} from '../api/guides.js';
import { listProducts } from '../api/products.js';
import { escapeHtml } from '../common/escape.js';
import { showStatus } from '../common/status.js';
import { showRoute } from '../common/navigation.js';
import { platformProfile } from '../common/platforms.js';
import { markSignupSourceAnalyzed } from '../library/video-inbox.js';
import { findImportedVideoByUrl } from '../library/import-rules.js';
import { confirmDuplicateVideo } from '../library/duplicate-dialog.js';
import { openExistingVideo } from '../library/open-existing.js';
import { importAndPrepareVideo, extractSpeechAudio } from '../library/prepare-video.js';
import { probeWebVideo, downloadWebVideo } from '../library/downloader.js';
import { analysisStarting, claimAnalysisStart, releaseAnalysisStart } from '../library/analysis-guard.js';
import { IN_PROGRESS_STATUSES } from '../library/video-status.js';
import { productionSceneList } from '../tessary/scene-list.js';
import { saveProductionGuide } from '../guides/guide-record.js';
import { showGuideImageProcessing } from '../heygen/heygen-processing.js';
import { openScriptReview } from '../blueprints/script-review.js';
import { finishBlueprintJob, reloadBlueprints } from '../blueprints/blueprint-jobs.js';
import { requestPlanQuote } from '../library/plan-quote.js';
import { guidedBlueprintRecord, guidedBlueprintSource, guidedGuideRecord, guideTypeOf, guideVisualPreferences } from '../blueprints/guided-records.js';
import { errorMessage, errorText } from '../common/error-text.js';
import { sleep } from '../common/account-session.js';

export const STAGES = ['Analyze Video', 'Build Tessary', 'Create Blueprint', 'Build Guide', 'Prepare Visuals'];
export const LIMITS = { analysisPolls: 240, analysisMs: 2000, blueprintPolls: 900, blueprintMs: 2000, guidePolls: 180, guideMs: 1500 };
const MAX_SECONDS = 180;
const FORM_STATUS = '#reverse-status';
const BLOCKED_DOWNLOAD = 'The video host blocked this download. Kelvaro could not retrieve this video.';

const tooLong = (seconds) => `This video is ${Math.round(Number(seconds))} seconds long. Create Production Guide supports videos up to 180 seconds.`;

export class ScriptReviewPaused extends Error {
  constructor() {
    super('Script review saved for later.');
    this.name = 'ScriptReviewPaused';
  }
}

let runCount = 0;

const TEXTS = {
  open: [0, 'Analyzing your source video', 'Downloading the video locally, preparing representative evidence and running Kelvaro analysis.', 'What is a Tessary?', 'A Tessary captures the reusable creative structure behind the source video—hook, pacing, scenes, messaging, visuals and audio.'],
  file: [0, 'Analyzing your source video', 'Preparing your selected local video.', 'What is a Tessary?', 'A Tessary captures the reusable creative structure behind the source video.'],
  address: [0, 'Analyzing your source video', 'Downloading locally and preparing evidence.', 'What is a Tessary?', 'A Tessary captures the reusable creative structure behind the source video.'],
  analysing: [0, 'Analyzing your source video', 'Finding the hook, structure, pacing, messaging, visuals and audio.', 'What is a Tessary?', 'A Tessary captures the reusable creative structure behind the source video—without copying its subject matter.'],
  tessary: [1, 'Tessary ready', 'Kelvaro has identified the reusable creative structure.', 'Tessary ready', 'You can inspect this Tessary later in Video Library. The fast path keeps moving.'],
  saved: [2, 'Blueprint ready', 'Your new video plan has been created.', 'Blueprint ready', 'The Blueprint is saved and can be inspected or reused later.'],
};

// The progress page of one run; every update looks its elements up and skips missing ones.
function progressPage(runId, platformName, productLabel) {
  const root = () => document.querySelector(`[data-guided-run="${runId}"]`);
  const page = document.getElementById('page');
  if (page) {
    page.innerHTML = `<div class="guided-run" data-guided-run="${runId}">
  <div class="page-header">
    <div><h1 class="page-title">Preparing your ${escapeHtml(platformName)} Production Guide</h1>
    <p>Kelvaro is handling the workflow automatically for <strong>${escapeHtml(productLabel)}</strong>.</p></div>
    <button type="button" class="btn" data-guided-return>Return to Create Production Guide</button>
  </div>
  <ol class="guided-stages">${STAGES.map((stage, index) => `<li data-guided-stage="${index}"><span class="guided-stage-mark">${index + 1}</span> ${escapeHtml(stage)}</li>`).join('')}</ol>
  <div class="guided-body">
    <section class="card guided-current">
      <span class="kv-spinner" aria-hidden="true"></span>
      <div class="muted" data-guided-step></div>
      <h2 data-guided-title></h2>
      <p data-guided-text></p>
      <p class="status" role="status" aria-live="polite" data-guided-live></p>
    </section>
    <aside class="card guided-learn">
      <div class="eyebrow">What's being created?</div>
      <h3 data-guided-learn-title></h3>
      <p data-guided-learn-text></p>
      <button type="button" class="btn btn-compact" data-guided-watch>Watch 45-sec overview</button>
      <p class="muted hidden" data-guided-watch-note>Short Kelvaro overview video will open here. Processing continues in the background.</p>
    </aside>
  </div>
  <div class="status error hidden" role="alert" data-guided-error></div>
</div>`;
    page.querySelector('[data-guided-return]').addEventListener('click', () => showRoute('home'));
    page.querySelector('[data-guided-watch]').addEventListener('click', () => page.querySelector('[data-guided-watch-note]').classList.remove('hidden'));
  }
  const set = (selector, text) => {
    const element = root() && root().querySelector(selector);
    if (element) element.textContent = text;
  };
  return {
    root,
    stage([index, title, text, learnTitle, learnText]) {
      const element = root();
      if (!element) return;
      for (const item of element.querySelectorAll('[data-guided-stage]')) {
        const at = Number(item.getAttribute('data-guided-stage'));
        item.className = at < index ? 'done' : at === index ? 'active' : '';
        item.querySelector('.guided-stage-mark').textContent = at < index ? '✓' : String(at + 1);
      }
      set('[data-guided-step]', `Step ${index + 1} of ${STAGES.length}`);
      set('[data-guided-title]', title);
      set('[data-guided-text]', text);
      set('[data-guided-learn-title]', learnTitle);
      set('[data-guided-learn-text]', learnText);
    },
    live(text) {
      set('[data-guided-live]', text);
    },
    fail(error) {
      const box = root() && root().querySelector('[data-guided-error]');
      if (!box) {
        globalThis.alert(errorText(error));
        return;
      }
      showStatus(`[data-guided-run="${runId}"] [data-guided-error]`, errorText(error), 'error');
    },
  };
}

async function reloadVideos() {
  const list = await listLocalVideos();
  if (list) PageState.videos = list;
}

function replaceVideo(video) {
  if (!video) return;
  const index = PageState.videos.findIndex((item) => item && item.video_id === video.video_id);
  if (index >= 0) PageState.videos[index] = video;
  else PageState.videos.unshift(video);
}

const analysed = (video) => Boolean(video) && video.status === 'tessary_ready' && Boolean(video.tessary);

async function sourceVideo(input, progress) {
  if (input.sourceVideoId) {
    const video = PageState.videos.find((item) => item && item.video_id === input.sourceVideoId && analysed(item));
    if (!video) throw new Error('The saved analyzed video is unavailable. Choose another source.');
    return video;
  }
  if (input.localPath) {
    progress.stage(TEXTS.file);
    progress.live('Importing the selected video…');
    const video = await importAndPrepareVideo(input.localPath, null, (message) => progress.live(message), null);
    await reloadVideos();
    if (Number(video.duration_seconds) > MAX_SECONDS) throw new Error(tooLong(video.duration_seconds));
    return video;
  }
  const known = findImportedVideoByUrl(input.url, PageState.videos);
  if (known) return known;
  progress.stage(TEXTS.address);
  const deno = await bundledDenoPath();
  progress.live('Checking video length…');
  const probe = await probeWebVideo(input.url, deno);
  if (Number(probe.duration) > MAX_SECONDS) throw new Error(tooLong(probe.duration));
  progress.live('Downloading source video locally…');
  const download = await downloadWebVideo(input.url, deno, BLOCKED_DOWNLOAD);
  if (!download || !download.path) throw new Error('Downloader did not return a file path.');
  const video = await importAndPrepareVideo(download.path, input.url, (message) => progress.live(message), download.title || probe.title || null);
  await reloadVideos();
  if (Number(video.duration_seconds) > MAX_SECONDS) throw new Error(tooLong(video.duration_seconds));
  return video;
}

// Starts the paid analysis unless the library is already starting or following it.
async function startAnalysis(video, progress) {
  const id = video.video_id;
  if (PageState.pollers.has(id) || analysisStarting(id) || IN_PROGRESS_STATUSES.has(video.status)) return;
  if (!claimAnalysisStart(id)) return;
  try {
    progress.live('Checking analysis pricing and authorizing…');
    await quoteVideoAnalysis(id);
    const authorization = await authorizeVideoAnalysis(id);
    const folder = await ensureEvidenceDirectory(id);
    const audioPath = `${String(folder).replace(/\\/g, '/').replace(/\/$/, '')}/analysis_audio.wav`;
    progress.live('Preparing speech and audio intelligence…');
    try {
      const code = await extractSpeechAudio(video, audioPath);
      if (code === 0) {
        await transcribeVideoAudio(id, authorization && authorization.request_uuid, audioPath);
      }
    } finally {
      await removeAnalysisAudio(audioPath).catch(() => {});
    }
    progress.live('Submitting sampled evidence for Tessary analysis…');
    await createVideoAnalysis(id);
  } finally {
    releaseAnalysisStart(id);
  }
}

async function analyse(video, progress) {
  if (analysed(video)) {
    await markSignupSourceAnalyzed(video);
    return video;
  }
  progress.stage(TEXTS.analysing);
  await startAnalysis(video, progress);
  for (let poll = 0; poll < LIMITS.analysisPolls; poll += 1) {
    await sleep(LIMITS.analysisMs);
    const current = await syncVideoAnalysis(video.video_id);
    replaceVideo(current);
    if (current && current.status === 'tessary_ready') {
      await markSignupSourceAnalyzed(current);
      return current;
    }
    if (current && current.status === 'analysis_failed') throw new Error(current.analysis_error || 'Video analysis failed.');
    progress.live('Analyzing hook, structure, pacing, visuals and messaging…');
  }
  throw new Error('Video analysis timed out.');
}

async function makeBlueprint(input, video, progress) {
  const hasProduct = input.productId !== 'none';
  progress.stage([2, 'Creating your Blueprint', hasProduct ? `Applying the Tessary to ${input.productName}.` : 'Using the reference video’s subject.', 'What is a Blueprint?', 'A Blueprint turns the Tessary into a new script, scenes and creative direction.']);
  const [productList, formats] = await Promise.all([listProducts(), listFormats()]);
  const product = hasProduct ? productList.find((item) => item && Number(item.id) === Number(input.productId)) : null;
  if (hasProduct && !product) throw new Error('Selected Product / Service was not found.');
  const wanted = String((video.tessary.primary_format && video.tessary.primary_format.format_name) || '').toLowerCase();
  const format = formats.find((item) => item && wanted && String(item.name ?? '').toLowerCase() === wanted) || null;
  progress.live('Authorizing Blueprint generation…');
  const requestUuid = await authorizeBlueprintGeneration();
  const jobUuid = await createBlueprintJob({
    requestUuid,
    sourceType: 'single_tessary',
    productServiceId: hasProduct ? Number(input.productId) : null,
    formatId: format ? Number(format.id) : null,
    source: guidedBlueprintSource({ video, productId: input.productId, options: input.options }, productionSceneList),
  });
  if (!jobUuid) throw new Error('Blueprint job UUID missing.');
  for (let poll = 0; poll < LIMITS.blueprintPolls; poll += 1) {
    await sleep(LIMITS.blueprintMs);
    const job = await blueprintJobStatus(jobUuid);
    if (job.status === 'awaiting_script') {
      if (!(await openScriptReview(jobUuid, null))) throw new ScriptReviewPaused();
      continue;
    }
    if (job.status === 'completed') {
      const record = await finishBlueprintJob(jobUuid, (body) => guidedBlueprintRecord({ video, productId: input.productId, product, format, jobUuid, body }));
      await reloadBlueprints();
      return record;
    }
    if (job.status === 'failed') throw new Error(job.error_message || 'Blueprint generation failed.');
    progress.live(hasProduct ? 'Writing the product-specific script, scenes and creative direction…' : 'Writing the script, scenes and creative direction…');
  }
  throw new Error('Blueprint generation timed out.');
}

async function makeGuide(input, video, blueprint, progress, platformName) {
  await requestPlanQuote(video.duration_seconds, input.platform, { presenter: 'no_avatar', master: false, scenes: false }, { includeAnalysis: false, includeBlueprint: false, includeGuide: true });
  progress.stage([3, 'Building your Production Guide', `Formatting everything for ${platformName}.`, 'What is a Production Guide?', 'The Production Guide packages the script, prompts and visual references for the way you chose to make the video.']);
  progress.live(`Authorizing ${platformName} Production Guide…`);
  const guideType = guideTypeOf(input.platform);
  const platformKey = input.platform === 'self_shoot' ? null : input.platform;
  const requestUuid = await authorizeProductionGuide(guideType, platformKey);
  const jobUuid = await createProductionGuideJob({
    requestUuid,
    blueprintId: blueprint.blueprint_id,
    blueprintJobUuid: blueprint.job_uuid,
    guideType,
    platformKey,
    blueprint: { ...(blueprint.blueprint || {}), _production_guide_visual_preferences: guideVisualPreferences(input.platform, input.options) },
  });
  if (!jobUuid) throw new Error('Production Guide job UUID missing.');
  for (let poll = 0; poll < LIMITS.guidePolls; poll += 1) {
    await sleep(LIMITS.guideMs);
    const job = await productionGuideJobStatus(jobUuid);
    if (job.status === 'completed') {
      const result = await productionGuideJobResult(jobUuid);
      const record = guidedGuideRecord({ platform: input.platform, options: input.options, blueprint, result, jobUuid, guides: PageState.productionGuides });
      await saveProductionGuide(record);
      return PageState.productionGuides.find((item) => item && item.production_guide_id === record.production_guide_id) || record;
    }
    if (job.status === 'failed') throw new Error(job.error_message || 'Production Guide generation failed.');
    progress.live(`Formatting your Blueprint for ${platformName}…`);
  }
  throw new Error('Production Guide generation timed out.');
}

function fileName(path) {
  const segments = String(path ?? '').replace(/\\/g, '/').split('/');
  return segments[segments.length - 1] || 'Selected video';
}

export async function runGuidedPlan(input) {
  if (input.localPath) {
    try {
      const check = await findLocalVideoBySha256(input.localPath);
      if (check && check.duplicate && check.existing) {
        const choice = await confirmDuplicateVideo(check.existing, fileName(input.localPath));
        if (choice === 'view') {
          openExistingVideo(check.existing.video_id);
          return;
        }
        if (choice !== 'analyze') return;
      }
    } catch (error) {
      showStatus(FORM_STATUS, errorMessage(error), 'error');
      return;
    }
  }
  runCount += 1;
  const platformName = platformProfile(input.platform).name;
  const progress = progressPage(runCount, platformName, input.productName);
  progress.stage(TEXTS.open);
  progress.live('Starting…');
  try {
    let video = await sourceVideo(input, progress);
    video = await analyse(video, progress);
    progress.stage(TEXTS.tessary);
    progress.live('Tessary complete. Continuing automatically…');
    const blueprint = await makeBlueprint(input, video, progress);
    progress.stage(TEXTS.saved);
    progress.live('Blueprint complete. Building the destination-specific guide…');
    const guide = await makeGuide(input, video, blueprint, progress, platformName);
    // A HeyGen guide has its images made under the plan's own display before it opens.
    // A declined avatar choice has already taken the user to the guides list.
    if (guide.platform_key === 'heygen' && !(await showGuideImageProcessing(guide, blueprint, progress))) return;
    PageState.productionGuideId = guide.production_guide_id;
    showRoute('production_guide_view');
  } catch (error) {
    if (error instanceof ScriptReviewPaused) {
      showRoute('blueprints');
      return;
    }
    progress.fail(error);
  }
}
