// "Download guide & assets" of the scene workspace: one ZIP with the guide document and every
// file the user needs to finish the video elsewhere. The native side renders the document and
// writes the archive; this module decides what goes in and under which names.

import { saveFileDialog } from '../api/native.js';
import { exportProductionGuideAssets } from '../api/documents.js';
import { guideDocumentData } from './workspace-package-data.js';
import { buildGuideDocument } from '../guides/guide-document.js';
import { guideExportImages } from '../guides/guide-exports.js';
import { selectedGuideReferences } from '../guides/guide-lookups.js';
import { guideFileBaseName, saveProductionGuide } from '../guides/guide-record.js';
import { ensureOriginalReferences } from '../scene/original-clips.js';
import { preparedMediaFiles } from '../references/prepared-media.js';
import { collectProductSources } from '../references/product-sources.js';
import { activeSceneAssets, asList, asObject } from '../scene/shared-scene.js';
import { recordedWorkspaceJob } from '../capcut/capcut-prep-workspace.js';
import { errorMessage } from '../common/error-text.js';

const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'webp'];
const MISSING_SCENE_IMAGE = 'A saved scene image could not be loaded. Reopen the Production Guide and try again before downloading.';

const padded = (number, width) => String(number).padStart(width, '0');

function extensionOf(path) {
  const name = String(path ?? '').replace(/\\/g, '/').split('/').pop();
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

/** The package's default file name for a workspace model. */
export function packageFilename(model) {
  return `${guideFileBaseName(model?.title)} - Production Guide.zip`;
}

/**
 * The files the package carries besides the guide's selected references (given in their own
 * form as `selected`): saved scene images, prepared clips and music or the uploads, graphics,
 * and original reference clips. Each package path is used once; the first entry wins.
 */
export function packageFiles(guide, blueprintRecord, selected = []) {
  const entries = [];
  const used = new Set();
  const add = (kind, path, zipPath) => {
    if (!path || used.has(zipPath)) return;
    used.add(zipPath);
    entries.push({ kind, path, label: zipPath.replace(/[^A-Za-z0-9_-]/g, '_'), zip_path: zipPath });
  };

  const references = asObject(guide?.references);
  for (const image of asList(references.scene_images)) {
    const number = Number(image?.scene_number);
    if (!image?.path || !Number.isInteger(number) || number < 1) continue;
    const exported = selected.some((entry) => entry?.kind === 'scene' && Number(entry.scene_number) === number && entry.path === image.path);
    if (exported) continue;
    const extension = extensionOf(image.path);
    add('image', image.path, `saved-scene-images/scene-${padded(number, 2)}-saved.${IMAGE_EXTENSIONS.includes(extension) ? extension : 'jpg'}`);
  }

  const job = recordedWorkspaceJob(guide);
  const result = asObject(job?.result);
  const completed = job?.status === 'completed';
  const folder = typeof result.media_folder === 'string' ? result.media_folder.replace(/\\/g, '/') : '';
  if (completed && folder) {
    for (const file of preparedMediaFiles(result)) add(file.kind, file.path, file.zip_path);
  }
  const workspace = asObject(guide?.scene_workspace);
  const assets = asObject(workspace.assets);
  const selection = activeSceneAssets(workspace, asObject(blueprintRecord?.blueprint)).ids
    .map((id) => assets[id])
    .filter((asset) => asset?.asset_uuid && asset.path);
  const stem = (asset) => `${String(asset.asset_uuid).slice(0, 12)}.${extensionOf(asset.path || asset.filename)}`;
  const isImage = (asset) => asset.has_image === true && asset.has_video !== true;
  if (completed) {
    if (folder && typeof result.music_file === 'string' && result.music_file) {
      const name = result.music_file.replace(/\\/g, '/').split('/').pop();
      add('audio', `${folder}/${name}`, `audio/${name}`);
    }
  } else {
    // Without a finished job the package carries what the user supplied instead.
    for (const asset of selection) {
      add(asset.has_video === true ? 'video' : isImage(asset) ? 'image' : 'audio', asset.path, `uploads/${stem(asset)}`);
    }
  }
  // Images also go under graphics/, where some recipients look for them.
  for (const asset of selection.filter(isImage)) add('image', asset.path, `graphics/${stem(asset)}`);
  for (const [number, clip] of Object.entries(asObject(workspace.original_references))) {
    if (clip?.path) add('video', clip.path, `original-references/S${padded(number, 3)}_ORIGINAL_REFERENCE.mp4`);
  }
  return entries;
}

function sceneImageWithoutFile(guide) {
  const references = asObject(guide?.references);
  const choices = asObject(references.scene_choices);
  return asList(references.scene_images).some((image) => image?.asset_uuid && !image.path
    && choices[String(image.scene_number)] !== 'skip');
}

// Makes sure the original clips of the scenes that should carry one exist; answers the numbers
// of those whose clip could not be made. A failed scene never stops the package.
async function ensureClips(guide, scenes, clips, status) {
  const workspace = asObject(guide.scene_workspace);
  const failed = [];
  for (const scene of asList(scenes)) {
    const number = scene?.number;
    const stored = asObject(workspace.original_references)[number] ?? asObject(workspace.original_examples)[number] ?? scene?.originalClip;
    const needed = scene?.role !== 'graphic' && (scene?.role === 'broll' || scene?.footage === 'generate');
    if (!needed || scene.originalExcluded || asObject(workspace.original_reference_exclusions)[number]) continue;
    if (!stored?.path && !scene.originalSource) continue;
    try {
      const { unavailable } = await ensureOriginalReferences(guide, [scene], {
        ...clips, status, save: () => saveProductionGuide(guide),
      });
      failed.push(...unavailable);
    } catch {
      failed.push(number);
    }
  }
  return failed;
}

/**
 * Writes the package of a mounted workspace. `model` is the controller's enriched workspace
 * model of `guide` and its Blueprint `record`; `kind` "capcut", "heygen" or "self_shoot";
 * `button` and `report` the download button and its status paragraph; `status(text)` the
 * workspace status; `clips` the original clip services (create, validate, onState).
 */
export async function downloadWorkspacePackage({
  guide, record, model, kind, button = null, report = null, status = () => {}, clips = {},
}) {
  const show = (text) => {
    if (report) report.textContent = text;
    status(text);
  };
  if (button) button.disabled = true;
  if (report) report.textContent = '';
  try {
    const filename = packageFilename(model);
    const targetPath = await saveFileDialog({ defaultPath: filename, filters: [{ name: 'ZIP archive', extensions: ['zip'] }] });
    if (!targetPath) return null;
    const failedClips = await ensureClips(guide, model?.scenes, clips, status);
    const productSources = kind === 'heygen' ? await collectProductSources(guide) : [];
    const references = selectedGuideReferences(guide);
    const data = guideDocumentData(buildGuideDocument(guide), guide, record, model, { kind, references, productSources });
    if (sceneImageWithoutFile(guide)) throw new Error(MISSING_SCENE_IMAGE);
    const selectedImages = [
      ...guideExportImages([...references, ...productSources]),
      ...packageFiles(guide, record, references),
    ];
    const answer = await exportProductionGuideAssets({
      preferredFilename: filename, targetPath, guide: data, selectedImages,
    });
    const unavailable = failedClips.length > 0 ? `. Original clips unavailable for scenes ${failedClips.join(', ')}.` : '';
    const text = `Guide and media saved: ${answer?.path}${unavailable}`;
    show(text);
    return answer;
  } catch (error) {
    show(`Could not save guide: ${errorMessage(error)}`);
    return null;
  } finally {
    if (button) button.disabled = false;
  }
}
