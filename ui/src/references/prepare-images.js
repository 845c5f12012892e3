// The "Production Guide · Prepare Images" page: the user decides which reference images the
// guide carries (identities, the shared Master Visual, one reference per scene) and starts
// the generation of what is chosen and missing. Every choice is saved at once; a failed
// action shows its text in the page's status line and the page stays.

import { PageState } from '../common/state.js';
import { productImageDataUrl } from '../api/products.js';
import { imageDataUrl } from '../common/escape.js';
import { openConsole } from '../account/console-link.js';
import { setRouteWithoutRender, showRoute } from '../common/navigation.js';
import { loadLocalImages } from '../tessary/local-images.js';
import { openAccountReferencePicker } from '../blueprints/account-reference-picker.js';
import { productImagesForBlueprint } from './product-images.js';
import { applyGuideChangeInOrder, saveProductionGuide } from '../guides/guide-record.js';
import { avatarCharacters, guideImageBlockers, IDENTITY_LIMIT, markIdentityChange, normalizeGuideReferences } from '../guides/guide-references.js';
import { generateMissingSelectedAssets, uploadGuideReference } from './prepare-images-runs.js';
import { prepareImagesMarkup } from './prepare-images-markup.js';
import { showGuidePreparationStatus } from '../guides/guide-prep-status.js';
import { finishGuideImagePreparation } from '../guides/guide-prep-finish.js';
import { referenceImageJobs } from './prepare-images-jobs.js';
import { isObject } from '../guides/guide-values.js';
import { errorMessage } from '../common/error-text.js';

const SOURCE_LIMIT = 4;

// HeyGen guides make these choices in their own view, which the router shows for them.
export async function openImagePreparation(guide, record) {
  if (guide?.platform_key === 'heygen') {
    PageState.productionGuideId = guide.production_guide_id;
    showRoute('production_guide_view');
    return;
  }
  await renderPrepareImagesPage(guide, record);
}

function removeScene(references, key) {
  references.scene_images = (Array.isArray(references.scene_images) ? references.scene_images : [])
    .filter((image) => !(image && String(image.scene_number) === key));
  for (const map of ['scene_errors', 'scene_stale', 'pending_jobs']) {
    if (isObject(references[map])) delete references[map][map === 'pending_jobs' ? `scene:${key}` : key];
  }
}

async function fillProductImages(root) {
  for (const element of root.querySelectorAll('img[data-product-image]')) {
    try {
      const source = imageDataUrl(await productImageDataUrl(element.getAttribute('data-product-image')));
      if (!source) throw new Error('no image');
      element.src = source;
    } catch {
      element.alt = 'Image preview unavailable; refresh or inspect in Products & Services.';
    }
  }
}

export async function renderPrepareImagesPage(guide, record, jobs = referenceImageJobs, doc = globalThis.document) {
  if (!record) throw new Error('Blueprint context is unavailable.');
  normalizeGuideReferences(guide, record);
  if (avatarCharacters(guide, record).length > IDENTITY_LIMIT) {
    throw new Error('This guide has more than three avatar characters. Review the cast before using the three-character preparation workflow.');
  }
  guide.visual_preparation_status = 'pending';
  await saveProductionGuide(guide);
  PageState.productionGuideId = guide.production_guide_id;
  setRouteWithoutRender('production_guide_view');
  for (const overlay of doc.querySelectorAll('.guide-asset-overlay')) overlay.remove();
  let images = [];
  try {
    images = await productImagesForBlueprint(record);
  } catch {
    images = [];
  }
  const page = doc.getElementById('page');
  if (!page) return;
  const promptOf = (scene) => {
    try {
      return jobs.sceneImagePrompt ? String(jobs.sceneImagePrompt(guide, record, scene) ?? '') : '';
    } catch (error) {
      return errorMessage(error);
    }
  };
  page.innerHTML = prepareImagesMarkup(guide, record, images, promptOf);
  wirePage(page, guide, record, jobs, doc);
  loadLocalImages(page).catch(() => {});
  fillProductImages(page).catch(() => {});
}

function wirePage(page, guide, record, jobs, doc) {
  const references = guide.references;
  const reopen = () => openImagePreparation(guide, record);
  const fail = (error) => showGuidePreparationStatus(errorMessage(error), 'error', doc);
  const act = (work) => Promise.resolve().then(work).catch(fail);
  const on = (selector, type, handler) => {
    for (const element of page.querySelectorAll(selector)) element.addEventListener(type, (event) => act(() => handler(element, event)));
  };
  const chooseIdentity = async (id, identity) => {
    await applyGuideChangeInOrder(guide, (item) => {
      markIdentityChange(item, record, id, identity);
      const entry = item.references.cast_avatars[id];
      entry.selected = identity;
      entry.mode = 'kelvaro_avatar';
    });
    await reopen();
  };

  on('[data-cast-mode]', 'change', async (select) => {
    references.cast_avatars[select.getAttribute('data-cast-mode')].mode = select.value;
    await saveProductionGuide(guide);
  });
  on('[data-cast-reuse]', 'click', (button) => {
    openAccountReferencePicker(guide, record, 'avatar', button.getAttribute('data-cast-reuse'), {
      markIdentityChange: (item, id, option) => markIdentityChange(item, record, id, option),
      openImagePreparation: (item, itemRecord) => openImagePreparation(item, itemRecord).catch(fail),
    }, doc);
  });
  on('#guide-master-reuse', 'click', () => {
    openAccountReferencePicker(guide, record, 'master', null, {
      openImagePreparation: (item, itemRecord) => openImagePreparation(item, itemRecord).catch(fail),
    }, doc);
  });
  on('[data-cast-upload]', 'click', async (button) => {
    const upload = await uploadGuideReference(guide, 'avatar');
    if (upload) await chooseIdentity(button.getAttribute('data-cast-upload'), upload);
  });
  on('[data-cast-pick]', 'click', async (button) => {
    const id = button.getAttribute('data-cast-pick');
    const candidate = references.cast_avatars[id]?.candidates?.[Number(button.getAttribute('data-option'))];
    if (candidate) await chooseIdentity(id, candidate);
  });
  on('#guide-master-choice', 'change', async (select) => {
    references.master_choice = select.value;
    await saveProductionGuide(guide);
  });
  on('#guide-master-upload', 'click', async () => {
    const upload = await uploadGuideReference(guide, 'master');
    if (!upload) return;
    await applyGuideChangeInOrder(guide, (item) => {
      item.references.master_visual = upload;
      item.references.master_choice = 'upload';
    });
    await reopen();
  });
  on('[data-scene-choice]', 'change', async (select) => {
    references.scene_choices[select.getAttribute('data-scene-choice')] = select.value;
    await saveProductionGuide(guide);
    await reopen();
  });
  on('[data-scene-upload]', 'click', async (button) => {
    const key = button.getAttribute('data-scene-upload');
    const upload = await uploadGuideReference(guide, 'scene', Number(key));
    if (!upload) return;
    await applyGuideChangeInOrder(guide, (item) => {
      removeScene(item.references, key);
      item.references.scene_images.push({ ...upload, scene_number: Number(key) });
      item.references.scene_choices[key] = 'upload';
    });
    await reopen();
  });
  on('[data-scene-clear]', 'click', async (button) => {
    await applyGuideChangeInOrder(guide, (item) => removeScene(item.references, button.getAttribute('data-scene-clear')));
    await reopen();
  });
  on('[data-scene-media]', 'change', async (box) => {
    const key = box.getAttribute('data-scene-media');
    const id = box.getAttribute('data-asset-id');
    const chosen = (Array.isArray(references.scene_asset_uuids[key]) ? references.scene_asset_uuids[key] : []).filter((item) => item !== id);
    if (box.checked) chosen.push(id);
    if (chosen.length > SOURCE_LIMIT) {
      box.checked = false;
      throw new Error('Choose at most four factual source images for one scene.');
    }
    references.scene_asset_uuids[key] = chosen;
    await saveProductionGuide(guide);
  });
  on('#guide-bulk-apply', 'click', async () => {
    const choice = page.querySelector('#guide-bulk-choice').value;
    const keys = [...page.querySelectorAll('[data-bulk-scene]')].filter((box) => box.checked).map((box) => box.getAttribute('data-bulk-scene'));
    await applyGuideChangeInOrder(guide, (item) => {
      for (const key of keys) item.references.scene_choices[key] = choice;
    });
    await reopen();
  });
  on('#guide-check-all', 'click', () => {
    for (const box of page.querySelectorAll('[data-bulk-scene]')) box.checked = true;
  });
  on('#guide-uncheck-all', 'click', () => {
    for (const box of page.querySelectorAll('[data-bulk-scene]')) box.checked = false;
  });
  on('#guide-media-refresh', 'click', () => reopen());
  on('[data-open-media-console]', 'click', () => openConsole('/console/'));
  on('#guide-media-execute', 'click', async () => {
    for (const control of page.querySelectorAll('button, select, input')) control.disabled = true;
    showGuidePreparationStatus('Generating selected missing assets…', '', doc);
    try {
      await generateMissingSelectedAssets(guide, record, jobs);
      guide.visual_preparation_error = null;
    } catch (error) {
      guide.visual_preparation_error = errorMessage(error);
    }
    await saveProductionGuide(guide);
    await reopen();
  });
  on('#guide-media-finish', 'click', async () => {
    const blockers = guideImageBlockers(guide, record);
    if (blockers.length > 0) throw new Error(blockers.join('\n'));
    await finishGuideImagePreparation(guide);
  });
  on('#guide-media-back', 'click', async () => {
    await saveProductionGuide(guide);
    PageState.blueprintId = record.blueprint_id;
    showRoute('blueprint_view');
  });
}
