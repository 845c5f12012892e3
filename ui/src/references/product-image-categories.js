// The six categories a product image is saved under, in the order the selects list them.

export const productImageCategories = [
  { key: 'product_image', label: 'Product hero' },
  { key: 'logo', label: 'Brand logo' },
  { key: 'packaging', label: 'Packaging / label' },
  { key: 'prepared_result', label: 'Prepared result / contents' },
  { key: 'in_use', label: 'Product in use' },
  { key: 'service_visual', label: 'Service visual' },
];

// An unknown key is shown as it stands rather than hidden.
export function productImageCategoryLabel(key) {
  const found = productImageCategories.find((category) => category.key === key);
  return found ? found.label : String(key ?? '');
}
