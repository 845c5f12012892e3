// The account's production media: the browser through which the user picks an existing
// avatar, Master Visual or scene reference (with archive and restore), and the direct upload
// of a reference image into production media.
//
// hooks: those of applyChosenReference, plus `progress` (the guided plan's progress
// callback of this guide's automatic preparation, when its view is on the page) and
// `rerender` (guide, record), the guide view shown after a save without a follow-up.

import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { chosenPaths, invoke, openFileDialog } from '../api/native.js';
import { localImageDataUrl } from '../api/desktop.js';
import {
  archiveProductionMedia, cacheProductionMedia, listProductionMedia, productionMediaThumbnail, uploadProductionMedia,
} from '../api/guides.js';
import { showRoute } from '../common/navigation.js';
import { applyChosenReference } from './chosen-reference.js';
import { registerGuideMedia } from '../guides/guide-media-state.js';
import { saveProductionGuide } from '../guides/guide-record.js';
import { openMediaModal, showModalError } from '../common/media-modal.js';

const REFERENCE_FILTER = { name: 'Reference image — maximum 5 MB', extensions: ['jpg', 'jpeg', 'png', 'webp'] };
const REQUIRED_NOTE = 'Choose an avatar to continue. Your choice saves immediately and starts its eligible scene images.';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const itemKey = (entry) => (entry.asset_uuid ? `asset:${entry.asset_uuid}` : entry.path ? `path:${entry.path}` : `job:${entry.job_uuid}:${entry.index ?? 0}`);

export function currentReference(guide, kind, characterId, sceneNumber) {
  const references = isObject(guide.references) ? guide.references : {};
  if (kind === 'avatar') {
    const character = isObject(references.cast_avatars) ? references.cast_avatars[characterId] : null;
    return isObject(character) && isObject(character.selected) ? character.selected : null;
  }
  if (kind === 'master') return isObject(references.master_visual) ? references.master_visual : null;
  const images = Array.isArray(references.scene_images) ? references.scene_images : [];
  return images.find((image) => isObject(image) && String(image.scene_number) === String(sceneNumber)) || null;
}

function browserTitle(kind, sceneNumber, versions) {
  if (kind === 'avatar') return versions ? 'Choose Avatar Option' : 'Select Existing Avatar';
  if (kind === 'master') return 'Select Existing Master Visual';
  return versions ? `Previous Versions · Scene ${sceneNumber}` : `Select scene reference · Scene ${sceneNumber}`;
}

export function openProductionMediaBrowser(guide, record, kind, characterId, sceneNumber, versions = null, wait = false, required = false, followUp = null, hooks = {}, doc = globalThis.document) {
  const current = currentReference(guide, kind, characterId, sceneNumber);
  const body = `<label class="kv-archive-toggle${versions ? ' hidden' : ''}"><input type="checkbox" id="kv-show-archived"> Show Archived</label>
<div class="kv-select-grid"></div>
<button type="button" class="btn" id="kv-more-images">Load more</button>
<button type="button" class="btn btn-primary" id="kv-save-reference">Save</button>`;
  const dialog = openMediaModal(browserTitle(kind, sceneNumber, versions), body, doc);
  const overlay = dialog.parentElement;
  const grid = dialog.querySelector('.kv-select-grid');
  const more = dialog.querySelector('#kv-more-images');
  const archivedSwitch = dialog.querySelector('#kv-show-archived');
  const saveButton = dialog.querySelector('#kv-save-reference');
  const closeButton = dialog.querySelector('.prep-close');
  const status = dialog.querySelector('.kv-modal-status');

  let items = new Map();
  let selectedKey = null;
  let offset = 0;
  let listing = 0;
  let saving = false;
  let settle = () => {};
  const answered = new Promise((resolve) => { settle = resolve; });

  if (required) {
    closeButton.textContent = 'Cancel and return to Production Guides';
    closeButton.setAttribute('aria-label', 'Cancel and return to Production Guides');
    status.textContent = REQUIRED_NOTE;
  }
  // Runs before the shell's own close: a required choice cannot be abandoned mid-save.
  dialog.addEventListener('click', (event) => {
    if (!event.target.closest('.prep-close')) return;
    if (required && saving) {
      event.stopPropagation();
      return;
    }
    settle(false);
    if (wait && required) showRoute('production_guides');
  }, true);

  const refreshSaveButton = () => {
    const item = selectedKey ? items.get(selectedKey) : null;
    saveButton.disabled = saving || !(item && item.entry.asset_uuid);
  };

  const select = (key) => {
    selectedKey = key;
    for (const [itemKeyValue, item] of items) {
      const chosen = itemKeyValue === key;
      item.card.classList.toggle('kv-option-selected', chosen);
      const box = item.card.querySelector('[data-media-choice]');
      if (box) box.checked = chosen;
    }
    refreshSaveButton();
  };

  const removeItem = (key) => {
    const item = items.get(key);
    if (!item) return;
    item.card.remove();
    items.delete(key);
    if (selectedKey === key) select(null);
  };

  function addRegistered(entry) {
    const key = itemKey(entry);
    if (items.has(key)) return;
    const archived = Boolean(entry.archived_at);
    const card = doc.createElement('div');
    card.className = 'kv-select-card';
    card.innerHTML = `<img alt="Saved image">
<span class="kv-select-date">${escapeHtml(entry.created_at || 'Saved image')}</span>
<label class="kv-select-choice"><input type="checkbox" data-media-choice${archived ? ' disabled' : ''}> Select</label>
<button type="button" class="btn btn-compact${required ? ' hidden' : ''}" data-media-archive>${archived ? 'Restore' : 'Archive'}</button>
<p class="kv-select-error hidden"></p>`;
    grid.appendChild(card);
    items.set(key, { entry, card });
    const box = card.querySelector('[data-media-choice]');
    productionMediaThumbnail(String(entry.asset_uuid)).then((url) => {
      card.querySelector('img').src = imageDataUrl(url);
    }, (error) => {
      box.disabled = true;
      const note = card.querySelector('.kv-select-error');
      note.textContent = String(error);
      note.classList.remove('hidden');
    });
    box.addEventListener('change', () => {
      if (box.checked) {
        select(key);
        if (required) save();
      } else if (selectedKey === key) {
        select(null);
      }
    });
    const archiveButton = card.querySelector('[data-media-archive]');
    archiveButton.addEventListener('click', async () => {
      archiveButton.disabled = true;
      try {
        await archiveProductionMedia(String(entry.asset_uuid), entry.path ? String(entry.path) : null, archived);
        removeItem(key);
      } catch (error) {
        archiveButton.disabled = false;
        showModalError(dialog, error);
      }
    });
  }

  function addUnregistered(entry) {
    const key = itemKey(entry);
    if (items.has(key)) return;
    const card = doc.createElement('div');
    card.className = 'kv-select-card kv-select-unregistered';
    card.innerHTML = `<img alt="Generated image">
<p class="muted">Generated image retained; account save needs retry.</p>
<button type="button" class="btn btn-compact" data-media-retry>Retry account save</button>`;
    grid.appendChild(card);
    items.set(key, { entry, card });
    if (entry.path) {
      localImageDataUrl(String(entry.path)).then((url) => {
        card.querySelector('img').src = imageDataUrl(url);
      }, () => {});
    }
    const retry = card.querySelector('[data-media-retry]');
    retry.addEventListener('click', async () => {
      retry.disabled = true;
      try {
        await registerGuideMedia(guide);
        await saveProductionGuide(guide);
        if (!entry.asset_uuid) throw new Error('Account image registration is still pending.');
        const wasSelected = selectedKey === key;
        card.remove();
        items.delete(key);
        addRegistered(entry);
        if (wasSelected) select(itemKey(entry));
      } catch (error) {
        retry.disabled = false;
        showModalError(dialog, error);
      }
    });
  }

  const addItem = (entry) => {
    if (!isObject(entry)) return;
    if (entry.asset_uuid) addRegistered(entry);
    else addUnregistered(entry);
  };

  const showEmpty = () => {
    if (items.size === 0 && !grid.querySelector('.kv-select-empty')) {
      grid.insertAdjacentHTML('beforeend', '<p class="muted kv-select-empty">No previous images are available.</p>');
    }
  };

  async function listPage() {
    const run = listing;
    more.disabled = true;
    try {
      const { items: assets, next } = await listProductionMedia(kind, offset, archivedSwitch.checked);
      if (run !== listing) return;
      for (const asset of assets) addItem(asset);
      offset = next ?? 0;
      more.classList.toggle('hidden', next === null);
    } catch (error) {
      if (run === listing) showModalError(dialog, error);
    } finally {
      if (run === listing) more.disabled = false;
    }
  }

  function startListing() {
    listing += 1;
    offset = 0;
    items = new Map();
    selectedKey = null;
    grid.innerHTML = '';
    if (current && current.asset_uuid && !archivedSwitch.checked) {
      addItem(current);
      select(itemKey(current));
    }
    refreshSaveButton();
    return listPage();
  }

  async function save() {
    if (saving) return;
    const item = selectedKey ? items.get(selectedKey) : null;
    if (!item || !item.entry.asset_uuid) return;
    saving = true;
    refreshSaveButton();
    try {
      const cached = await cacheProductionMedia(String(item.entry.asset_uuid));
      const chosen = { ...item.entry, ...cached.asset, path: cached.path };
      delete chosen.archived_at;
      await applyChosenReference(guide, record, kind, chosen, characterId, sceneNumber, hooks);
      overlay.remove();
      settle(true);
      if (hooks.progress) hooks.progress();
      else if (followUp) followUp();
      else if (hooks.rerender) hooks.rerender(guide, record);
    } catch (error) {
      showModalError(dialog, error);
    } finally {
      saving = false;
      refreshSaveButton();
    }
  }

  saveButton.addEventListener('click', save);
  more.addEventListener('click', () => listPage());
  archivedSwitch.addEventListener('change', () => startListing());

  if (versions) {
    more.classList.add('hidden');
    for (const version of Array.isArray(versions) ? versions : []) addItem(version);
    showEmpty();
    const preselected = current && current.asset_uuid ? itemKey(current) : null;
    if (preselected && items.has(preselected)) select(preselected);
    refreshSaveButton();
  } else {
    startListing();
  }
  return wait ? answered : undefined;
}

export async function uploadReferenceImage(guide, record, kind, characterId = null, sceneNumber = null, hooks = {}) {
  const [sourcePath] = chosenPaths(await openFileDialog({ multiple: false, filters: [REFERENCE_FILTER] }));
  if (!sourcePath) return false;
  const asset = (await uploadProductionMedia(kind, sourcePath)) || {};
  if (!asset.asset_uuid) throw new Error('The reference image upload returned no asset.');
  const cached = await cacheProductionMedia(String(asset.asset_uuid));
  const entry = { ...asset, ...cached.asset, path: cached.path, uploaded: true };
  await applyChosenReference(guide, record, kind, entry, characterId, sceneNumber, hooks);
  return true;
}
