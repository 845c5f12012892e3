// The Download tab of a HeyGen guide: the four prompts the user pastes into HeyGen, the
// chosen avatar images, the scene images ZIP, the complete HeyGen assets package and the
// guide as JSON. The main prompt and the instructions end with the attached-file map, which
// names the package's files (product sources included) exactly.

import { escapeHtml } from '../common/escape.js';
import { saveFileDialog } from '../api/native.js';
import { exportProductionGuideAssets, exportSceneImagesZip } from '../api/documents.js';
import { productImageRequirement } from '../products/product-photo-rules.js';
import { downloadReferenceImage } from '../tessary/reference-image-download.js';
import { copyTextWithFeedback } from '../common/copy-feedback.js';
import { buildGuideDocument } from '../guides/guide-document.js';
import { guideAssetsToUpload, guideExportImages, referenceExportPath } from '../guides/guide-exports.js';
import { guideDisplayName, selectedGuideReferences } from '../guides/guide-lookups.js';
import { guideFileBaseName, saveProductionGuide } from '../guides/guide-record.js';
import { blueprintScenes, sceneKey } from '../guides/guide-references.js';
import { heygenGuideData, withAttachedFileMap } from './heygen-guide-data.js';
import { collectProductSources } from '../references/product-sources.js';
import { sceneImagePrompt } from '../references/reference-prompts.js';
import { runImageOperation } from '../references/image-operation.js';
import { imageFrame, promptBox, wirePromptCopies } from './heygen-frames.js';
import { listOf as list } from '../guides/guide-values.js';
import { errorMessage } from '../common/error-text.js';

const ZIP_FILTER = [{ name: 'ZIP archive', extensions: ['zip'] }];
const JUMPS = [['avatar', 'Avatar'], ['voice', 'Voice Prompt'], ['prompt', 'HeyGen Prompt'], ['instructions', 'HeyGen Instructions'], ['scene-images', 'Scene Images'], ['all', 'Download All']];

const isObject = (value) => Boolean(value) && typeof value === 'object' && !Array.isArray(value);
const twoDigits = (value) => String(value).padStart(2, '0');

// The prompts with the attached-file map; product sources are listed without their data.
export async function heygenPrompts(guide) {
  const data = heygenGuideData(guide);
  let sources = [];
  let sourceError = '';
  try {
    sources = await collectProductSources(guide, false);
  } catch (error) {
    sourceError = errorMessage(error);
  }
  const attached = withAttachedFileMap(data, selectedGuideReferences(guide), sources);
  return { data, sources, sourceError, prompt: attached.prompt, instructions: attached.instructions };
}

// The `guide` of the assets package.
export function heygenPackageGuide(guide, record, prompts, sources) {
  const { data } = prompts;
  const references = selectedGuideReferences(guide).filter((entry) => entry.kind === 'scene');
  const scenes = blueprintScenes(record);
  return {
    ...buildGuideDocument(guide),
    guide_type: 'HeyGen',
    avatar_prompt: data.avatar_prompt,
    voice_prompt: data.voice_prompt,
    heygen_prompt: prompts.prompt,
    heygen_instructions: prompts.instructions,
    overview: data.overview,
    presenter: data.presenter,
    scene_plan: list(data.scenes).map((plan) => {
      const scene = scenes.find((item) => Number(item.scene_number) === Number(plan.scene_number)) || {};
      const reference = references.find((entry) => Number(entry.scene_number) === Number(plan.scene_number));
      return {
        ...plan,
        image_prompt: scene.scene_number !== undefined ? sceneImagePrompt(guide, record, scene) : '',
        script: String(scene.spoken_text || '') || plan.script,
        reference_filename: reference ? referenceExportPath(reference) : '',
      };
    }),
    character_prompts: list(guide.guide?.character_prompts),
    assets_to_upload: [
      ...guideAssetsToUpload(guide),
      ...list(sources).map((source) => ({
        name: source.filename,
        instruction: `Authentic ${source.asset_role} source for scenes ${list(source.scene_numbers).join(', ')}`,
        required: true,
      })),
    ],
    recommended_settings: data.settings,
    final_checks: data.checks,
  };
}

function uncoveredProductScenes(guide, record, sources) {
  const covered = new Set(list(sources).filter((source) => source.asset_role !== 'logo').flatMap((source) => list(source.scene_numbers).map(String)));
  return blueprintScenes(record)
    .map((scene, index) => ({ scene, key: sceneKey(scene, index) }))
    .filter(({ scene, key }) => guide.references?.scene_choices?.[key] !== 'skip' && productImageRequirement(guide, scene).any && !covered.has(key))
    .map(({ key }) => key);
}

function card(key, title, body) {
  return `<section class="card kv-download-card" id="kv-download-${key}"><h3>${escapeHtml(title)}</h3>${body}</section>`;
}

export function heygenDownloadsMarkup(guide, record, prompts) {
  const references = selectedGuideReferences(guide);
  const avatars = references.filter((entry) => entry.kind === 'avatar');
  const sceneRefs = references.filter((entry) => entry.kind === 'scene');
  const refs = isObject(guide.references) ? guide.references : {};
  const choices = isObject(refs.scene_choices) ? refs.scene_choices : {};
  const scenes = blueprintScenes(record).map((scene, index) => sceneKey(scene, index));
  const skipped = scenes.filter((key) => choices[key] === 'skip');
  const unloaded = list(refs.scene_images).some((image) => isObject(image) && image.asset_uuid && !image.path && choices[String(image.scene_number)] !== 'skip');
  const withImage = new Set(sceneRefs.map((entry) => String(entry.scene_number)));
  const without = scenes.filter((key) => !withImage.has(key));
  const uncovered = uncoveredProductScenes(guide, record, prompts.sources);
  const avatarImages = avatars.map((entry) => imageFrame(entry, 'Avatar Reference Image', `presenter_${twoDigits(entry.presenter_number)} · ${entry.character_id}`,
    `<button type="button" class="btn btn-compact" data-kv-download-avatar="${escapeHtml(entry.path)}" data-name="${escapeHtml(referenceExportPath(entry).split('/').pop())}">Download Image</button>`)).join('');
  let json;
  try {
    json = JSON.stringify(buildGuideDocument(guide), null, 2);
  } catch (error) {
    json = errorMessage(error);
  }
  return `<nav class="kv-download-jumps">${JUMPS.map(([key, label]) => `<button type="button" class="btn btn-compact" data-kv-jump="${key}">${escapeHtml(label)}</button>`).join('')}</nav>
${card('avatar', 'Avatar', `${promptBox('Avatar', prompts.data.avatar_prompt)}<div class="kv-avatar-downloads">${avatarImages}</div>`)}
${card('voice', 'Voice Prompt', promptBox('Voice Prompt', prompts.data.voice_prompt))}
${card('prompt', 'HeyGen Prompt', promptBox('HeyGen Prompt', prompts.prompt))}
${card('instructions', 'HeyGen Instructions Prompt', promptBox('HeyGen Instructions Prompt', prompts.instructions))}
${card('scene-images', 'Scene Images', `<p><strong>${sceneRefs.length} scene images ready to download</strong> · ${scenes.length} planned scenes · ${skipped.length} skipped.</p>
<p class="muted">Only selected, available, non-skipped scene images are included, organized by scene.</p>
${unloaded ? '<p class="muted">Some saved scene images could not be loaded. Reopen the guide to retry loading, or use Existing to restore them.</p>' : ''}
<button type="button" class="btn" id="kv-download-scenes"${sceneRefs.length === 0 ? ' disabled' : ''}>Download Scene Images ZIP</button>`)}
${card('all', 'Download All', `${prompts.sourceError ? `<p class="inline-error">${escapeHtml(prompts.sourceError)}</p>` : ''}
${uncovered.length > 0 ? `<details class="kv-source-guidance"><summary>Product source guidance</summary><p>${escapeHtml(`Review source requirements in scenes ${uncovered.join(', ')}. Product images are needed when authentic product details appear.`)}</p></details>` : ''}
<p>PDF, prompts, selected avatars, Master Visual, factual sources, and a folder for every scene.</p>
${without.length > 0 ? `<details class="kv-scenes-without"><summary>${escapeHtml(`${without.length} scenes without reference images`)}</summary><p>${escapeHtml(`Scenes ${without.join(', ')} retain their scripts and instructions.`)}</p></details>` : ''}
<div class="page-actions"><button type="button" class="btn btn-primary" id="kv-download-zip">Download All ZIP</button><button type="button" class="btn" id="kv-copy-script">Copy Full Script</button></div>`)}
<details class="card kv-guide-json"><summary>Production Guide JSON</summary>${promptBox('JSON', json, { rows: 8, label: 'Production Guide JSON' })}</details>`;
}

// Saves the guide and asks where the ZIP goes; null when the dialog is cancelled.
async function chooseTarget(guide, suffix) {
  await saveProductionGuide(guide);
  const name = `${guideFileBaseName(guideDisplayName(guide))} - ${suffix}`;
  const targetPath = await saveFileDialog({ defaultPath: name, filters: ZIP_FILTER });
  return targetPath ? { name, targetPath } : null;
}

export async function downloadSceneImagesZip(guide, targetPath) {
  const selectedImages = guideExportImages(selectedGuideReferences(guide).filter((entry) => entry.kind === 'scene'));
  const answer = await exportSceneImagesZip(targetPath, selectedImages);
  guide.visual_preparation_error = `Saved: ${answer && answer.path}`;
}

export async function downloadHeygenPackage(guide, record, name, targetPath) {
  const sources = await collectProductSources(guide, true);
  const prompts = await heygenPrompts(guide);
  const answer = await exportProductionGuideAssets({
    preferredFilename: name,
    targetPath,
    guide: heygenPackageGuide(guide, record, prompts, sources),
    selectedImages: guideExportImages([...selectedGuideReferences(guide), ...sources]),
  });
  guide.visual_preparation_error = `Saved: ${answer && answer.path}`;
}

// A cancelled dialog runs no operation, so nothing changes and no notice shows.
function downloadButton(button, guide, record, suffix, work, hooks, doc) {
  button.addEventListener('click', async () => {
    let target;
    try {
      target = await chooseTarget(guide, suffix);
    } catch (error) {
      const line = doc.getElementById('guide-prep-status');
      if (line) line.textContent = errorMessage(error);
      return;
    }
    if (!target) return;
    await runImageOperation(guide, record, () => work(target), hooks, doc)({ currentTarget: button });
  });
}

export async function fillHeygenDownloads(container, guide, record, hooks, doc = globalThis.document) {
  if (!container) return;
  const prompts = await heygenPrompts(guide);
  container.innerHTML = heygenDownloadsMarkup(guide, record, prompts);
  for (const jump of container.querySelectorAll('[data-kv-jump]')) {
    jump.addEventListener('click', () => {
      const target = doc.getElementById(`kv-download-${jump.getAttribute('data-kv-jump')}`);
      if (target) target.scrollIntoView({ behavior: 'smooth', block: 'start' });
    });
  }
  for (const button of container.querySelectorAll('[data-kv-download-avatar]')) {
    button.addEventListener('click', () => downloadReferenceImage(button.getAttribute('data-kv-download-avatar'), button.getAttribute('data-name')));
  }
  downloadButton(container.querySelector('#kv-download-scenes'), guide, record, 'Scene Images.zip',
    ({ targetPath }) => downloadSceneImagesZip(guide, targetPath), hooks, doc);
  downloadButton(container.querySelector('#kv-download-zip'), guide, record, 'HeyGen Assets.zip',
    ({ name, targetPath }) => downloadHeygenPackage(guide, record, name, targetPath), hooks, doc);
  const copy = container.querySelector('#kv-copy-script');
  copy.addEventListener('click', () => copyTextWithFeedback(prompts.data.full_script, copy));
  wirePromptCopies(container);
}
