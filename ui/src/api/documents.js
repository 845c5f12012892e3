// Documents written to files: the Blueprint PDF, the Production Guide PDF and the ZIP
// packages. Each resolves with the answer ({ok, path, filename}) as sent; the screens word
// the saved path each in their own way.

import { invoke } from './native.js';

export function exportBlueprintPdf(targetPath, blueprint) {
  return invoke('export_blueprint_pdf_to_downloads', { targetPath, blueprint });
}

export function downloadProductionGuidePdf(guideData, targetPath) {
  return invoke('download_production_guide_pdf', { guideData, targetPath });
}

// request: {preferredFilename, targetPath, guide, selectedImages}.
export function exportProductionGuideAssets(request) {
  return invoke('export_production_guide_assets_to_downloads', request);
}

export function exportSceneImagesZip(targetPath, selectedImages) {
  return invoke('export_scene_images_zip', { targetPath, selectedImages });
}
