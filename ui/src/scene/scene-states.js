// The state of each scene of the workspace model: whether its picture is complete, the badge
// its visual shows, its next task and the images it still needs. Every badge, filter, card and
// image generation asks these rules, so they answer the same everywhere. Pure functions of the
// scene and the model.

import { asObject, speechSelection } from './shared-scene.js';

const inputsOf = (model) => asObject(model?.inputs);
const isImage = (asset) => Boolean(asset && asset.has_image === true && asset.has_video !== true);
const hasVideo = (asset) => Boolean(asset && asset.has_video === true);
const imageMethodWanted = (scene) => asObject(scene?.image_strategy).method !== 'none';
const preparedPlaceholder = (scene) => Boolean(scene?.actual && scene.actual.placeholder);
const realClip = (scene) => Boolean(scene?.actual && !scene.actual.placeholder);

export function sceneNeedsBrollReference(scene) {
  return scene?.role === 'broll' && scene.footage === 'generate' && imageMethodWanted(scene)
    && !scene.asset && !scene.reference && !realClip(scene);
}

export function sceneNeedsPreparedImage(scene) {
  return sceneNeedsBrollReference(scene)
    || (scene?.role === 'graphic' && !scene.asset && !scene.reference && !realClip(scene));
}

export function isSceneVisualComplete(scene, model) {
  if (realClip(scene)) return true;
  if (scene?.asset) return hasVideo(scene.asset) || (scene.role === 'graphic' && scene.asset.has_image === true);
  return sceneVisualStatus(scene, model).kind === 'ready';
}

export function isProductImageMissing(scene, model) {
  return Boolean(scene?.productRequired) && !(scene.productImageIds?.length > 0) && !scene.reference
    && !isSceneVisualComplete(scene, model);
}

// A creator's recording supplies the scene: the project's full video, a footage choice for
// the scene or the speaker's whole video, or speech for the scene that came with video.
function recordingSupplied(scene, model) {
  const inputs = inputsOf(model);
  if (inputs.full_visual_asset) return true;
  const assets = asObject(inputs.assets);
  return (scene.voices ?? []).some((voice) => {
    const id = voice?.speaker?.id;
    const footage = asObject(asObject(inputs.recordings)[id]);
    if (asObject(asObject(footage.scenes)[scene.number]).asset_uuid || footage.full_asset) return true;
    return hasVideo(assets[speechSelection(inputs, id, scene.number).asset_uuid]);
  });
}

export function sceneVisualStatus(scene, model) {
  const inputs = inputsOf(model);
  if (scene?.asset) {
    if (isImage(scene.asset)) return { label: 'Image added', kind: 'ready' };
    return { label: inputs.processing_pending ? 'Video uploaded · queued' : 'Video added', kind: 'ready' };
  }
  if (realClip(scene)) return { label: 'Clip prepared', kind: 'ready' };
  if (scene.reference && scene.role === 'broll' && scene.footage === 'generate') {
    return { label: 'Reference ready · add finished video', kind: 'reference-ready' };
  }
  if (scene.recordingUploaded && preparedPlaceholder(scene)) return { label: 'Recording uploaded · check matching', kind: 'missing' };
  if (preparedPlaceholder(scene)) {
    return scene.role === 'graphic' ? { label: 'Needs graphic', kind: 'missing' } : { label: 'Video placeholder', kind: 'placeholder' };
  }
  if (scene.role === 'creator' && (scene.selection?.kind ?? 'auto') === 'auto' && recordingSupplied(scene, model)) {
    return { label: 'Recording selected', kind: 'ready' };
  }
  if (scene.role === 'graphic') return { label: 'Needs graphic', kind: 'missing' };
  if (sceneNeedsBrollReference(scene)) return { label: 'Needs reference image', kind: 'reference' };
  return { label: 'Video placeholder', kind: 'placeholder' };
}

export function sceneNextTask(scene, model) {
  const platform = model?.label ?? '';
  const generation = asObject(inputsOf(model).reference_generation);
  const state = asObject(generation.states)[scene.number];
  if (isSceneVisualComplete(scene, model)) {
    return { key: 'completed', label: scene.role === 'graphic' ? 'Graphic added' : 'Scene video added', instruction: 'Ready for timeline review.' };
  }
  if (generation.running && (state === 'Generating' || state === 'Saving')) {
    return { key: 'generating', label: 'Preparing scene image…', instruction: 'You can record your other scenes while this finishes.' };
  }
  if (scene.recordingUploaded && preparedPlaceholder(scene)) {
    return {
      key: 'video',
      label: 'Recording uploaded · check matching',
      instruction: 'Your video is saved. Review the speech matching message below, then prepare the recording again.',
    };
  }
  if (isProductImageMissing(scene, model)) {
    return {
      key: 'product',
      label: 'Add a product image',
      instruction: scene.productImageNeed || 'Add a real photo or screenshot showing the product detail in this scene.',
    };
  }
  if (sceneNeedsPreparedImage(scene)) {
    return { key: 'images', label: 'Ready to prepare this scene', instruction: 'Use Generate Scene Images above to prepare the missing images together.' };
  }
  if (scene.role === 'graphic') {
    return scene.reference
      ? { key: 'graphic', label: 'Graphic ready · add to timeline', instruction: 'Use Add to timeline below.' }
      : { key: 'graphic', label: 'Add a graphic', instruction: 'Upload the finished graphic, or generate it using the scene instructions.' };
  }
  if (scene.reference) {
    return {
      key: 'video',
      label: 'Scene image ready',
      instruction: `The reference image is saved. Continue to Finish to send it with your project to ${platform}.`,
    };
  }
  if (scene.footage === 'record' || (scene.role === 'creator' && model?.mode === 'record_myself')) {
    return { key: 'video', label: 'Film this shot', instruction: 'Follow the filming brief below. Upload the clip, or use your matching recording.' };
  }
  return {
    key: 'video',
    label: 'Add the finished video',
    instruction: `Generate this clip in ${platform} using the scene prompt, then add it here.`,
  };
}

export function sceneImageRequirement(scene, model) {
  const referenceNeeded = scene?.role === 'graphic'
    || (scene?.role === 'broll' && scene.footage === 'generate' && imageMethodWanted(scene));
  const productMissing = isProductImageMissing(scene, model);
  const referenceMissing = referenceNeeded && !scene.reference && !isSceneVisualComplete(scene, model);
  let label = null;
  if (productMissing) label = 'Product Image Required';
  else if (referenceMissing) label = 'Scene Reference Required';
  else if (scene?.reference || isImage(scene?.asset)) label = 'Image Ready';
  return { productMissing, referenceMissing, missing: productMissing || referenceMissing, referenceNeeded, label };
}

/** What supplies a recording section's speech, in words. */
export function sectionAudioLabel(source, model) {
  const choice = asObject(source);
  if (choice.asset_uuid) return asObject(inputsOf(model).assets)[choice.asset_uuid]?.filename || 'Selected recording';
  if (choice.placeholder === true) return 'Audio placeholder';
  return 'No upload · placeholder will be used';
}

export function isMusicIncluded(model) {
  const job = model?.job;
  if (job?.status !== 'completed') return false;
  return model.musicPlan?.required !== true || Boolean(asObject(job.result).music_file);
}
