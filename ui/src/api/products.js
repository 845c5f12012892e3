// Products and services over the bridge: the account's list, edits, photos and their
// analysis, and the product-page import. Each command is sent from here only.

import { invoke } from './native.js';
import { dataUrlOf, listOf } from './answer-shapes.js';

// The account's products and services (`products_services`; each {id, name, images, …}).
export async function listProducts() {
  const answer = await invoke('desktop_products', {});
  return listOf(answer && answer.products_services);
}

// Creates (action "create") or updates ("update") a product; gives the saved record, or null.
export async function saveProduct(action, payload) {
  const answer = await invoke('desktop_product_mutation', { action, payload });
  return answer ? answer.product_service : null;
}

export async function setDefaultProduct(id) {
  await invoke('desktop_product_mutation', { action: 'set_default', payload: { id } });
}

export async function archiveProduct(id) {
  await invoke('desktop_product_mutation', { action: 'archive', payload: { id } });
}

export async function deleteProductImage(assetUuid) {
  await invoke('desktop_product_mutation', { action: 'delete_image', payload: { asset_uuid: assetUuid } });
}

// Uploads a local picture to a product; the answer ({asset, upload_analysis}) as given.
export function uploadProductAsset(productServiceId, assetType, sourcePath) {
  return invoke('desktop_product_asset_upload', { productServiceId, assetType, sourcePath });
}

// One product picture as a data URL.
export async function productImageDataUrl(assetUuid) {
  return dataUrlOf(await invoke('product_asset_data_url', { assetUuid }));
}

// A local picture, shrunk for upload: {path, data_url, name, converted}.
export function prepareProductUploadImage(sourcePath) {
  return invoke('prepare_product_upload_image', { sourcePath });
}

// A local picture as a data URL for a preview.
export async function previewUploadImage(sourcePath) {
  return dataUrlOf(await invoke('preview_upload_image', { sourcePath }));
}

// The price of analysing the product's photos for a Blueprint ({} when the answer is empty).
export async function productImageAnalysisQuote(blueprintJobUuid) {
  return (await invoke('product_image_analysis_quote', { blueprintJobUuid })) || {};
}

// order: {blueprintJobUuid, requestUuid, inventoryFingerprint, pricingVersion, newImageCount}.
// Gives the started job ({} when the answer named none).
export async function createProductImageAnalysis(order) {
  const created = await invoke('product_image_analysis_create', order);
  return (created && created.job) || {};
}

// {job, analysis_progress, …} of a running analysis ({} when the answer is empty).
export async function productImageAnalysisStatus(jobUuid) {
  return (await invoke('product_image_analysis_status', { jobUuid })) || {};
}

// The saved recommendation for a Blueprint's photos (`result`, when there is one) and the
// analysis job still running for them (`pendingJob`, or null).
export async function currentProductImageRecommendations(blueprintJobUuid) {
  const answer = await invoke('product_image_recommendations_current', { blueprintJobUuid });
  return { result: answer && answer.result, pendingJob: (answer && answer.pending_job) || null };
}

// How new photo analysis is paid: {payment_source, credits_per_image}.
export function productUploadSettings() {
  return invoke('product_upload_analysis', {});
}

// Asks again for one photo's analysis; gives the photo's record when the answer carries one.
export async function refreshProductUploadAnalysis(assetUuid) {
  const answer = await invoke('product_upload_analysis', { assetUuid });
  return answer && answer.asset;
}

// Saves one photo's category; gives the photo's record when the answer carries one.
export async function setProductImageCategory(assetUuid, assetType) {
  const answer = await invoke('product_upload_analysis', { assetUuid, assetType });
  return answer && answer.asset;
}

// An older native side does not know the command; its refusal names it.
const OUTDATED_IMPORT = /product_url_import[\s\S]*(?:unknown|not found|not registered)|(?:unknown|not found|not registered)[\s\S]*product_url_import/i;

// One product-page request (payload.action "preview", "image", "attach_image" or "save");
// the service's answer as given.
export async function importProductUrl(payload) {
  try {
    return await invoke('product_url_import', { payload });
  } catch (error) {
    const text = typeof error === 'string' ? error : String(error && error.message ? error.message : error);
    if (OUTDATED_IMPORT.test(text)) {
      throw 'This desktop version needs an update before it can read product URLs. Install the rebuilt desktop app.';
    }
    throw error;
  }
}
