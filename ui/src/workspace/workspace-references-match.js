// Automatic product image choice for the workspace's scenes: the suggestions run when allowed,
// and each open scene takes the clear match of pickAutomaticProduct.

import { openProductReviews, productMatchRuns } from './product-matching-registry.js';
import { blueprintHasNoProduct } from '../blueprints/blueprint-records.js';
import { productInventoryFingerprint } from '../products/product-photo-rules.js';
import { loadProductRecommendations } from '../products/product-suggestions.js';
import { runProductImageSuggestions } from '../references/suggestion-run.js';
import { applyGuideChangeInOrder } from '../guides/guide-record.js';
import { productImagesForBlueprint } from '../references/product-images.js';
import { setSceneProducts } from '../scene/scene-products.js';
import { isObject } from '../guides/guide-values.js';
import { pickAutomaticProduct } from '../references/automatic-product.js';

const listOf = (value) => (Array.isArray(value) ? value : []);
const chosenFor = (guide, n) => listOf(guide.references?.scene_asset_uuids?.[n] ?? guide.references?.scene_asset_uuids?.[String(n)]);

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
