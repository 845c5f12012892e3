// A HeyGen guide's media state on the service: read once per guide object (giving back
// local paths from the account's production media), local-only images registered as
// account assets, and the state written with its last known revision.

import {
  cacheProductionMedia, readGuideMediaState, resolveProductionMedia, uploadProductionMedia, writeGuideMediaState,
} from '../api/guides.js';
import { isCreateGuideFlow } from './guide-flow.js';
import { stripLocalPaths, walkReferenceEntries } from './reference-entries.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const hasSceneNumber = (entry) => entry.scene_number !== undefined && entry.scene_number !== null && entry.scene_number !== '';
const CACHE_GROUP = 6;

// An uploaded scene image may carry a product image's id, which is not a production-media
// asset; it still needs registering.
function needsRegistration(entry) {
  if (!entry.path) return false;
  if (!entry.asset_uuid) return true;
  return entry.source === 'uploaded' && hasSceneNumber(entry) && !entry.source_product_asset_uuid && !entry.job_uuid;
}

function avatarEntries(references) {
  const entries = new Set();
  for (const character of Object.values(isObject(references.cast_avatars) ? references.cast_avatars : {})) {
    if (!isObject(character)) continue;
    if (isObject(character.selected)) entries.add(character.selected);
    for (const candidate of Array.isArray(character.candidates) ? character.candidates : []) {
      if (isObject(candidate)) entries.add(candidate);
    }
  }
  return entries;
}

function uploadKind(entry, references, avatars) {
  if (hasSceneNumber(entry)) return 'scene';
  if (avatars.has(entry)) return 'avatar';
  const history = Array.isArray(references.history) ? references.history : [];
  const remembered = history.find((item) => item === entry);
  return remembered && remembered.kind ? String(remembered.kind) : 'master';
}

export async function registerGuideMedia(guide) {
  const references = isObject(guide.references) ? guide.references : {};
  const pending = [];
  walkReferenceEntries(references, (entry) => {
    if (needsRegistration(entry)) pending.push(entry);
  });
  const avatars = avatarEntries(references);
  // One after another: a failure stops the pass, and entries registered before it keep their ids.
  for (const entry of pending) {
    const asset = entry.job_uuid
      ? await resolveProductionMedia(String(entry.job_uuid), Number(entry.index ?? 0))
      : await uploadProductionMedia(uploadKind(entry, references, avatars), String(entry.path));
    if (!asset || !asset.asset_uuid) continue;
    if (entry.source === 'uploaded' && hasSceneNumber(entry) && entry.asset_uuid && entry.asset_uuid !== asset.asset_uuid) {
      entry.source_product_asset_uuid = entry.asset_uuid;
    }
    for (const key of ['asset_uuid', 'mime_type', 'created_at', 'last_used_at']) {
      if (asset[key] !== undefined) entry[key] = asset[key];
    }
  }
}

// The images whose local copies the views show.
function entriesToCache(references, createFlow) {
  const entries = [];
  for (const character of Object.values(isObject(references.cast_avatars) ? references.cast_avatars : {})) {
    if (!isObject(character)) continue;
    if (isObject(character.selected)) entries.push(character.selected);
    if (createFlow) entries.push(...(Array.isArray(character.candidates) ? character.candidates : []).filter(isObject));
  }
  if (isObject(references.master_visual)) entries.push(references.master_visual);
  entries.push(...(Array.isArray(references.scene_images) ? references.scene_images : []).filter(isObject));
  return entries.filter((entry) => entry.asset_uuid);
}

async function cacheLocalCopies(entries) {
  const byAsset = new Map();
  for (const entry of entries) {
    const id = String(entry.asset_uuid);
    if (!byAsset.has(id)) byAsset.set(id, []);
    byAsset.get(id).push(entry);
  }
  const ids = [...byAsset.keys()];
  for (let start = 0; start < ids.length; start += CACHE_GROUP) {
    await Promise.all(ids.slice(start, start + CACHE_GROUP).map(async (id) => {
      try {
        const { path } = await cacheProductionMedia(id);
        if (path) for (const entry of byAsset.get(id)) entry.path = path;
      } catch {
        // The entry stays without a path; the views show their placeholder.
      }
    }));
  }
}

export async function loadGuideMediaState(guide) {
  if (guide._mediaLoaded) return;
  const wasCreateFlow = isCreateGuideFlow(guide);
  const { state, revision } = await readGuideMediaState(String(guide.production_guide_id));
  if (state) {
    guide.references = isObject(state.references) ? state.references : {};
    if (state.name) guide.name = state.name;
    if (state.blueprint_record) guide._blueprint_record = state.blueprint_record;
    if (!isObject(guide.guide)) guide.guide = {};
    guide.guide.heygen_progress = isObject(state.guide_progress) ? state.guide_progress : {};
  }
  if (!isObject(guide.references)) guide.references = {};
  const createFlow = isCreateGuideFlow(guide);
  await cacheLocalCopies(entriesToCache(guide.references, createFlow));
  if (wasCreateFlow) {
    guide.creation_entry_point = 'create_production_guide';
    if (!isObject(guide.references.create_guide_flow)) guide.references.create_guide_flow = { entry_point: 'create_production_guide' };
  }
  guide._mediaRevision = revision;
  guide._mediaLoaded = true;
}

// The state the service keeps for a guide: a deep copy without local paths.
export function guideMediaState(guide, blueprintRecord) {
  const state = structuredClone({
    references: isObject(guide.references) ? guide.references : {},
    guide_progress: isObject(guide.guide) && isObject(guide.guide.heygen_progress) ? guide.guide.heygen_progress : {},
    name: guide.name ?? null,
    blueprint_record: guide._blueprint_record || blueprintRecord || null,
  });
  stripLocalPaths(state.references);
  return state;
}

export async function storeGuideMediaState(guide, blueprintRecord) {
  await loadGuideMediaState(guide);
  await registerGuideMedia(guide);
  const revision = await writeGuideMediaState(
    String(guide.production_guide_id),
    guideMediaState(guide, blueprintRecord),
    Number(guide._mediaRevision) || 0,
  );
  if (revision !== null) guide._mediaRevision = revision;
}
