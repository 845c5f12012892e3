// Automatic image preparation of a HeyGen guide. Guides made by the create-guide flow get a
// controller per guide that works in stages (avatar options, master visual, product
// suggestions, scene batch) and pumps until nothing is left; other guides run one
// sequential pass. Paid work is single-flight: a stage runs at most once at a time per
// guide, a scene is never generated twice at once, and a guide under preparation or with an
// image operation running starts nothing new.

import { PageState } from '../common/state.js';
import { autoPreparingGuides, guidePreparations } from './heygen-preparation-registry.js';
import { renderCurrentRoute } from '../common/navigation.js';
import { refreshBootstrap } from '../account/bootstrap.js';
import { requestPlanQuote } from '../library/plan-quote.js';
import { productInventoryFingerprint, sceneNeedsProductPhoto } from '../products/product-photo-rules.js';
import { loadProductRecommendations } from '../products/product-suggestions.js';
import { runProductImageSuggestions } from '../references/suggestion-run.js';
import { applyGuideChangeInOrder, blueprintOfGuide, isCreateGuideFlow, saveProductionGuide } from '../guides/guide-record.js';
import { isGuideAudioReady } from '../guides/guide-audio.js';
import { loadGuideMediaState } from '../guides/guide-media-state.js';
import { blueprintScenes, normalizeGuideReferences, sceneKey } from '../guides/guide-references.js';
import { imageOperationRunning } from '../references/image-operation.js';
import { generateCastAvatarOptions, generateSceneReferences } from '../references/prepare-images-runs.js';
import { referenceImageJobs } from '../references/prepare-images-jobs.js';
import { openProductionMediaBrowser } from '../references/production-media.js';
import { productImagesForBlueprint } from '../references/product-images.js';
import { sceneMethod } from '../references/reference-prompts.js';
import { sceneReferenceKey } from '../references/scene-reference-key.js';
import { setSceneProducts } from '../scene/scene-products.js';
import {
  automaticProductChoices, classifySceneCandidates, missingAvatarOptionCount, missingAvatarOptions, outdatedSceneImages,
  sequentialSceneCandidates, visualsRequested,
} from './heygen-pass-rules.js';
import { listOf, objectIn, isObject } from '../guides/guide-values.js';
import { errorMessage } from '../common/error-text.js';
import { whileSessionLasts } from '../common/account-session.js';

const REPAINT_MS = 200;
const ANALYSIS_POLL_MS = 4000;
const REFERENCES_CHANGED = 'References changed. Review and regenerate this scene when ready.';
const CHANGED_WHILE_PREPARING = 'References changed while this image was being prepared. Review and regenerate it.';
const LEFT_GUIDE = 'Visual options are saved. Reopen this guide and resume preparation to choose your avatar.';
const CHOOSE_AVATAR = 'Choose your avatar, then use Resume visual preparation. Your generated options and Master Visual are saved.';
const FLOW_MAPS = ['stage_errors', 'failed_scenes', 'manual_source_scenes', 'blocked_scenes'];

const hasImage = (entry) => isObject(entry) && Boolean(entry.path || entry.asset_uuid);

export function isOnGuide(guide) {
  return PageState.route === 'production_guide_view' && PageState.productionGuideId === guide.production_guide_id;
}

export function refreshHeygenGuideView(guide) {
  if (isOnGuide(guide)) renderCurrentRoute();
}

function quoteAvatarOptions(count, master, reuseAvatar = false) {
  return requestPlanQuote(0, 'heygen', { presenter: 'kelvaro_avatar', master, scenes: false }, {
    sceneCount: 0, includeAnalysis: false, includeBlueprint: false, includeGuide: false, avatarOptionCount: count, reuseAvatar,
  });
}

export function quoteMasterVisual() {
  return requestPlanQuote(0, 'heygen', { presenter: 'platform_avatar', master: true, scenes: false }, {
    sceneCount: 0, includeAnalysis: false, includeBlueprint: false, includeGuide: false, avatarOptionCount: 0, reuseAvatar: true,
  });
}

export function quoteSceneImages(count) {
  return requestPlanQuote(0, 'heygen', { presenter: 'platform_avatar', master: false, scenes: true }, {
    sceneCount: count, includeAnalysis: false, includeBlueprint: false, includeGuide: false, avatarOptionCount: 0, reuseAvatar: true,
  });
}

const masterWanted = (guide) => guide.references.master_choice === 'generate' && !hasImage(guide.references.master_visual);

async function generateMaster(guide, record) {
  await referenceImageJobs.generateMasterVisual(guide, record, false);
  delete guide.references.master_error;
}

// The avatar browser for each character that has options but no chosen image; false when
// one is declined or the user has left.
async function chooseAvatars(guide, record, required, stillWanted, hooks) {
  for (const item of missingAvatarOptions(guide, record).filter((entry) => entry.options.length > 0)) {
    if (!stillWanted()) return false;
    const chosen = await openProductionMediaBrowser(guide, record, 'avatar', item.id, null, item.options, true, required, null, hooks);
    if (!chosen) return false;
  }
  return true;
}

// ---- The sequential pass -------------------------------------------------------------

export async function resumeHeygenVisualPreparation(guide, record = blueprintOfGuide(guide)) {
  if (isCreateGuideFlow(guide)) return startGuideVisualPreparation(guide, record);
  if (!record || !visualsRequested(guide) || !isGuideAudioReady(guide, record)) return undefined;
  const id = guide.production_guide_id;
  if (autoPreparingGuides.has(id) || imageOperationRunning(guide)) return undefined;
  autoPreparingGuides.set(id, guide);
  normalizeGuideReferences(guide, record);
  guide._autoPreparing = true;
  guide._mediaBusy = true;
  guide._autoStages = {};
  try {
    await applyGuideChangeInOrder(guide, (item) => {
      item.references.auto_preparation = 'pending';
      item.visual_preparation_error = null;
    });
    const optionCount = missingAvatarOptionCount(guide, record);
    const master = masterWanted(guide);
    if (optionCount > 0 || master) await quoteAvatarOptions(optionCount, master, optionCount === 0);
    guide._autoStages = { avatar: optionCount > 0, master };
    refreshHeygenGuideView(guide);
    const failures = [];
    await Promise.all([
      optionCount > 0 ? generateCastAvatarOptions(guide, record, null, null, referenceImageJobs).catch((error) => { failures.push(errorMessage(error)); }) : null,
      master ? generateMaster(guide, record).catch((error) => {
        guide.references.master_error = errorMessage(error);
        failures.push(errorMessage(error));
      }) : null,
    ]);
    guide._autoStages = {};
    await saveProductionGuide(guide);
    refreshHeygenGuideView(guide);
    if (!isOnGuide(guide)) {
      guide.visual_preparation_error = LEFT_GUIDE;
      await saveProductionGuide(guide);
      return undefined;
    }
    if (!(await chooseAvatars(guide, record, false, () => isOnGuide(guide), {}))) {
      guide.visual_preparation_error = CHOOSE_AVATAR;
      await saveProductionGuide(guide);
      return undefined;
    }
    const images = await productImagesForBlueprint(record).catch(() => []);
    const { ready, blocked } = sequentialSceneCandidates(guide, record, images);
    if (Object.keys(blocked).length > 0) {
      await applyGuideChangeInOrder(guide, (item) => Object.assign(objectIn(item.references, 'scene_errors'), blocked));
    }
    if (ready.length > 0) {
      await quoteSceneImages(ready.length);
      guide.references.workspace_tab = 'scenes';
      guide._autoStages = { scenes: true };
      refreshHeygenGuideView(guide);
      await generateSceneReferences(guide, record, ready, images, () => {}, referenceImageJobs);
    }
    await applyGuideChangeInOrder(guide, (item) => {
      if (failures.length > 0) {
        item.references.auto_preparation = 'pending';
        item.visual_preparation_status = 'failed';
        item.visual_preparation_error = failures.join('\n');
      } else {
        item.references.auto_preparation = 'done';
        item.visual_preparation_status = 'complete';
        item.visual_preparation_error = null;
      }
    });
  } catch (error) {
    guide.visual_preparation_error = errorMessage(error);
    await saveProductionGuide(guide).catch(() => {});
  } finally {
    autoPreparingGuides.delete(id);
    guide._autoPreparing = false;
    guide._mediaBusy = false;
    guide._autoStages = {};
    refreshHeygenGuideView(guide);
    refreshBootstrap().catch(() => {});
  }
  return undefined;
}

// ---- The create-flow controller ------------------------------------------------------

function controllerFor(guide, record) {
  const id = guide.production_guide_id;
  let controller = guidePreparations.get(id);
  if (!controller) {
    controller = {
      guide, record, tasks: new Map(), scenes: new Set(), images: [], inventory: null, previousInventory: null,
      pump: null, again: false, repaint: null, poll: null, started: false, starting: null, processingProgress: null, avatarOverlay: null,
    };
    guidePreparations.set(id, controller);
  }
  if (record) controller.record = record;
  return controller;
}

export function preparationController(guide) {
  return guide ? guidePreparations.get(guide.production_guide_id) || null : null;
}

function pumpAllowed(guide, record) {
  return guide.platform_key === 'heygen' && isCreateGuideFlow(guide) && !isObject(guide.scene_workspace)
    && Boolean(record) && visualsRequested(guide) && isGuideAudioReady(guide, record);
}

async function initialise(controller) {
  const { guide, record } = controller;
  await loadGuideMediaState(guide);
  normalizeGuideReferences(guide, record);
  await applyGuideChangeInOrder(guide, (item) => {
    const stored = isObject(item.references.create_guide_flow) ? item.references.create_guide_flow : {};
    const flow = { entry_point: 'create_production_guide', version: 1, initialized: true, ...stored };
    for (const key of FLOW_MAPS) if (!isObject(flow[key])) flow[key] = {};
    if (!stored.initialized) item.references.checked_scenes = blueprintScenes(record).map((scene, index) => Number(sceneKey(scene, index)));
    flow.initialized = true;
    item.references.create_guide_flow = flow;
    item.references.auto_preparation = 'pending';
    item.visual_preparation_error = null;
  });
  controller.started = true;
  autoPreparingGuides.set(guide.production_guide_id, guide);
}

export async function startGuideVisualPreparation(guide, record = blueprintOfGuide(guide)) {
  if (!record || !visualsRequested(guide) || !isGuideAudioReady(guide, record)) return undefined;
  const controller = controllerFor(guide, record);
  if (!controller.started) {
    if (!controller.starting) controller.starting = initialise(controller).finally(() => { controller.starting = null; });
    await controller.starting;
  }
  return pumpGuideVisualPreparation(controller.guide, controller.record);
}

function repaint(controller) {
  if (controller.processingProgress) {
    controller.processingProgress();
    return;
  }
  if (controller.repaint) return;
  controller.repaint = setTimeout(whileSessionLasts(() => {
    controller.repaint = null;
    const doc = globalThis.document;
    if (imageOperationRunning(controller.guide) || (doc && doc.querySelector('.production-prep-overlay'))) return;
    try {
      refreshHeygenGuideView(controller.guide);
    } catch (error) {
      console.error('Guide preparation refresh:', error);
    }
  }), REPAINT_MS);
}

export function pumpGuideVisualPreparation(guide, record = blueprintOfGuide(guide), { refresh = false, retry = false } = {}) {
  const existing = guidePreparations.get(guide.production_guide_id);
  const shared = existing ? existing.guide : guide;
  const sharedRecord = record || (existing && existing.record);
  if (!pumpAllowed(shared, sharedRecord)) return Promise.resolve();
  const controller = controllerFor(shared, sharedRecord);
  if (refresh || retry) {
    controller.inventory = null;
    shared._productReviewInventory = null;
  }
  if (retry) {
    const flow = objectIn(shared.references, 'create_guide_flow');
    flow.stage_errors = {};
    flow.failed_scenes = {};
  }
  if (controller.pump) {
    controller.again = true;
    return controller.pump;
  }
  controller.pump = (async () => {
    do {
      controller.again = false;
      try {
        await runPass(controller);
      } catch (error) {
        shared.visual_preparation_error = errorMessage(error);
        await saveProductionGuide(shared).catch(() => {});
        repaint(controller);
      }
    } while (controller.again);
  })().finally(() => { controller.pump = null; });
  return controller.pump;
}

function runStage(controller, name, work) {
  const { guide } = controller;
  if (!isObject(guide._autoStages)) guide._autoStages = {};
  guide._autoStages[name] = true;
  const task = (async () => {
    try {
      await work();
    } catch (error) {
      await applyGuideChangeInOrder(guide, (item) => { objectIn(objectIn(item.references, 'create_guide_flow'), 'stage_errors')[name] = errorMessage(error); }).catch(() => {});
    }
  })().finally(() => {
    controller.tasks.delete(name);
    if (isObject(guide._autoStages)) delete guide._autoStages[name];
    repaint(controller);
    pumpGuideVisualPreparation(guide, controller.record);
  });
  controller.tasks.set(name, task);
  return task;
}

const sceneByNumber = (record, number) => blueprintScenes(record).find((scene) => String(scene.scene_number) === String(number));

function markOutdated(guide, record, generating, text) {
  const numbers = outdatedSceneImages(guide, record, (scene) => sceneReferenceKey(guide, record, scene), generating)
    .filter((number) => !guide.references.scene_stale?.[String(number)] || guide.references.scene_errors?.[String(number)] !== text);
  if (numbers.length === 0) return Promise.resolve();
  return applyGuideChangeInOrder(guide, (item) => {
    for (const number of numbers) {
      objectIn(item.references, 'scene_stale')[String(number)] = true;
      objectIn(item.references, 'scene_errors')[String(number)] = text;
    }
  });
}

function sceneBatch(controller, ready) {
  const { guide, record } = controller;
  for (const number of ready) controller.scenes.add(String(number));
  return runStage(controller, 'scene_batch', async () => {
    const failed = {};
    try {
      const priced = ready.filter((number) => sceneMethod(sceneByNumber(record, number)) !== 'use_uploaded_asset');
      if (priced.length > 0) await quoteSceneImages(priced.length);
      await generateSceneReferences(guide, record, ready, controller.images, (number, status, text) => {
        if (status === 'Failed') failed[String(number)] = text;
      }, referenceImageJobs);
    } catch (error) {
      const text = errorMessage(error);
      await applyGuideChangeInOrder(guide, (item) => {
        Object.assign(objectIn(objectIn(item.references, 'create_guide_flow'), 'failed_scenes'), failed);
        for (const number of ready) {
          const key = String(number);
          const saved = (item.references.scene_images || []).some((image) => image && String(image.scene_number) === key && image.path);
          if (!saved && !failed[key]) objectIn(item.references, 'scene_errors')[key] = text;
        }
      });
      throw error;
    } finally {
      for (const number of ready) controller.scenes.delete(String(number));
      await markOutdated(guide, record, [...controller.scenes], CHANGED_WHILE_PREPARING).catch(() => {});
    }
  });
}

const sceneWantsProduct = (guide, scene, index) => guide.references.scene_choices?.[sceneKey(scene, index)] === 'generate'
  && (sceneNeedsProductPhoto(scene) || sceneMethod(scene) === 'use_uploaded_asset');

async function runPass(controller) {
  const { guide, record } = controller;
  if (!controller.started || imageOperationRunning(guide)) return;
  const flow = objectIn(guide.references, 'create_guide_flow');
  const stageErrors = objectIn(flow, 'stage_errors');

  const optionCount = missingAvatarOptionCount(guide, record);
  if (!controller.tasks.has('avatar') && !stageErrors.avatar && optionCount > 0) {
    runStage(controller, 'avatar', async () => {
      await quoteAvatarOptions(optionCount, false);
      await generateCastAvatarOptions(guide, record, null, null, referenceImageJobs);
    });
  }
  if (masterWanted(guide) && !controller.tasks.has('master') && !stageErrors.master) {
    runStage(controller, 'master', async () => {
      await quoteMasterVisual();
      try {
        await generateMaster(guide, record);
      } catch (error) {
        guide.references.master_error = errorMessage(error);
        throw error;
      }
    });
  }

  if (controller.inventory === null) {
    controller.images = await productImagesForBlueprint(record).catch(() => []);
    const fingerprint = productInventoryFingerprint(controller.images);
    if (fingerprint !== controller.previousInventory && !controller.tasks.has('suggestions')) delete stageErrors.suggestions;
    controller.previousInventory = fingerprint;
    controller.inventory = fingerprint;
    await loadProductRecommendations(guide, record, controller.images, true);
  }
  const wantsProduct = blueprintScenes(record).some((scene, index) => sceneWantsProduct(guide, scene, index));
  if (wantsProduct && controller.images.length > 0 && !guide._productReview && !controller.tasks.has('suggestions') && !stageErrors.suggestions) {
    runStage(controller, 'suggestions', async () => {
      await runProductImageSuggestions(guide, record, { automatic: true });
      controller.inventory = null;
    });
  }

  const picks = automaticProductChoices(guide, record, controller.images);
  if (picks.length > 0) {
    await applyGuideChangeInOrder(guide, (item) => {
      for (const [key, id] of picks) {
        if (listOf(item.references.scene_asset_uuids?.[key]).length === 0) setSceneProducts(item, Number(key), [id], true);
      }
    });
  }

  await markOutdated(guide, record, [...controller.scenes], REFERENCES_CHANGED);

  const { ready, blocked } = classifySceneCandidates(guide, record, controller.images, [...controller.scenes]);
  await applyGuideChangeInOrder(guide, (item) => {
    const itemFlow = objectIn(item.references, 'create_guide_flow');
    itemFlow.blocked_scenes = blocked;
    Object.assign(objectIn(item.references, 'scene_errors'), blocked);
    for (const number of ready) delete objectIn(item.references, 'scene_errors')[String(number)];
  });
  if (ready.length > 0 && !imageOperationRunning(guide) && !controller.tasks.has('scene_batch')) sceneBatch(controller, ready);

  const running = controller.tasks.size > 0;
  await applyGuideChangeInOrder(guide, (item) => {
    const errors = Object.keys(objectIn(objectIn(item.references, 'create_guide_flow'), 'stage_errors')).length > 0;
    item.references.auto_preparation = running || Object.keys(blocked).length > 0 || errors ? 'pending' : 'done';
    item.visual_preparation_status = running ? 'pending' : item.references.auto_preparation === 'done' ? 'complete' : 'waiting';
    item.visual_preparation_error = null;
  });
  guide._autoPreparing = running;
  repaint(controller);

  const analysing = controller.images.some((image) => ['queued', 'processing'].includes(image?.image_analysis?.status));
  if (analysing && isOnGuide(guide) && !controller.poll) {
    controller.poll = setTimeout(whileSessionLasts(() => {
      controller.poll = null;
      if (isOnGuide(guide)) pumpGuideVisualPreparation(guide, controller.record, { refresh: true });
    }), ANALYSIS_POLL_MS);
  }
}

// Waits until no pass and no stage of the guide's controller runs.
export async function preparationSettled(guide) {
  const controller = preparationController(guide);
  while (controller && (controller.pump || controller.tasks.size > 0)) {
    await Promise.allSettled([controller.pump, ...controller.tasks.values()]);
  }
}

export function askAvatarChoices(guide, record = blueprintOfGuide(guide), fromProcessing = false) {
  const controller = preparationController(guide);
  if (!controller) return Promise.resolve(false);
  if ((controller.processingProgress && !fromProcessing) || controller.tasks.has('avatar')) return Promise.resolve(false);
  if (controller.avatarOverlay) return controller.avatarOverlay;
  const shared = controller.guide;
  const stillWanted = () => (fromProcessing ? Boolean(controller.processingProgress) : isOnGuide(shared));
  const hooks = {
    refreshAutoPreparation: (item, itemRecord) => pumpGuideVisualPreparation(item, itemRecord),
    progress: controller.processingProgress || undefined,
  };
  controller.avatarOverlay = chooseAvatars(shared, record || controller.record, true, stillWanted, hooks)
    .finally(() => { controller.avatarOverlay = null; });
  return controller.avatarOverlay;
}
