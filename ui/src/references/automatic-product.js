// The automatic product image choice for a scene: the service's suggestions are taken only
// when they are clearly right (a strong score, or the only picture there is), and never when
// the service itself doubts that the image shows the same product.

import { isLogoImage, sceneNeedsProductPhoto } from '../products/product-photo-rules.js';
import { sceneProductRecommendation } from '../products/product-suggestions.js';
import { isObject } from '../guides/guide-values.js';

export const REJECTION = /(?:wrong product|different (?:model|variant)|not (?:the )?same product|conflicting (?:product|identity)|not suitable|unsuitable|(?:cannot confirm|not verified|uncertain).{0,45}(?:identity|model|variant|same product|product match))/i;
export const SAME_PICTURE_SCORE = 0.65;
export const CLEAR_SCORE = 0.85;
export const CLEAR_LEAD = 0.15;
// Scores are decimals: 0.95 - 0.80 comes out a hair under 0.15 in binary.
const EPSILON = 1e-9;

const listOf = (value) => (Array.isArray(value) ? value : []);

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
