// Where a guide's reference images go in its exports, the export list of the ZIP, and the
// assets a guide asks the user to upload to a platform.

import { selectedGuideReferences } from './guide-lookups.js';

const IMAGE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'webp'];
const twoDigits = (value) => String(value).padStart(2, '0');

function extensionOf(path) {
  const text = String(path ?? '');
  const dot = text.lastIndexOf('.');
  const extension = dot >= 0 ? text.slice(dot + 1).toLowerCase() : '';
  return IMAGE_EXTENSIONS.includes(extension) ? extension : 'jpg';
}

// The scene number a scene reference's label carries ("Scene 3 Reference" is 3).
export function labelNumber(reference) {
  const match = /\d+/.exec(String(reference && reference.label ? reference.label : ''));
  return match ? Number(match[0]) : 0;
}

export function referenceExportPath(reference) {
  const extension = extensionOf(reference && reference.path);
  if (reference && reference.kind === 'avatar') return `avatars/presenter_${twoDigits(reference.presenter_number || 1)}.${extension}`;
  if (reference && reference.kind === 'master') return `master/master-visual-reference.${extension}`;
  return `scenes/scene-${twoDigits(labelNumber(reference))}/reference.${extension}`;
}

/** The `selectedImages` of the assets ZIP: stored images by path, product sources as data. */
export function guideExportImages(entries) {
  return (Array.isArray(entries) ? entries : []).map((entry) => {
    if (entry && entry.kind === 'product') {
      const name = String(entry.filename ?? '');
      return { data_url: entry.data_url, label: name.replace(/\.[^.]*$/, ''), zip_path: name };
    }
    return { path: entry.path, label: entry.label, zip_path: referenceExportPath(entry) };
  });
}

export function guideAssetsToUpload(guide) {
  const references = selectedGuideReferences(guide);
  const assets = [{
    name: 'production-guide.pdf',
    instruction: 'Upload this exact file as the controlling source for the exact script, timing, audio direction, visual direction, and scene information.',
    required: true,
  }];
  for (const reference of references.filter((entry) => entry.kind === 'avatar')) {
    assets.push({ name: referenceExportPath(reference), instruction: `Identity for ${reference.character_id || 'presenter'} only in assigned scenes.`, required: true });
  }
  for (const reference of references.filter((entry) => entry.kind === 'master')) {
    assets.push({ name: referenceExportPath(reference), instruction: 'Use this exact file for the approved environment, lighting, framing, and overall visual style only.', required: true });
  }
  for (const reference of references.filter((entry) => entry.kind === 'scene')) {
    assets.push({
      name: referenceExportPath(reference),
      instruction: `Use this exact file for Scene ${reference.scene_number} composition and staging only. It must not redefine the product, presenter, voice, script, claims, or on-screen text.`,
      required: true,
    });
  }
  return assets;
}
