// Which scenes need an authentic product photo, and the checks a scene's selected factual
// source images must pass before an image is made from them.

import { blueprintOfGuide } from '../guides/guide-record.js';

const PRODUCT_ROLES = ['product_image', 'packaging', 'prepared_result'];
const PRODUCT_WORDS = /\b(?:bottle|jar|packaging|container|physical product|product photo|prepared meal|prepared result)\b/i;

export function isLogoImage(image) {
  return Boolean(image) && (image.asset_type === 'logo' || image.logo_only === true);
}

export function blueprintWithoutProduct(record) {
  return Boolean(record) && (record.product_service_mode === 'none' || (record.blueprint && record.blueprint.product_service_mode === 'none'));
}

export function sceneNeedsProductPhoto(scene) {
  const strategy = (scene && scene.image_strategy) || {};
  if (typeof strategy.product_photo_required === 'boolean') return strategy.product_photo_required;
  const roles = Array.isArray(scene && scene.asset_roles) ? scene.asset_roles : [];
  if (roles.some((role) => PRODUCT_ROLES.includes(role))) return true;
  const text = ['image_brief', 'visual_direction', 'image_prompt']
    .map((key) => (scene && typeof scene[key] === 'string' ? scene[key] : ''))
    .filter(Boolean)
    .join(' ');
  return PRODUCT_WORDS.test(text);
}

function requirementFor(record, scene) {
  if (blueprintWithoutProduct(record)) {
    return { label: 'No product or service', roles: [], any: false, reason: 'Use the scene direction; no product image is required.' };
  }
  const strategy = (scene && scene.image_strategy) || {};
  const any = sceneNeedsProductPhoto(scene);
  let label;
  if (strategy.method === 'use_uploaded_asset') label = 'Base image required (used directly)';
  else if (any) label = 'Product photo required';
  else if (strategy.base_asset_role && strategy.base_asset_role !== 'none') label = 'Base asset optional';
  else label = 'Product photo not needed';
  const reason = strategy.reason || (any
    ? 'An authentic physical-product image is needed for this generated composition.'
    : 'UI captures, icons, logos and text are editing assets and do not require a product photo.');
  return { label, roles: [], any, reason };
}

export function productImageRequirement(guide, scene) {
  return requirementFor(blueprintOfGuide(guide), scene);
}

export function blueprintScene(record, number) {
  const scenes = record && record.blueprint && Array.isArray(record.blueprint.scenes) ? record.blueprint.scenes : [];
  return scenes.find((scene) => scene && Number(scene.scene_number) === Number(number)) || null;
}

// The scene's distinct selected source ids in stored order; throws the first failed check.
export function validateSceneSources(guide, record, n, images) {
  const scene = blueprintScene(record, n);
  if (!scene) throw new Error(`Scene ${n} is unavailable.`);
  const stored = guide && guide.references && guide.references.scene_asset_uuids
    ? guide.references.scene_asset_uuids[n] ?? guide.references.scene_asset_uuids[String(n)] : null;
  const ids = [...new Set(Array.isArray(stored) ? stored : [])];
  if (ids.length > 4) throw new Error(`Scene ${n}: choose at most four factual source images.`);
  const list = Array.isArray(images) ? images : [];
  const selected = ids.map((id) => list.find((image) => image && image.asset_uuid === id));
  if (selected.some((image) => !image)) {
    throw new Error(`Scene ${n}: a selected source image is unavailable. Refresh images and select its replacement.`);
  }
  const requirement = requirementFor(record, scene);
  const direct = scene.image_strategy && scene.image_strategy.method === 'use_uploaded_asset';
  if ((requirement.any || direct) && selected.some((image) => ['queued', 'processing'].includes(image.image_analysis && image.image_analysis.status))) {
    throw new Error(`Scene ${n}: product image analysis is still running. Wait for its category recommendation, then retry.`);
  }
  const hasPhoto = selected.some((image) => !isLogoImage(image));
  if (!blueprintWithoutProduct(record) && direct && !hasPhoto) {
    throw new Error(`Scene ${n}: select its authentic product image or full-screen capture to use directly, or upload a finished reference.`);
  }
  if (requirement.any && !hasPhoto) {
    throw new Error(`Scene ${n}: select a suitable authentic product photo from any category. A logo alone is an editing asset. You can reuse a suitable existing photo, upload a finished scene reference, or Skip Image while keeping the scene and script.`);
  }
  return ids;
}

export function productInventoryFingerprint(images) {
  const triples = (Array.isArray(images) ? images : [])
    .filter(Boolean)
    .map((image) => [String(image.asset_uuid ?? ''), image.sha256 ? String(image.sha256) : '', image.asset_type ?? null])
    .sort((a, b) => a[0].localeCompare(b[0]));
  return JSON.stringify(triples);
}
