// The authentic product images of the workspace's scenes: choosing, uploading and approving
// them, and generating a scene's reference once its product image is chosen (right away, or
// after the generation that runs now).

import { workspaceGenerations } from '../common/state.js';
import { openProductReviews } from './product-matching-registry.js';
import { listProducts, productImageDataUrl } from '../api/products.js';
import { isLogoImage } from '../products/product-photo-rules.js';
import { productImportRequest } from '../products/product-request.js';
import { askProductImageApproval } from '../references/product-approval.js';
import { uploadProductImages } from '../references/product-image-upload.js';
import { applyGuideChangeInOrder } from '../guides/guide-record.js';
import { selectSceneSources } from '../references/scene-sources.js';
import { setSceneProducts } from '../scene/scene-products.js';
import { sceneNeedsPreparedImage } from '../scene/scene-states.js';
import { generateReferences } from './workspace-references-generate.js';
import { savedSceneImage } from './workspace-progress.js';
import { isObject } from '../guides/guide-values.js';
import { errorMessage } from '../common/error-text.js';

const SERVICE_WORDS = /service|screen|ui|software/i;
const listOf = (value) => (Array.isArray(value) ? value : []);
const chosenFor = (guide, n) => listOf(guide.references?.scene_asset_uuids?.[n] ?? guide.references?.scene_asset_uuids?.[String(n)]);
const hasSceneImage = (guide, n) => savedSceneImage(guide.references, n) !== null;

function blueprintScene(record, n) {
  return listOf(record?.blueprint?.scenes).find((scene) => isObject(scene) && Number(scene.scene_number) === Number(n)) ?? null;
}

/** After a product image was chosen for scene n: queue its reference, or just redraw. */
export async function afterProductChosen(ctx, n) {
  const { guide } = ctx;
  if (chosenFor(guide, n).length === 0) {
    ctx.refresh();
    return;
  }
  const workspace = guide.scene_workspace;
  const pending = listOf(workspace.pending_product_reference_scenes).map(Number);
  if (!pending.includes(Number(n))) pending.push(Number(n));
  workspace.pending_product_reference_scenes = pending;
  await ctx.save();
  ctx.refresh();
  if (workspaceGenerations.has(guide.production_guide_id)) {
    ctx.status('Product image saved. Its scene reference will continue automatically after the current images finish.');
  } else {
    await ctx.resume();
  }
}

export async function resumeProductReferences(ctx) {
  const { guide } = ctx;
  const workspace = guide.scene_workspace;
  const pending = listOf(workspace.pending_product_reference_scenes).map(Number);
  if (pending.length === 0 || workspaceGenerations.has(guide.production_guide_id)) return;
  const scenes = ctx.model().scenes;
  const numbers = pending.filter((n) => {
    const scene = scenes.find((item) => Number(item.number) === n);
    if (!scene || chosenFor(guide, n).length === 0) return false;
    return Boolean(guide.references?.scene_stale?.[n]) || (!hasSceneImage(guide, n) && sceneNeedsPreparedImage(scene));
  });
  workspace.pending_product_reference_scenes = [];
  await ctx.save();
  if (numbers.length === 0) return;
  try {
    await generateReferences(ctx, numbers, false, { automatic: true });
  } catch (error) {
    workspace.pending_product_reference_scenes = [...new Set([...listOf(workspace.pending_product_reference_scenes), ...numbers])];
    await ctx.save();
    throw error;
  }
}

export function productReference(ctx, n) {
  return selectSceneSources(ctx.guide, ctx.record, n, null, () => {
    afterProductChosen(ctx, n).catch((error) => ctx.status(errorMessage(error)));
  });
}

/** The upload category of a scene's product image. */
export function productUploadCategory(scene) {
  const text = `${scene?.visual_subject_type ?? ''} ${scene?.source_medium ?? ''}`;
  return scene?.image_strategy?.method === 'use_uploaded_asset' && SERVICE_WORDS.test(text) ? 'service_visual' : 'product_image';
}

export async function uploadProductReference(ctx, n) {
  const scene = ctx.model().scenes.find((item) => Number(item.number) === Number(n));
  if (!scene?.productRequired) return;
  const uploaded = await uploadProductImages(ctx.guide, ctx.record, productUploadCategory(blueprintScene(ctx.record, n) ?? scene));
  if (uploaded.length === 1) {
    await applyGuideChangeInOrder(ctx.guide, (item) => setSceneProducts(item, n, [uploaded[0].asset_uuid], false));
    await afterProductChosen(ctx, n);
  } else if (uploaded.length > 1) {
    await productReference(ctx, n);
  }
}

function savedCandidates(guide, product, role, n) {
  const images = listOf(product.images).filter((image) => isObject(image) && !isLogoImage(image) && (!role || image.asset_type === role));
  const chosen = n === null ? [guide.scene_workspace.product_approval?.asset_uuid].filter(Boolean) : chosenFor(guide, n);
  const rank = (image) => {
    if (chosen.map(String).includes(String(image.asset_uuid))) return 0;
    return image.is_primary === true || image.primary === true ? 1 : 2;
  };
  return images
    .map((image, position) => ({ image, position }))
    .sort((a, b) => rank(a.image) - rank(b.image) || a.position - b.position)
    .map(({ image }) => ({ ...image, source: `Saved with ${product.name}` }));
}

async function pageCandidates(product, role) {
  try {
    const answer = await productImportRequest({ action: 'preview', url: product.website_url });
    return listOf(answer?.draft?.images).filter((image) => isObject(image) && !isLogoImage(image) && image.logo_only !== true)
      .map((image) => ({ ...image, page: true, source: product.website_url, asset_type: role || image.role || 'product_image' }));
  } catch (error) {
    throw new Error(`Could not find a product image on the supplied URL. Upload the required image. ${errorMessage(error)}`);
  }
}

/** The product image approval; answers false when another review is open. */
export async function reviewProductImage(ctx, n = null) {
  const { guide, record } = ctx;
  const id = guide.production_guide_id;
  if (openProductReviews.size > 0) return false;
  openProductReviews.add(id);
  try {
    const scene = n === null || n === undefined ? null : blueprintScene(record, n);
    const number = scene ? Number(n) : null;
    const product = (await listProducts()).find((item) => isObject(item) && Number(item.id) === Number(record?.product_service_id));
    if (!product) throw new Error('The selected product is unavailable. Open Products & Services to restore it.');
    const role = scene ? listOf(scene.asset_roles).find((item) => item !== 'logo') ?? null : null;
    let candidates = savedCandidates(guide, product, role, number);
    if (candidates.length === 0 && product.website_url) candidates = await pageCandidates(product, role);

    const loadImage = async (candidate) => {
      if (!candidate.page) {
        return productImageDataUrl(candidate.asset_uuid);
      }
      const picture = await productImportRequest({ action: 'image', url: candidate.url });
      candidate.image_token = picture?.image_token;
      return picture?.data_url;
    };
    const approve = async (candidate) => {
      let asset = candidate;
      if (candidate.page) {
        const attached = await productImportRequest({
          action: 'attach_image', product_service_id: product.id, url: candidate.url, image_token: candidate.image_token,
          asset_type: candidate.asset_type || 'product_image',
        });
        asset = attached?.asset;
      }
      const workspace = guide.scene_workspace;
      if (number === null || workspace.product_approval?.status !== 'approved') {
        workspace.product_approval = {
          status: 'approved', asset_uuid: asset.asset_uuid, product_service_id: product.id, approved_at: new Date().toISOString(),
        };
      }
      const targets = number !== null ? [number] : ctx.model().scenes
        .filter((item) => item.productRequired && (listOf(item.asset_roles).length === 0 || listOf(item.asset_roles).includes(asset.asset_type)))
        .map((item) => Number(item.number));
      await applyGuideChangeInOrder(guide, (item) => {
        for (const target of targets) setSceneProducts(item, target, [asset.asset_uuid], false);
      });
    };
    const upload = async () => {
      const uploaded = await uploadProductImages(guide, record, role || 'product_image');
      return uploaded.map((asset) => ({ ...asset, source: `Uploaded for ${product.name}` }));
    };
    const approved = await askProductImageApproval({
      title: number !== null ? `Scene ${number}: approve the required product view` : 'Use this product image?',
      candidates, loadImage, approve, upload,
    }, ctx.doc);
    if (approved) ctx.refresh();
    return approved;
  } finally {
    openProductReviews.delete(id);
  }
}
