// The factual product images chosen for a scene. A changed choice makes an existing scene
// image stale, because that image was made from the earlier sources.

const PRODUCT_CHANGED = 'Product image changed. Regenerate or upload this scene’s reference image to use the new source.';

const mapOf = (references, key) => {
  if (!references[key] || typeof references[key] !== 'object' || Array.isArray(references[key])) references[key] = {};
  return references[key];
};

// scene: a scene number or a scene object (number or scene_number).
export function sceneNumberOf(scene) {
  if (scene && typeof scene === 'object') return Number(scene.number ?? scene.scene_number);
  return Number(scene);
}

export function hasSavedSceneImage(references, n) {
  const images = Array.isArray(references?.scene_images) ? references.scene_images : [];
  return images.some((image) => image && image.path && Number(image.scene_number) === Number(n));
}

const sortedText = (ids) => JSON.stringify([...ids].map(String).sort());

export function setSceneProducts(guide, scene, ids, automatic = false) {
  if (!guide.references || typeof guide.references !== 'object') guide.references = {};
  const references = guide.references;
  const key = String(sceneNumberOf(scene));
  const chosen = Array.isArray(ids) ? [...ids] : [];
  const sources = mapOf(references, 'scene_asset_uuids');
  const before = Array.isArray(sources[key]) ? sources[key] : [];
  sources[key] = chosen;
  const auto = mapOf(references, 'workspace_auto_sources');
  if (automatic && chosen.length > 0) auto[key] = chosen[0];
  else delete auto[key];
  if (sortedText(before) !== sortedText(chosen) && hasSavedSceneImage(references, key)) {
    mapOf(references, 'scene_stale')[key] = true;
    mapOf(references, 'scene_errors')[key] = PRODUCT_CHANGED;
  }
  return guide;
}
