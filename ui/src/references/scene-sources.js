// The factual source images of one scene: saving the scene's original frame as a product
// image, and choosing up to four of the product's images for the scene.
//
// hooks: `refreshAutoPreparation` (guide, record) for create-guide-flow guides; `rerender`
// (guide, record), the view shown after a choice without a follow-up.

import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { invoke } from '../api/native.js';
import { localImageDataUrl } from '../api/desktop.js';
import { previewUploadImage, productImageDataUrl, uploadProductAsset } from '../api/products.js';
import { pickSourceFrame } from '../tessary/source-frame-pick.js';
import { isCreateGuideFlow } from '../guides/guide-flow.js';
import { applyGuideChangeInOrder } from '../guides/guide-record.js';
import { markManualProductSource } from './manual-product-source.js';
import { openMediaModal, showModalError } from '../common/media-modal.js';
import { productImageCategories, productImageCategoryLabel } from './product-image-categories.js';
import { productImagesForBlueprint } from './product-images.js';
import { setSceneProducts } from '../scene/scene-products.js';
import { errorMessage } from '../common/error-text.js';
import { dataUrlBytes } from '../common/data-url.js';

const MAX_SOURCES = 4;
const NO_FRAME = 'The original scene frame is unavailable on this device. Upload an authentic product photo or select an existing one.';
const FOUR_ALREADY = 'This scene already has four supporting sources. Remove one before adding the original frame.';
const NOT_SAVED = 'The source frame was not saved to Product/Service media.';
const LIMIT_REACHED = 'Scene source limit reached. Remove a source and select this saved frame with Use Existing.';
const TOO_MANY = 'Choose at most four source images.';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

export function blueprintScene(record, sceneNumber) {
  const scenes = record && isObject(record.blueprint) && Array.isArray(record.blueprint.scenes) ? record.blueprint.scenes : [];
  return scenes.find((scene) => isObject(scene) && Number(scene.scene_number) === Number(sceneNumber)) || null;
}

export function sceneSources(guide, sceneNumber) {
  const lists = guide.references && guide.references.scene_asset_uuids;
  const list = isObject(lists) ? lists[String(sceneNumber)] : null;
  return Array.isArray(list) ? list.map(String) : [];
}

async function sha256Hex(dataUrl) {
  const bytes = dataUrlBytes(dataUrl);
  if (!bytes) return null;
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

export async function useOriginalFrameAsSource(guide, record, sceneNumber, doc = globalThis.document) {
  const scene = blueprintScene(record, sceneNumber);
  const framePath = pickSourceFrame(record, scene && scene.source_shot_number !== undefined && scene.source_shot_number !== null ? scene.source_shot_number : sceneNumber);
  if (!framePath) throw new Error(NO_FRAME);
  if (sceneSources(guide, sceneNumber).length >= MAX_SOURCES) throw new Error(FOUR_ALREADY);
  const images = await productImagesForBlueprint(record);

  const categories = productImageCategories.filter((category) => category.key !== 'logo');
  const roles = scene && Array.isArray(scene.asset_roles) ? scene.asset_roles.map(String) : [];
  const preset = roles.find((role) => categories.some((category) => category.key === role)) || 'product_image';
  const productName = (record && record.product_service_name) || guide.product_service_name || 'Selected product';
  const dialog = openMediaModal(`Use original frame as product source · Scene ${sceneNumber}`, `<p>Selected Product/Service: <strong>${escapeHtml(productName)}</strong></p>
<p>Use this only when the original frame shows that actual product and its correct appearance. For a different brand or product, select its own authentic photo instead.</p>
<figure class="kv-original-frame"><img alt="Original scene frame"><figcaption>Original scene frame</figcaption></figure>
<label class="kv-frame-category">Save under category <select id="kv-frame-category">${categories.map((category) => `<option value="${escapeHtml(category.key)}"${category.key === preset ? ' selected' : ''}>${escapeHtml(category.label)}</option>`).join('')}</select></label>
<p><strong>Confirm before saving:</strong> this frame must show the selected Product/Service and the details needed for this scene.</p>
<p class="muted">The frame is saved to Product/Service media and selected for this scene. Existing image limits apply. This does not generate an image or use generation credits.</p>
<button type="button" class="btn btn-primary" id="kv-frame-save">Save</button>`, doc);
  const overlay = dialog.parentElement;
  const saveButton = dialog.querySelector('#kv-frame-save');
  const categorySelect = dialog.querySelector('#kv-frame-category');
  const closeButton = dialog.querySelector('.prep-close');
  previewUploadImage(String(framePath)).then((url) => {
    dialog.querySelector('.kv-original-frame img').src = imageDataUrl(url);
  }, () => {});

  let savedAsset = null;
  saveButton.addEventListener('click', async () => {
    saveButton.disabled = true;
    categorySelect.disabled = true;
    closeButton.disabled = true;
    saveButton.textContent = 'Saving…';
    try {
      if (!savedAsset) {
        let digest = null;
        try {
          digest = await sha256Hex(await localImageDataUrl(String(framePath)));
        } catch {
          digest = null;
        }
        // The exact picture may already be one of the product's photos: select it, upload nothing.
        const known = digest ? images.find((image) => image && image.asset_type !== 'logo' && image.sha256 === digest) : null;
        if (known) {
          savedAsset = known;
        } else {
          const answer = await uploadProductAsset(Number(record && record.product_service_id), categorySelect.value, String(framePath));
          savedAsset = answer && answer.asset ? answer.asset : null;
        }
        if (!savedAsset || !savedAsset.asset_uuid) {
          savedAsset = null;
          throw new Error(NOT_SAVED);
        }
      }
      const id = String(savedAsset.asset_uuid);
      await applyGuideChangeInOrder(guide, (item) => {
        const current = sceneSources(item, sceneNumber);
        const next = current.includes(id) ? current : current.concat([id]);
        if (next.length > MAX_SOURCES) throw new Error(LIMIT_REACHED);
        if (!isObject(item.references)) item.references = {};
        if (!isObject(item.references.scene_asset_uuids)) item.references.scene_asset_uuids = {};
        item.references.scene_asset_uuids[String(sceneNumber)] = next;
        markManualProductSource(item, Number(sceneNumber));
      });
      overlay.remove();
    } catch (error) {
      showModalError(dialog, error);
      saveButton.disabled = false;
      closeButton.disabled = false;
      // Once the frame is saved, a retry only selects it.
      categorySelect.disabled = Boolean(savedAsset);
      saveButton.textContent = 'Save';
    }
  });
}

function reviewReason(guide, sceneNumber, image) {
  const body = isObject(guide.guide) ? guide.guide : {};
  const review = (Array.isArray(body.media_review) ? body.media_review : [])
    .find((entry) => isObject(entry) && Number(entry.scene_number) === Number(sceneNumber));
  const match = review && Array.isArray(review.matches)
    ? review.matches.find((item) => isObject(item) && String(item.asset_uuid) === String(image.asset_uuid))
    : null;
  if (!match) return '';
  const inspected = (Array.isArray(body.inspected_media) ? body.inspected_media : [])
    .find((item) => isObject(item) && String(item.asset_uuid) === String(image.asset_uuid));
  if (!inspected || (inspected.sha256 && inspected.sha256 !== image.sha256)) return '';
  return String(match.reason ?? '');
}

export async function selectSceneSources(guide, record, sceneNumber, preset = null, followUp = null, hooks = {}, doc = globalThis.document) {
  const images = await productImagesForBlueprint(record);
  const selected = new Set(sceneSources(guide, sceneNumber));
  const scene = blueprintScene(record, sceneNumber) || {};
  const brief = scene.image_brief || scene.visual_direction || '';
  const entries = images.map((image) => {
    const reason = reviewReason(guide, sceneNumber, image);
    return `<div class="kv-source-entry" data-source-role="${escapeHtml(image.asset_type)}">
  <img alt="${escapeHtml(image.original_filename || 'Product image')}" data-kv-product="${escapeHtml(image.asset_uuid)}">
  <span class="kv-source-name">${escapeHtml(image.original_filename || image.asset_name || '')}</span>
  <span class="muted">${escapeHtml(productImageCategoryLabel(image.asset_type))}</span>
  ${reason ? `<p class="muted kv-source-reason">${escapeHtml(reason)}</p>` : ''}
  <label><input type="checkbox" data-select-product="${escapeHtml(image.asset_uuid)}"${selected.has(String(image.asset_uuid)) ? ' checked' : ''}> Select</label>
</div>`;
  }).join('');
  const filter = `<select id="kv-source-category" aria-label="Category"><option value="">All categories</option>${productImageCategories.map((category) => `<option value="${escapeHtml(category.key)}"${category.key === preset ? ' selected' : ''}>${escapeHtml(category.label)}</option>`).join('')}</select>`;
  const dialog = openMediaModal(`Select source images · Scene ${sceneNumber}`, `<p>${escapeHtml(`${brief} Select up to four authentic supporting images. Category alone does not establish suitability.`.trim())}</p>
${filter}
<div class="kv-source-grid">${entries || '<p class="muted">No uploaded images. Use Upload to add authentic source images.</p>'}</div>
<button type="button" class="btn btn-primary" id="kv-source-save">Save</button>`, doc);
  const overlay = dialog.parentElement;
  const categorySelect = dialog.querySelector('#kv-source-category');
  const applyFilter = () => {
    for (const entry of dialog.querySelectorAll('[data-source-role]')) {
      entry.classList.toggle('hidden', Boolean(categorySelect.value) && entry.getAttribute('data-source-role') !== categorySelect.value);
    }
  };
  categorySelect.addEventListener('change', applyFilter);
  applyFilter();
  for (const picture of dialog.querySelectorAll('[data-kv-product]')) {
    productImageDataUrl(picture.getAttribute('data-kv-product')).then((url) => {
      picture.src = imageDataUrl(url);
    }, () => {
      picture.alt = 'Image unavailable; upload a replacement.';
    });
  }

  const saveButton = dialog.querySelector('#kv-source-save');
  saveButton.addEventListener('click', async () => {
    const checked = [...dialog.querySelectorAll('[data-select-product]:checked')].map((box) => box.getAttribute('data-select-product'));
    if (checked.length > MAX_SOURCES) {
      showModalError(dialog, TOO_MANY);
      return;
    }
    saveButton.disabled = true;
    try {
      await applyGuideChangeInOrder(guide, (item) => {
        if (item.scene_workspace) {
          setSceneProducts(item, Number(sceneNumber), checked, false);
        } else {
          if (!isObject(item.references)) item.references = {};
          if (!isObject(item.references.scene_asset_uuids)) item.references.scene_asset_uuids = {};
          item.references.scene_asset_uuids[String(sceneNumber)] = checked;
        }
        markManualProductSource(item, Number(sceneNumber));
      });
      if (isCreateGuideFlow(guide) && hooks.refreshAutoPreparation) hooks.refreshAutoPreparation(guide, record);
      overlay.remove();
      if (followUp) followUp();
      else if (hooks.rerender) hooks.rerender(guide, record);
    } catch (error) {
      showModalError(dialog, errorMessage(error));
      saveButton.disabled = false;
    }
  });
}
