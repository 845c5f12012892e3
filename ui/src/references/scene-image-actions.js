// The actions of a Record Myself scene's optional image panel: upload an image, or generate
// one from the scene's sources. Both copies of the panel act as one: both are disabled while
// an action runs and both show its result.

import { escapeHtml } from '../common/escape.js';
import { requestPlanQuote } from '../library/plan-quote.js';
import { blueprintScene, validateSceneSources } from '../products/product-photo-rules.js';
import { applyGuideChangeInOrder, blueprintOfGuide, saveProductionGuide } from '../guides/guide-record.js';
import { productImagesForBlueprint } from './product-images.js';
import { normalizeGuideReferences } from '../guides/guide-references.js';
import { uploadGuideReference } from './prepare-images-runs.js';
import { rememberPreviousReference } from '../guides/reference-entries.js';
import { getOrCreateSceneReference } from './scene-reference-generation.js';
import { scenePanels, showPanelStatus, showSceneImage } from './scene-image-panel.js';
import { errorMessage } from '../common/error-text.js';

const NO_BLUEPRINT = 'The saved Blueprint is unavailable. Your script and guide remain usable.';
const SOURCES_TEXT = 'Choose up to four suitable source images when needed. A product photo is only required for an image showing the actual product; it never blocks filming or the script.';

const sameScene = (entry, number) => entry && Number(entry.scene_number) === Number(number);

function requireRecord(guide) {
  const record = blueprintOfGuide(guide);
  if (!record) throw new Error(NO_BLUEPRINT);
  normalizeGuideReferences(guide, record);
  return record;
}

// The new image replaces the scene's entries; the old one stays in the history.
function replaceSceneImage(guide, number, entry, extra = () => {}) {
  return applyGuideChangeInOrder(guide, (target) => {
    const refs = target.references;
    const old = refs.scene_images.find((image) => sameScene(image, number) && image.path);
    if (old) rememberPreviousReference(target, 'scene', old);
    refs.scene_images = refs.scene_images.filter((image) => !sameScene(image, number));
    refs.scene_images.push(entry);
    extra(refs);
  });
}

async function uploadImage(guide, number) {
  requireRecord(guide);
  const upload = await uploadGuideReference(guide, 'scene', number);
  if (!upload) return null;
  const entry = { ...upload, scene_number: number };
  await replaceSceneImage(guide, number, entry, (refs) => { refs.scene_choices[String(number)] = 'upload'; });
  return { entry, message: 'Image saved. Your script and PDF remain available.' };
}

function sourceLabel(image) {
  return image.asset_name || image.original_filename || image.asset_type || 'Image';
}

function fillSources(root, number, images, chosen) {
  for (const panel of scenePanels(root, number)) {
    const area = panel.querySelector('[data-shoot-image-sources]');
    area.innerHTML = `<p class="muted">${escapeHtml(SOURCES_TEXT)}</p>${images.map((image) => `<label class="shoot-source"><input type="checkbox" data-shoot-source="${escapeHtml(image.asset_uuid)}"${chosen.includes(image.asset_uuid) ? ' checked' : ''}> ${escapeHtml(sourceLabel(image))}</label>`).join('')}`;
    area.dataset.filled = 'true';
  }
}

async function generateImage(guide, number, root, panel) {
  const record = requireRecord(guide);
  const scene = blueprintScene(record, number);
  if (!scene) throw new Error('Scene unavailable.');
  const index = record.blueprint.scenes.indexOf(scene);
  showPanelStatus(root, number, 'Checking optional image references…');
  const images = await productImagesForBlueprint(record);
  const refs = guide.references;
  const area = panel.querySelector('[data-shoot-image-sources]');
  if (area.dataset.filled === 'true') {
    // The boxes shown by an earlier press choose this press's sources.
    refs.scene_asset_uuids[String(number)] = [...area.querySelectorAll('[data-shoot-source]:checked')].map((box) => box.getAttribute('data-shoot-source'));
    await saveProductionGuide(guide);
  } else if (images.length > 0) {
    fillSources(root, number, images, refs.scene_asset_uuids[String(number)] || []);
  }
  validateSceneSources(guide, record, number, images);
  await requestPlanQuote(0, 'self_shoot', { presenter: 'self', master: false, scenes: true }, {
    sceneCount: 1, includeAnalysis: false, includeBlueprint: false, includeGuide: false, avatarOptionCount: 0, reuseAvatar: true,
  });
  showPanelStatus(root, number, 'Generating optional image. You can still open Full Script or download the PDF.');
  refs.scene_choices[String(number)] = 'generate';
  await saveProductionGuide(guide);
  const entry = await getOrCreateSceneReference(guide, record, index, images);
  if (!entry || !entry.path) throw new Error('No image returned. Retry when ready; your guide remains usable.');
  await replaceSceneImage(guide, number, entry, (target) => {
    for (const key of ['scene_errors', 'scene_stale']) if (target[key]) delete target[key][String(number)];
    if (target.pending_jobs) delete target.pending_jobs[`scene:${number}`];
  });
  return { entry, message: 'Optional image saved.' };
}

/** Wires the buttons of every panel in `root`. */
export function wireSceneImageActions(root, guide) {
  root.addEventListener('click', async (event) => {
    const button = event.target.closest('[data-shoot-image-generate], [data-shoot-image-upload]');
    if (!button || !root.contains(button)) return;
    const generate = button.hasAttribute('data-shoot-image-generate');
    const number = Number(button.getAttribute(generate ? 'data-shoot-image-generate' : 'data-shoot-image-upload'));
    const panel = button.closest('[data-shoot-image-panel]');
    const buttons = scenePanels(root, number).flatMap((item) => [...item.querySelectorAll('[data-shoot-image-actions] button')]);
    if (buttons.some((item) => item.disabled)) return;
    for (const item of buttons) item.disabled = true;
    try {
      const done = generate ? await generateImage(guide, number, root, panel) : await uploadImage(guide, number);
      if (done) {
        showPanelStatus(root, number, done.message, 'success');
        await showSceneImage(root, number, done.entry);
      }
    } catch (error) {
      showPanelStatus(root, number, errorMessage(error), 'error');
    } finally {
      for (const item of buttons) item.disabled = false;
    }
  });
}
