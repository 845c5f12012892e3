// Which of the product's images a CapCut scene's reference is made from: the user's choice,
// else the service's recommended matches, else images of the roles the scene asks for, else
// one product photo for a scene that must show the real product. Never more than four, never
// a logo, never an image whose analysis has not finished.

import { sceneNeedsProductPhoto } from '../products/product-photo-rules.js';
import { listOf as list } from '../guides/guide-values.js';

const LIMIT = 4;

function usable(image) {
  if (!image || typeof image !== 'object' || !image.asset_uuid) return false;
  if (image.asset_type === 'logo' || image.logo_only === true) return false;
  const analysis = image.image_analysis && image.image_analysis.status;
  return analysis !== 'queued' && analysis !== 'processing';
}

// The first four distinct ids of `ids` that name a usable image.
function cut(ids, usableIds) {
  const chosen = [];
  for (const id of list(ids).map(String)) {
    if (chosen.length === LIMIT) break;
    if (usableIds.has(id) && !chosen.includes(id)) chosen.push(id);
  }
  return chosen;
}

/**
 * `current`: the scene's chosen asset ids; `recommended`: the recommendation's matches (ids or
 * objects with `asset_uuid`). Answers a list of asset ids, possibly empty.
 */
export function chooseSceneProductSources(scene, images, current = [], recommended = []) {
  const good = list(images).filter(usable);
  const usableIds = new Set(good.map((image) => String(image.asset_uuid)));
  const chosen = cut(current, usableIds);
  if (chosen.length > 0) return chosen;
  const matches = cut(list(recommended).map((match) => (match && typeof match === 'object' ? match.asset_uuid : match)), usableIds);
  if (matches.length > 0) return matches;
  const roles = list(scene?.asset_roles).map(String);
  const byRole = cut(good.filter((image) => roles.includes(String(image.asset_type))).map((image) => image.asset_uuid), usableIds);
  if (byRole.length > 0) return byRole;
  if (sceneNeedsProductPhoto(scene) || scene?.image_strategy?.method === 'use_uploaded_asset') {
    const photo = good.find((image) => image.asset_type === 'product_image' || image.asset_type === 'product_hero') ?? good[0];
    if (photo) return [String(photo.asset_uuid)];
  }
  return [];
}
