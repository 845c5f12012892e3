// Automatic product image choice for the workspace's scenes: the service's suggestions are
// taken only when they are clearly right (a strong score, or the only picture there is), and
// never when the service itself doubts that the image shows the same product.

import { openProductReviews, productMatchRuns } from '../state.js';
import { blueprintHasNoProduct } from '../blueprints/blueprint-records.js';
import { isLogoImage, productInventoryFingerprint, sceneNeedsProductPhoto } from '../products/product-photo-rules.js';
import { loadProductRecommendations, sceneProductRecommendation } from '../products/product-suggestions.js';
import { runProductImageSuggestions } from '../products/suggestion-run.js';
import { applyGuideChangeInOrder } from '../production/guide-record.js';
import { productImagesForBlueprint } from '../production/product-images.js';
import { setSceneProducts } from '../production/scene-products.js';
import { isObject } from '../production/guide-values.js';

export const REJECTION = /(?:wrong product|different (?:model|variant)|not (?:the )?same product|conflicting (?:product|identity)|not suitable|unsuitable|(?:cannot confirm|not verified|uncertain).{0,45}(?:identity|model|variant|same product|product match))/i;
export const SAME_PICTURE_SCORE = 0.65;
export const CLEAR_SCORE = 0.85;
export const CLEAR_LEAD = 0.15;
// Scores are decimals: 0.95 - 0.80 comes out a hair under 0.15 in binary.
const EPSILON = 1e-9;

const listOf = (value) => (Array.isArray(value) ? value : []);
const chosenFor = (guide, n) => listOf(guide.references?.scene_asset_uuids?.[n] ?? guide.references?.scene_asset_uuids?.[String(n)]);

function ignoredFor(guide, n) {
  const ignored = guide.references?.ignored_product_suggestions;
  return listOf(ignored?.[n] ?? ignored?.[String(n)]).map(String);
}

/** The asset id to choose for a Blueprint scene, or null. */
export function pickAutomaticProduct(guide, scene, images) {
  if (!scene || !(sceneNeedsProductPhoto(scene) || scene.image_strategy?.method === 'use_uploaded_asset')) return null;
  const usable = listOf(images).filter((image) => isObject(image) && !isLogoImage(image) && image.image_analysis?.status === 'completed');
  const usableIds = new Set(usable.map((image) => String(image.asset_uuid)));
  const ignored = ignoredFor(guide, scene.scene_number);
  const candidates = listOf(sceneProductRecommendation(guide, scene)?.matches)
    .filter((match) => isObject(match) && usableIds.has(String(match.asset_uuid)) && !ignored.includes(String(match.asset_uuid))
      && !REJECTION.test(String(match.reason ?? '')))
    .sort((a, b) => Number(b.score ?? 0) - Number(a.score ?? 0));
  if (candidates.length === 0) return null;
  const [best, second] = candidates;
  const score = Number(best.score ?? 0);
  const pictures = new Set(usable.map((image) => String(image.sha256 || image.asset_uuid)));
  if (pictures.size === 1) return score >= SAME_PICTURE_SCORE ? best.asset_uuid : null;
  if (score >= CLEAR_SCORE && (!second || score - Number(second.score ?? 0) >= CLEAR_LEAD - EPSILON)) return best.asset_uuid;
  return null;
}

function removeActivityNotice(doc) {
  if (productMatchRuns.size === 0) doc?.getElementById?.('kv-media-activity')?.remove();
}

/**
 * Loads the guide's product images and suggestions, starts the automatic suggestions when
 * allowed and new, and chooses clear matches for `productRequired` scenes without a choice.
 * Answers the product images.
 */
export async function matchWorkspaceProducts(guide, record, scenes, { match = false, retry = false } = {}, doc = globalThis.document) {
  const id = guide.production_guide_id;
  let images = await productImagesForBlueprint(record);
  await loadProductRecommendations(guide, record, images);
  const required = listOf(scenes).filter((scene) => scene?.productRequired);
  const open = required.filter((scene) => chosenFor(guide, scene.number).length === 0);
  if (match && !blueprintHasNoProduct(record) && images.length > 0 && open.length > 0 && !openProductReviews.has(id)) {
    const fingerprint = productInventoryFingerprint(images);
    if (!productMatchRuns.has(id) && (retry || fingerprint !== guide._workspaceMatchingAttempt)) {
      guide._workspaceMatchingAttempt = fingerprint;
      const run = runProductImageSuggestions(guide, record, { automatic: true });
      productMatchRuns.set(id, run);
      const settle = () => {
        if (productMatchRuns.get(id) === run) productMatchRuns.delete(id);
        removeActivityNotice(doc);
      };
      run.then(settle, settle);
    }
    const running = productMatchRuns.get(id);
    if (running) {
      await running;
      images = await productImagesForBlueprint(record);
      await loadProductRecommendations(guide, record, images);
    }
  }
  const blueprintScenes = listOf(record?.blueprint?.scenes);
  for (const scene of open) {
    const source = blueprintScenes.find((item) => isObject(item) && Number(item.scene_number) === Number(scene.number));
    const picked = pickAutomaticProduct(guide, source, images);
    if (!picked) continue;
    await applyGuideChangeInOrder(guide, (item) => {
      if (chosenFor(item, scene.number).length > 0) return;
      setSceneProducts(item, scene.number, [picked], true);
    });
  }
  return images;
}
