// The factual product images a guide's scenes use, as its exports list them.

import { productImageDataUrl } from '../api/products.js';
import { blueprintOfGuide } from '../guides/guide-record.js';
import { productImagesForBlueprint } from './product-images.js';

const MISSING = 'A selected factual source image is no longer available. Open Manage Images and refresh before export.';

const extensionOf = (mimeType) => (mimeType === 'image/png' ? 'png' : mimeType === 'image/webp' ? 'webp' : 'jpg');

export async function collectProductSources(guide, withData = true) {
  const record = blueprintOfGuide(guide);
  if (!record) return [];
  const images = await productImagesForBlueprint(record);
  const lists = guide.references && guide.references.scene_asset_uuids;
  const scenesById = new Map();
  for (const [scene, ids] of Object.entries(lists && typeof lists === 'object' ? lists : {})) {
    for (const id of Array.isArray(ids) ? ids : []) {
      const key = String(id);
      if (!scenesById.has(key)) scenesById.set(key, []);
      const numbers = scenesById.get(key);
      if (!numbers.includes(Number(scene))) numbers.push(Number(scene));
    }
  }
  const sources = [];
  for (const [id, sceneNumbers] of scenesById) {
    const image = images.find((item) => item && String(item.asset_uuid) === id);
    if (!image) throw new Error(MISSING);
    const extension = extensionOf(image.mime_type);
    const source = {
      kind: 'product',
      asset_role: image.asset_type,
      label: image.asset_name || image.original_filename,
      filename: `sources/product-source-${id}.${extension}`,
      scene_numbers: sceneNumbers.sort((a, b) => a - b),
      extension,
    };
    if (withData) {
      source.data_url = await productImageDataUrl(id);
    }
    sources.push(source);
  }
  return sources;
}
