// The product images of the product or service a Blueprint was made for, newest first.

import { listProducts } from '../api/products.js';
import { parseStoredTime } from '../library/stored-time.js';

const withoutProduct = (record) => Boolean(record) && (record.product_service_mode === 'none' || (record.blueprint && record.blueprint.product_service_mode === 'none'));

export async function productImagesForBlueprint(record) {
  if (!record || withoutProduct(record)) return [];
  const products = await listProducts();
  const product = products.find((item) => item && Number(item.id) === Number(record.product_service_id));
  const images = product && Array.isArray(product.images) ? product.images.slice() : [];
  return images.sort((a, b) => {
    const byTime = parseStoredTime(b && b.created_at) - parseStoredTime(a && a.created_at);
    return byTime !== 0 ? byTime : Number(b && b.id) - Number(a && a.id);
  });
}
