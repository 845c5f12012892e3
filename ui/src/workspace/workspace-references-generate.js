// Scene reference images generated from the workspace: checked scene by scene, priced and
// confirmed, then made in the background while the user keeps working. One generation per
// guide (the checking phase included); the guide object it changes is kept in `liveGuides`
// so a view drawn meanwhile shows its progress.

import { liveGuides, workspaceGenerations } from '../common/state.js';
import { escapeHtml } from '../common/escape.js';
import { requestPlanQuote } from '../library/plan-quote.js';
import { validateSceneSources } from '../products/product-photo-rules.js';
import { askChoice } from '../common/ask-choice.js';
import { blueprintChosenPresenter } from '../blueprints/created-guide.js';
import { applyGuideChangeInOrder } from '../guides/guide-record.js';
import { guidePresenterMode } from '../guides/guide-lookups.js';
import { avatarCharacters, normalizeGuideReferences } from '../guides/guide-references.js';
import { referenceImageJobs } from '../references/prepare-images-jobs.js';
import { generateSceneReferences } from '../references/prepare-images-runs.js';
import { sceneNeedsPreparedImage } from '../scene/scene-states.js';
import { fillMissingSpeech, visualSelection } from '../scene/shared-scene.js';
import { matchWorkspaceProducts } from './workspace-references-match.js';
import { savedSceneImage } from './workspace-progress.js';
import { isObject, objectIn } from '../guides/guide-values.js';
import { errorMessage } from '../common/error-text.js';

const listOf = (value) => (Array.isArray(value) ? value : []);

function blueprintNumbers(record) {
  return listOf(record?.blueprint?.scenes).filter(isObject).map((scene) => Number(scene.scene_number));
}

const sceneImage = (guide, n) => savedSceneImage(guide.references, n);

// Who appears in generated scenes: the workspace's avatar setup, else nobody for a guide
// without avatars, else the Blueprint's chosen presenter for characters still without one.
function settleAvatarModes(guide, record) {
  const references = guide.references;
  const avatars = objectIn(references, 'cast_avatars');
  const setup = guide.scene_workspace.avatar_setup;
  if (isObject(setup) && Object.keys(setup).length > 0) {
    for (const id of Object.keys(setup)) {
      const entry = isObject(avatars[id]) ? avatars[id] : (avatars[id] = { candidates: [], selected: null });
      entry.mode = entry.selected?.path ? 'kelvaro_avatar' : 'platform_avatar';
    }
    return;
  }
  const presenter = guidePresenterMode(guide);
  if (record?.blueprint?.references?.no_avatar_selected || record?.references?.no_avatar_selected
    || references.no_avatar_selected || presenter === 'no_avatar') {
    references.no_avatar_selected = true;
    references.selected_avatar_job = null;
    for (const character of avatarCharacters(guide, record)) {
      const id = String(character.character_id);
      avatars[id] = { ...(isObject(avatars[id]) ? avatars[id] : { candidates: [], selected: null }), mode: 'self' };
    }
    return;
  }
  if (presenter !== 'kelvaro_avatar') return;
  const chosen = blueprintChosenPresenter(record);
  if (!chosen) return;
  for (const character of avatarCharacters(guide, record)) {
    const id = String(character.character_id);
    if (avatars[id]?.selected?.path) continue;
    avatars[id] = { ...(isObject(avatars[id]) ? avatars[id] : {}), mode: 'kelvaro_avatar', selected: chosen, candidates: [chosen] };
  }
}

function waitingMessage(n, error) {
  const text = errorMessage(error);
  if (/analysis is still running/i.test(text)) return `Scene ${n}: Product image analysis is running. Wait a moment, then retry.`;
  if (/select the avatar/i.test(text)) return `Scene ${n}: choose the missing avatar image in Avatar, then retry.`;
  if (/unavailable/i.test(text)) return `Scene ${n}: the selected source is unavailable. Choose a replacement product image.`;
  return `Scene ${n}: select or upload the required product image, then retry.`;
}

function checkScene(guide, record, n, images) {
  const scene = listOf(record.blueprint.scenes).find((item) => isObject(item) && Number(item.scene_number) === n);
  const setup = guide.scene_workspace.avatar_setup;
  for (const id of listOf(scene?.visible_character_ids).map(String)) {
    if (isObject(setup) && setup[id]?.mode === 'create' && !guide.references.cast_avatars?.[id]?.selected?.path) {
      throw new Error(`Scene ${n}: select the avatar image in Avatar first.`);
    }
  }
  validateSceneSources(guide, record, n, images);
}

function confirmationBody(ready, waiting, quote, replace, titleOf) {
  const credits = Number(quote?.required_credits ?? 0) || 0;
  const list = ready.map((n) => `<li>${escapeHtml(`Scene ${n} · ${titleOf(n)}`)}</li>`).join('');
  const waits = waiting.length > 0
    ? `<p>${escapeHtml(`${waiting.length} scenes will wait:`)}</p>${waiting.map((text) => `<p>${escapeHtml(text)}</p>`).join('')}`
    : '';
  return `<p><strong>${escapeHtml(`${ready.length} ready scenes · ${credits} credits estimated`)}</strong></p>
<p>If you use your own API key, provider charges apply.</p>
<p>${escapeHtml(replace ? 'You chose to replace the images for these scenes:' : 'Existing images will be kept. These missing images will be generated together:')}</p>
<ul>${list}</ul>
<p>You can keep working while images are generated.</p>${waits}`;
}

/**
 * ctx: `guide`, `record`, `kind`, `model`(), `repaint`() (the badges of the guide's most
 * recently mounted page), `shown`() (that page is in the document), `refresh`(), `save`(),
 * `status`(text), `importExisting`(path), `queuePreparation`(), `resume`() (that page's
 * `resumeProductReferences`), `doc`. Answers true once the generation started.
 */
export async function generateReferences(ctx, numbers, replace = false, { automatic = false } = {}) {
  const { guide, record } = ctx;
  const id = guide.production_guide_id;
  const workspace = guide.scene_workspace;
  const existing = blueprintNumbers(record);
  const wanted = [...new Set(listOf(numbers).map(Number))].filter((n) => existing.includes(n));
  if (wanted.length === 0) {
    ctx.status('These reference images are already available.');
    return false;
  }
  if (workspaceGenerations.has(id)) {
    throw new Error(workspace.avatar_generation?.running
      ? 'Avatar image options are being prepared. Choose the avatar image before generating scenes containing it.'
      : 'Reference images are already being prepared. You can use the other tabs.');
  }
  const placeholder = { placeholder: true };
  workspaceGenerations.set(id, placeholder);
  liveGuides.set(id, guide);
  const generation = {
    checking: true, running: false, numbers: wanted, states: {}, phase: 'Checking product images and scene requirements…',
  };
  workspace.reference_generation = generation;
  ctx.repaint();
  let started = false;
  try {
    normalizeGuideReferences(guide, record);
    settleAvatarModes(guide, record);
    fillMissingSpeech(workspace, record.blueprint);
    workspace.active = true;
    const images = await matchWorkspaceProducts(guide, record, ctx.model().scenes, { match: true, retry: true }, ctx.doc);

    const ready = [];
    const waiting = [];
    const errors = {};
    for (const n of wanted) {
      try {
        checkScene(guide, record, n, images);
        ready.push(n);
      } catch (error) {
        const text = waitingMessage(n, error);
        waiting.push(text);
        errors[n] = text;
      }
    }
    if (waiting.length > 0) await applyGuideChangeInOrder(guide, (item) => Object.assign(objectIn(item.references, 'scene_errors'), errors));
    if (ready.length === 0) {
      if (automatic) {
        generation.message = waiting.join(' ');
        ctx.repaint();
        await ctx.save();
        return false;
      }
      await askChoice({
        title: 'Scene images need your help',
        body: `<p>Add the required images before generating these scenes.</p>${waiting.map((text) => `<p>${escapeHtml(text)}</p>`).join('')}`,
        choices: [{ value: 'back', label: 'Back to scenes', primary: true }],
      }, ctx.doc);
      return false;
    }

    generation.phase = 'Checking the image-generation credit estimate…';
    ctx.repaint();
    const quote = await requestPlanQuote(0, ctx.kind === 'capcut' ? 'capcut' : 'heygen', { presenter: 'platform_avatar', master: false, scenes: true }, {
      sceneCount: ready.length, includeAnalysis: false, includeBlueprint: false, includeGuide: false, avatarOptionCount: 0, reuseAvatar: true,
    });
    generation.phase = 'Waiting for your confirmation in the open dialog.';
    ctx.repaint();
    if (!automatic) {
      const titleOf = (n) => ctx.model().scenes.find((scene) => Number(scene.number) === n)?.title ?? '';
      const choice = await askChoice({
        title: 'Generate Scene Images',
        body: confirmationBody(ready, waiting, quote, replace, titleOf),
        choices: [
          { value: 'generate', label: replace ? 'Regenerate Image' : 'Generate All Ready Images', primary: true },
          { value: 'later', label: 'Later' },
        ],
      }, ctx.doc);
      if (choice !== 'generate') {
        workspace.reference_decision = 'declined';
        await ctx.save();
        return false;
      }
    }

    workspace.reference_decision = 'accepted';
    const choices = objectIn(guide.references, 'scene_choices');
    for (const n of ready) choices[n] = 'generate';
    const running = { running: true, numbers: ready, error: null, states: {}, message: 'Saving the generation request…' };
    workspace.reference_generation = running;
    ctx.repaint();
    await ctx.save();
    const selections = Object.fromEntries(ready.map((n) => [n, JSON.stringify(workspace.visuals?.[n] ?? null)]));
    const before = Object.fromEntries(ready.map((n) => [n, {
      path: sceneImage(guide, n)?.path ?? null, stale: Boolean(guide.references.scene_stale?.[n]),
    }]));
    const run = runGeneration(ctx, ready, replace, images, running, { selections, before, waiting });
    workspaceGenerations.set(id, run);
    started = true;
    run.catch(() => {}).finally(() => {
      if (workspaceGenerations.get(id) === run) workspaceGenerations.delete(id);
      if (liveGuides.get(id) === guide) liveGuides.delete(id);
      Promise.resolve()
        .then(() => ctx.resume())
        .catch((error) => ctx.status(`Product image saved. Automatic reference generation could not finish: ${errorMessage(error)}`));
    });
    return true;
  } catch (error) {
    const state = workspace.reference_generation;
    state.running = false;
    state.checking = false;
    state.error = errorMessage(error);
    throw error;
  } finally {
    if (workspaceGenerations.get(id) === placeholder) workspaceGenerations.delete(id);
    if (!started && liveGuides.get(id) === guide) liveGuides.delete(id);
    const state = workspace.reference_generation;
    state.checking = false;
    if (!state.running) state.phase = '';
  }
}

async function runGeneration(ctx, ready, replace, images, state, { selections, before, waiting }) {
  const { guide, record } = ctx;
  const workspace = guide.scene_workspace;
  const references = guide.references;
  const pageShown = () => ctx.shown();
  let failure = null;
  try {
    if (replace) for (const n of ready) objectIn(references, 'scene_stale')[n] = true;
    const progress = (n, word, error) => {
      state.states[n] = word;
      state.message = `Scene ${n}: ${word}.`;
      if (error) state.error = error;
      if (pageShown()) ctx.repaint();
    };
    let generationError = null;
    try {
      await generateSceneReferences(guide, record, ready, images, progress, referenceImageJobs);
    } catch (error) {
      generationError = error;
    }
    const graphics = ctx.model().scenes.filter((scene) => scene.role === 'graphic' && ready.includes(Number(scene.number)));
    for (const scene of graphics) {
      const n = Number(scene.number);
      const image = sceneImage(guide, n);
      if (JSON.stringify(workspace.visuals?.[n] ?? null) !== selections[n] || !image || references.scene_stale?.[n]) continue;
      try {
        const asset = await ctx.importExisting(image.path);
        if (!asset?.has_image) throw new Error('The generated graphic could not be imported.');
        // The user may have chosen another visual while the image was made: theirs wins.
        if (JSON.stringify(workspace.visuals?.[n] ?? null) !== selections[n]) continue;
        visualSelection(workspace, n, 'upload', asset);
        if (isObject(guide.capcut)) {
          guide.capcut.job = null;
          guide.capcut.images_ready = false;
        }
        guide.local_media_job = null;
      } catch (error) {
        const text = `Graphic saved. Use Add to timeline to retry. ${errorMessage(error)}`;
        await applyGuideChangeInOrder(guide, (item) => { objectIn(item.references, 'scene_errors')[n] = text; });
        state.error = text;
      }
    }
    if (generationError) throw generationError;
    workspace.processing_pending = true;
    ctx.queuePreparation();
  } catch (error) {
    failure = error;
    state.error = errorMessage(error);
    if (replace) {
      // Scenes whose image did not change keep the freshness they had before.
      for (const n of ready) {
        if (!before[n].stale && sceneImage(guide, n)?.path === before[n].path && before[n].path) delete objectIn(references, 'scene_stale')[n];
      }
    }
  } finally {
    state.running = false;
    if (!failure) {
      const saved = Object.values(state.states).filter((word) => word === 'Saved').length;
      state.message = `${saved} scene images prepared.`
        + (waiting.length > 0 ? ` ${waiting.length} scenes still need a source image or avatar.` : '');
    }
    try {
      await ctx.save();
    } finally {
      if (pageShown()) ctx.repaint();
      ctx.refresh();
    }
  }
  if (failure) throw failure;
}

/** Generates, without asking, the images of scenes that need one and can be made now. */
export async function startBackgroundImages(ctx) {
  const { guide } = ctx;
  const workspace = guide.scene_workspace;
  const generation = workspace.reference_generation;
  if (workspaceGenerations.has(guide.production_guide_id) || generation?.running || generation?.checking) return;
  const approved = workspace.product_approval?.status === 'approved';
  const numbers = ctx.model().scenes
    .filter((scene) => sceneNeedsPreparedImage(scene) && (!scene.productRequired || approved))
    .map((scene) => Number(scene.number));
  const videoSources = Object.values(isObject(workspace.assets) ? workspace.assets : {})
    .filter((asset) => asset?.has_video).map((asset) => asset.asset_uuid);
  const signature = JSON.stringify({
    numbers, products: guide.references?.scene_asset_uuids ?? {}, recordings: workspace.recordings ?? {}, videoSources,
  });
  const ui = objectIn(workspace, 'ui');
  if (numbers.length === 0 || ui.auto_images_signature === signature) return;
  ui.auto_images_signature = signature;
  await ctx.save();
  try {
    await generateReferences(ctx, numbers, false, { automatic: true });
  } catch (error) {
    objectIn(workspace, 'reference_generation').error = errorMessage(error);
    await ctx.save();
    ctx.repaint();
  }
}
