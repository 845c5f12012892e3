// The view of a HeyGen Production Guide: avatar, master visual and scene image tabs with
// their states, the actions that make and choose those images, and the Download tab. Image
// actions run one at a time per guide through runImageOperation.

import { liveGuides, PageState } from '../common/state.js';
import { autoPreparingGuides } from '../heygen/heygen-preparation-registry.js';
import { saveBlueprint } from '../api/blueprints.js';
import { productImageDataUrl } from '../api/products.js';
import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { showRoute } from '../common/navigation.js';
import { loadLocalImages } from '../tessary/local-images.js';
import { loadProductRecommendations } from '../products/product-suggestions.js';
import { runProductImageSuggestions } from '../references/suggestion-run.js';
import { applyGuideChangeInOrder, blueprintOfGuide, isCreateGuideFlow, saveProductionGuide } from '../guides/guide-record.js';
import { isGuideAudioReady } from '../guides/guide-audio.js';
import { loadGuideMediaState, registerGuideMedia } from '../guides/guide-media-state.js';
import { avatarCharacters, blueprintScenes, IDENTITY_LIMIT, markIdentityChange, normalizeGuideReferences, sceneImagesOf, sceneKey } from '../guides/guide-references.js';
import { imageOperationRunning, runImageOperation } from '../references/image-operation.js';
import { markManualProductSource } from '../references/manual-product-source.js';
import { generateCastAvatarOptions } from '../references/prepare-images-runs.js';
import { referenceImageJobs } from '../references/prepare-images-jobs.js';
import { openProductionMediaBrowser, uploadReferenceImage } from '../references/production-media.js';
import { productImagesForBlueprint } from '../references/product-images.js';
import { uploadProductImages } from '../references/product-image-upload.js';
import { rememberPreviousReference } from '../guides/reference-entries.js';
import { checkedSceneNumbers } from '../references/scene-regeneration.js';
import { selectSceneSources, useOriginalFrameAsSource } from '../references/scene-sources.js';
import { wirePromptCopies } from '../heygen/heygen-frames.js';
import { heygenGuideMarkup } from '../heygen/heygen-guide-markup.js';
import { heygenTabStates, lastGenerationSummary } from '../heygen/heygen-states.js';
import { generateCheckedScenes } from '../heygen/heygen-scene-generation.js';
import { fillHeygenDownloads } from '../heygen/heygen-downloads.js';
import { missingAvatarOptions, visualsRequested } from '../heygen/heygen-pass-rules.js';
import {
  askAvatarChoices, isOnGuide, preparationController, pumpGuideVisualPreparation, quoteMasterVisual,
  resumeHeygenVisualPreparation, startGuideVisualPreparation,
} from '../heygen/heygen-auto-preparation.js';
import { requestPlanQuote } from '../library/plan-quote.js';
import { listOf as list } from '../guides/guide-values.js';
import { openSceneWorkspace } from '../workspace/controller.js';
import { errorMessage } from '../common/error-text.js';

export const TOO_MANY_CHARACTERS = 'This HeyGen workflow supports up to three character slots.';
const NO_BLUEPRINT = 'The Blueprint for this guide is unavailable.';
const CHECK_TO_GENERATE = 'Check at least one scene to generate.';
const CHECK_ONE = 'Check at least one scene.';
const SOURCE_LIMIT = 4;

const isObject = (value) => Boolean(value) && typeof value === 'object' && !Array.isArray(value);
const mapIn = (object, key) => {
  if (!isObject(object[key])) object[key] = {};
  return object[key];
};

const hooks = {
  rerender: (guide, record) => renderHeygenGuideView(guide, record),
  summary: lastGenerationSummary,
  refreshAutoPreparation: (guide, record) => { pumpGuideVisualPreparation(guide, record, { refresh: true }); },
};

// The tabs' height, kept for the sticky layout below them; one observer at a time.
let tabsObserver = null;
function observeTabs(root) {
  if (tabsObserver) tabsObserver.disconnect();
  tabsObserver = null;
  const tabs = root.querySelector('.kv-main-tabs');
  const Observer = globalThis.ResizeObserver;
  if (!tabs || !Observer) return;
  tabsObserver = new Observer(() => {
    root.style.setProperty('--kv-tabs-height', `${tabs.offsetHeight + 8}px`);
  });
  tabsObserver.observe(tabs);
}

function showTooManyCharacters(page, guide) {
  page.innerHTML = `<div class="production-guide-view heygen-guide">
  <p class="eyebrow">HeyGen Production Guide</p>
  <h1 class="page-title">${escapeHtml(guide.name || guide.blueprint_title || 'Production Guide')}</h1>
  <p id="guide-prep-status" class="guide-prep-status error" role="status">${escapeHtml(TOO_MANY_CHARACTERS)}</p>
  <div class="page-actions"><button type="button" class="btn" id="kv-back">Production Guides</button></div>
</div>`;
  page.querySelector('#kv-back').addEventListener('click', () => showRoute('production_guides'));
}

async function loadProductPictures(root) {
  for (const picture of root.querySelectorAll('img[data-kv-product-source], img[data-kv-product]')) {
    const id = picture.getAttribute('data-kv-product-source') || picture.getAttribute('data-kv-product');
    try {
      const source = imageDataUrl(await productImageDataUrl(id));
      if (!source) throw new Error('no image');
      picture.src = source;
    } catch {
      picture.alt = 'Source image unavailable. Upload a replacement.';
    }
  }
}

export async function renderHeygenGuideView(given, passedRecord = null, doc = globalThis.document) {
  const page = doc.getElementById('page');
  // A running workspace generation or automatic preparation changes its own guide object.
  const id = given.production_guide_id;
  const guide = liveGuides.get(id) || autoPreparingGuides.get(id) || preparationController(given)?.guide || given;
  await loadGuideMediaState(guide);
  const record = blueprintOfGuide(guide) || passedRecord;
  if (!record) throw new Error(NO_BLUEPRINT);
  normalizeGuideReferences(guide, record);
  if (avatarCharacters(guide, record).length > IDENTITY_LIMIT) {
    showTooManyCharacters(page, guide);
    return;
  }
  if (!list(PageState.blueprints).some((item) => item && item.blueprint_id === record.blueprint_id)) {
    PageState.blueprints = [record, ...list(PageState.blueprints)];
    await saveBlueprint(record);
  }
  guide._blueprint_record = record;
  if (!guide._mediaRevision) {
    await registerGuideMedia(guide);
    await saveProductionGuide(guide);
  }
  let images = [];
  try {
    images = await productImagesForBlueprint(record);
  } catch {
    images = [];
  }
  await loadProductRecommendations(guide, record, images).catch(() => {});
  if (!isOnGuide(guide)) return;
  const createFlow = isCreateGuideFlow(guide);
  const controller = preparationController(guide);
  const stages = isObject(guide._autoStages) ? guide._autoStages : {};
  const states = heygenTabStates(guide, record, {
    avatar: stages.avatar, master: stages.master, scenes: stages.scene_batch || stages.scenes, auto: Boolean(guide._autoPreparing),
  }, controller ? [...controller.scenes] : []);
  const flowErrors = Object.keys(mapIn(mapIn(guide.references, 'create_guide_flow'), 'stage_errors')).length > 0;
  const showResume = guide.references.auto_preparation === 'pending' && (!createFlow || flowErrors);
  page.innerHTML = heygenGuideMarkup(guide, record, images, states, { createFlow, showResume });
  const root = page.querySelector('.kv-guide-workspace');
  observeTabs(root);
  wireView(root, guide, record, images, doc);
  loadLocalImages(root).catch(() => {});
  loadProductPictures(root).catch(() => {});
  await fillHeygenDownloads(root.querySelector('#kv-download-content'), guide, record, hooks, doc);
  wirePromptCopies(root);
  openSceneWorkspace(guide, record, 'heygen');
  afterRender(guide, record, doc);
}

function afterRender(guide, record, doc) {
  if (!isCreateGuideFlow(guide) || !visualsRequested(guide) || !isGuideAudioReady(guide, record)) return;
  const controller = preparationController(guide);
  const status = (error) => {
    const line = doc.getElementById('guide-prep-status');
    if (line) line.textContent = errorMessage(error);
  };
  setTimeout(() => {
    if (controller && controller.started) {
      if (!imageOperationRunning(guide) && !controller.processingProgress && missingAvatarOptions(guide, record).some((item) => item.options.length > 0)) {
        askAvatarChoices(guide, record).catch(status);
      }
    } else {
      startGuideVisualPreparation(guide, record).catch(status);
    }
  }, 0);
}

export function refreshHeygenView(guide, record) {
  if (isOnGuide(guide)) return renderHeygenGuideView(guide, record);
  return Promise.resolve();
}

async function saveChecked(guide, doc) {
  guide.references.checked_scenes = checkedSceneNumbers(doc);
  await saveProductionGuide(guide);
}

function wireView(root, guide, record, images, doc) {
  const references = guide.references;
  const status = (text, kind = 'error') => {
    const line = doc.getElementById('guide-prep-status');
    if (!line) return;
    line.className = `guide-prep-status ${kind}`.trim();
    line.textContent = text;
  };
  // The work runs after the event's dispatch, when currentTarget is gone: it is kept here.
  const safely = (work) => (event) => {
    const held = { currentTarget: event.currentTarget, target: event.target };
    return Promise.resolve().then(() => work(held)).catch((error) => status(errorMessage(error)));
  };
  const operation = (work) => runImageOperation(guide, record, work, hooks, doc);
  const on = (selector, work, type = 'click') => {
    for (const element of root.querySelectorAll(selector)) element.addEventListener(type, work);
  };
  const attr = (event, name) => event.currentTarget.getAttribute(name);
  const stageRunning = (name) => Boolean(preparationController(guide)?.tasks.has(name));

  root.querySelector('#kv-back').addEventListener('click', () => showRoute('production_guides'));
  root.querySelector('#kv-blueprint').addEventListener('click', () => {
    PageState.blueprintId = guide.blueprint_id;
    showRoute('blueprint_view');
  });
  on('#kv-resume-auto', safely(async () => {
    if (isCreateGuideFlow(guide)) await pumpGuideVisualPreparation(guide, record, { retry: true, refresh: true });
    else await resumeHeygenVisualPreparation(guide, record);
  }));

  on('[data-kv-tab]', safely(async (event) => {
    const tab = attr(event, 'data-kv-tab');
    for (const button of root.querySelectorAll('[data-kv-tab]')) {
      const chosen = button.getAttribute('data-kv-tab') === tab;
      button.classList.toggle('active', chosen);
      button.setAttribute('aria-selected', String(chosen));
    }
    for (const panel of root.querySelectorAll('[data-kv-panel]')) panel.classList.toggle('hidden', panel.getAttribute('data-kv-panel') !== tab);
    references.workspace_tab = tab;
    await saveChecked(guide, doc);
  }));

  // Avatar.
  const avatarRefused = () => {
    if (isCreateGuideFlow(guide) && stageRunning('avatar')) throw new Error('Avatar options are already being prepared.');
  };
  const avatarOptions = async (id, positions) => {
    avatarRefused();
    const before = list(references.cast_avatars[id]?.candidates).length;
    await requestPlanQuote(0, 'heygen', { presenter: 'kelvaro_avatar', master: false, scenes: false }, {
      sceneCount: 0, includeAnalysis: false, includeBlueprint: false, includeGuide: false, avatarOptionCount: positions ? positions.length : 2, reuseAvatar: false,
    });
    let failure = null;
    try {
      await generateCastAvatarOptions(guide, record, id, positions, referenceImageJobs);
    } catch (error) {
      failure = error;
    }
    const candidates = list(guide.references.cast_avatars[id]?.candidates);
    if (candidates.length > before) {
      const createFlow = isCreateGuideFlow(guide);
      await openProductionMediaBrowser(guide, record, 'avatar', id, null, candidates.slice(before), createFlow, createFlow, null, hooks, doc);
    }
    if (failure) throw failure;
  };
  on('[data-kv-avatar-generate]', operation((event) => avatarOptions(attr(event, 'data-kv-avatar-generate'), null)));
  on('[data-kv-avatar-retry]', operation((event) => {
    const id = attr(event, 'data-kv-avatar-retry');
    const positions = Object.keys(mapIn(references.cast_avatars[id] || {}, 'errors')).map(Number);
    return avatarOptions(id, positions);
  }));
  on('[data-kv-avatar-existing]', safely((event) => openProductionMediaBrowser(guide, record, 'avatar', attr(event, 'data-kv-avatar-existing'), null, null, false, false, null, hooks, doc)));
  on('[data-kv-avatar-upload]', operation((event) => uploadReferenceImage(guide, record, 'avatar', attr(event, 'data-kv-avatar-upload'), null, hooks)));
  on('[data-kv-avatar-platform]', safely(async (event) => {
    references.cast_avatars[attr(event, 'data-kv-avatar-platform')].mode = 'platform_avatar';
    await saveProductionGuide(guide);
    await renderHeygenGuideView(guide, record, doc);
  }));
  on('[data-kv-avatar-remove]', safely(async (event) => {
    const id = attr(event, 'data-kv-avatar-remove');
    const entry = references.cast_avatars[id];
    rememberPreviousReference(guide, 'avatar', entry.selected);
    markIdentityChange(guide, record, id, null);
    entry.selected = null;
    await saveProductionGuide(guide);
    await renderHeygenGuideView(guide, record, doc);
  }));

  // Master visual.
  on('#kv-master-generate', operation(async () => {
    if (isCreateGuideFlow(guide) && stageRunning('master')) throw new Error('Background is already being prepared.');
    await quoteMasterVisual();
    references.master_choice = 'generate';
    await referenceImageJobs.generateMasterVisual(guide, record, true);
    delete guide.references.master_error;
    await saveProductionGuide(guide);
  }));
  on('#kv-master-existing', safely(() => openProductionMediaBrowser(guide, record, 'master', null, null, null, false, false, null, hooks, doc)));
  on('#kv-master-upload', operation(() => uploadReferenceImage(guide, record, 'master', null, null, hooks)));
  on('#kv-master-skip', safely(async () => {
    references.master_choice = references.master_choice === 'skip' && references.master_visual ? 'reuse' : 'skip';
    await saveProductionGuide(guide);
    await renderHeygenGuideView(guide, record, doc);
  }));
  on('#kv-master-remove', safely(async () => {
    rememberPreviousReference(guide, 'master', references.master_visual);
    references.master_visual = null;
    await saveProductionGuide(guide);
    await renderHeygenGuideView(guide, record, doc);
  }));

  // Scene navigation and checks.
  on('[data-kv-nav]', (event) => {
    const row = doc.getElementById(`kv-scene-${attr(event, 'data-kv-nav')}`);
    if (row) row.scrollIntoView({ behavior: 'smooth', block: 'start' });
  });
  const nav = root.querySelector('#kv-scene-nav');
  on('#kv-nav-earlier', () => nav.scrollBy({ left: -350, behavior: 'smooth' }));
  on('#kv-nav-later', () => nav.scrollBy({ left: 350, behavior: 'smooth' }));
  const setAll = (checked) => safely(async () => {
    for (const box of root.querySelectorAll('[data-kv-check]')) box.checked = checked;
    references.checked_scenes = checked ? blueprintScenes(record).map((scene, index) => Number(sceneKey(scene, index))) : [];
    await saveProductionGuide(guide);
  });
  on('#kv-check-all', setAll(true));
  on('#kv-check-none', setAll(false));
  on('[data-kv-check]', safely(async () => {
    await saveChecked(guide, doc);
    if (isCreateGuideFlow(guide)) pumpGuideVisualPreparation(guide, record);
  }), 'change');

  // Bulk actions.
  on('#kv-bulk-generate', operation(() => {
    const numbers = checkedSceneNumbers(doc);
    if (numbers.length === 0) throw new Error(CHECK_TO_GENERATE);
    return generateCheckedScenes(guide, record, numbers, doc);
  }));
  on('#kv-retry-failed', operation(() => {
    const numbers = blueprintScenes(record).map((scene, index) => sceneKey(scene, index))
      .filter((key) => references.scene_choices[key] !== 'skip' && references.scene_errors[key]).map(Number);
    return generateCheckedScenes(guide, record, numbers, doc);
  }));
  on('#kv-bulk-skip', safely(async () => {
    const numbers = checkedSceneNumbers(doc).map(String);
    if (numbers.length === 0) throw new Error(CHECK_ONE);
    const allSkipped = numbers.every((key) => references.scene_choices[key] === 'skip');
    for (const key of numbers) {
      references.scene_choices[key] = allSkipped ? (sceneImagesOf(references, key).length > 0 ? 'upload' : 'generate') : 'skip';
    }
    await saveChecked(guide, doc);
    await renderHeygenGuideView(guide, record, doc);
  }));
  const markComplete = (value) => safely(async () => {
    const numbers = checkedSceneNumbers(doc).map(String);
    if (numbers.length === 0) throw new Error(CHECK_ONE);
    await applyGuideChangeInOrder(guide, (item) => {
      for (const key of numbers) mapIn(item.references, 'scene_complete')[key] = value;
      item.references.checked_scenes = [];
    });
    await renderHeygenGuideView(guide, record, doc);
  });
  on('#kv-bulk-complete', markComplete(true));
  on('#kv-bulk-reopen', markComplete(false));
  on('[data-kv-complete]', safely(async (event) => {
    mapIn(references, 'scene_complete')[attr(event, 'data-kv-complete')] = event.currentTarget.checked;
    await saveChecked(guide, doc);
  }), 'change');

  // Scene images.
  on('[data-kv-scene-upload]', operation((event) => uploadReferenceImage(guide, record, 'scene', null, Number(attr(event, 'data-kv-scene-upload')), hooks)));
  on('[data-kv-scene-existing]', safely((event) => openProductionMediaBrowser(guide, record, 'scene', null, Number(attr(event, 'data-kv-scene-existing')), null, false, false, null, hooks, doc)));
  on('[data-kv-scene-versions]', safely((event) => {
    const number = Number(attr(event, 'data-kv-scene-versions'));
    const versions = list(references.history).filter((entry) => isObject(entry) && entry.kind === 'scene' && Number(entry.scene_number) === number);
    return openProductionMediaBrowser(guide, record, 'scene', null, number, versions, false, false, null, hooks, doc);
  }));
  on('[data-kv-scene-remove]', safely(async (event) => {
    const key = attr(event, 'data-kv-scene-remove');
    for (const image of sceneImagesOf(references, key)) rememberPreviousReference(guide, 'scene', image);
    references.scene_images = list(references.scene_images).filter((image) => !(image && String(image.scene_number) === key));
    await saveProductionGuide(guide);
    await renderHeygenGuideView(guide, record, doc);
  }));

  // Product sources.
  on('[data-kv-source-existing]', safely((event) => selectSceneSources(guide, record, Number(attr(event, 'data-kv-source-existing')), null, null, hooks, doc)));
  on('[data-kv-source-upload]', safely(async (event) => {
    const number = Number(attr(event, 'data-kv-source-upload'));
    const role = attr(event, 'data-role') || null;
    const uploaded = await uploadProductImages(guide, record, role, doc);
    if (isCreateGuideFlow(guide)) {
      if (uploaded.length > 0) await pumpGuideVisualPreparation(guide, record, { refresh: true });
      await renderHeygenGuideView(guide, record, doc);
    } else {
      await selectSceneSources(guide, record, number, role, null, hooks, doc);
    }
  }));
  on('[data-kv-source-frame]', safely((event) => useOriginalFrameAsSource(guide, record, Number(attr(event, 'data-kv-source-frame')), doc)));
  on('[data-kv-source-remove]', safely(async (event) => {
    const key = attr(event, 'data-kv-source-remove');
    const id = attr(event, 'data-id');
    references.scene_asset_uuids[key] = list(references.scene_asset_uuids[key]).filter((item) => String(item) !== id);
    markManualProductSource(guide, Number(key));
    await saveProductionGuide(guide);
    await renderHeygenGuideView(guide, record, doc);
  }));

  // Suggestions.
  on('#kv-suggest-images', operation(async () => {
    if (isCreateGuideFlow(guide) && stageRunning('suggestions')) throw new Error('Product suggestions are already being prepared.');
    await runProductImageSuggestions(guide, record);
  }));
  const suggestionChange = (work) => safely(async (event) => {
    await applyGuideChangeInOrder(guide, (item) => work(item, attr(event, event.currentTarget.hasAttribute('data-kv-use-suggestion') ? 'data-kv-use-suggestion'
      : event.currentTarget.hasAttribute('data-kv-ignore-suggestion') ? 'data-kv-ignore-suggestion' : 'data-kv-restore-suggestions'), attr(event, 'data-id')));
    await renderHeygenGuideView(guide, record, doc);
  });
  on('[data-kv-ignore-suggestion]', suggestionChange((item, key, id) => {
    const ignored = mapIn(item.references, 'ignored_product_suggestions');
    ignored[key] = [...new Set([...list(ignored[key]), id])];
  }));
  on('[data-kv-restore-suggestions]', suggestionChange((item, key) => { mapIn(item.references, 'ignored_product_suggestions')[key] = []; }));
  on('[data-kv-use-suggestion]', suggestionChange((item, key, id) => {
    if (!images.some((image) => image && String(image.asset_uuid) === id)) throw new Error('Suggested image is unavailable. Refresh suggestions.');
    const chosen = list(mapIn(item.references, 'scene_asset_uuids')[key]).map(String);
    if (!chosen.includes(id) && chosen.length >= SOURCE_LIMIT) throw new Error('Choose at most four source images. Remove a selected source before adding another.');
    item.references.scene_asset_uuids[key] = chosen.includes(id) ? chosen : [...chosen, id];
    markManualProductSource(item, Number(key));
  }));

  // The last generation notice: its dismissal is stored, so it stays closed after a restart.
  on('#kv-close-generation', async (event) => {
    const button = event.currentTarget;
    button.disabled = true;
    const summary = references.last_generation;
    const previous = summary ? summary.dismissed_at : undefined;
    try {
      await applyGuideChangeInOrder(guide, (item) => {
        if (item.references.last_generation === summary && summary) summary.dismissed_at = new Date().toISOString();
      });
      const notice = root.querySelector('#kv-last-generation');
      if (notice) notice.remove();
    } catch (error) {
      if (summary) summary.dismissed_at = previous;
      button.disabled = false;
      status(`Could not save dismissal: ${errorMessage(error)}. Please try Close again.`);
    }
  });
}
