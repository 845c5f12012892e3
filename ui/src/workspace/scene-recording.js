// Recording a scene on camera or its voiceover, and assigning the accepted take. A take may
// cover a passage that runs over several scenes: it is read once and supplies every unit of
// the passage. The recorder has saved (and checked) the take before it answers; a closed
// recorder or a cancelled upload answers nothing and nothing changes. Where the camera cannot
// record, a video chosen with the scene's own upload ("Upload existing video") takes the place
// of the take, from the recorder or straight away (`upload`); it supplies the same units and
// scenes as a take would, so a passage over several scenes is supplied whole.

import { cameraRecordingAvailable, openInAppRecorder } from './recorder.js';
import { uploadExistingLabel } from './card-parts.js';
import { refuseWhilePreparing } from './preparation-guard.js';
import {
  isOnCamera, markReviewed, recorderAudioPreview, sameScene, sceneRecordingBrief, workspaceUnits,
} from './recording-brief.js';
import { readingPlan } from './reading-plan.js';
import { scenePassages, sceneRecordingScope } from '../scene/speech-passages.js';
import { asList, asObject, assignPassageRecording, visualSelection } from '../scene/shared-scene.js';

function sceneOf(model, number) {
  return asList(model?.scenes).find((scene) => sameScene(scene?.number, number)) ?? null;
}

/** The take also becomes footage: of each on-camera unit's recording section, and the visual
 * of every creator scene where it is spoken on camera. */
function useTakeAsFootage(workspace, model, units, take) {
  for (const unit of units.filter(isOnCamera)) {
    if (!unit.section_id) continue;
    workspace.recordings = asObject(workspace.recordings);
    const binding = workspace.recordings[unit.speaker_id] ?? { scenes: {} };
    binding.sections = asObject(binding.sections);
    binding.sections[unit.section_id] = { asset_uuid: take.asset_uuid, full: true };
    workspace.recordings[unit.speaker_id] = binding;
  }
  const numbers = [];
  for (const unit of units.filter(isOnCamera)) if (!numbers.some((n) => sameScene(n, unit.scene_number))) numbers.push(unit.scene_number);
  for (const n of numbers) {
    if (sceneOf(model, n)?.role === 'creator') visualSelection(workspace, n, 'upload', take);
  }
}

export async function recordSceneVideo({ scene, model, hooks = {}, onChanged = () => {}, upload = false }, recorder = openInAppRecorder) {
  refuseWhilePreparing(hooks);
  const workspace = model.inputs;
  const blueprint = asObject(hooks.blueprint);
  const units = workspaceUnits(model, hooks);
  const scope = sceneRecordingScope(units, scene.number, { video: true });
  const brief = sceneRecordingBrief(scene, units);
  const plan = readingPlan(scope.passages, blueprint);
  if (scope.passages.length === 0) plan.targetSeconds = Number(scene.duration) || 0;
  const cameraBefore = cameraRecordingAvailable();
  let uploaded = null;
  const uploadVideo = async () => {
    uploaded = (await hooks.uploadVisual?.(false, scene.role === 'graphic')) ?? null;
    return uploaded;
  };
  const take = upload ? await uploadVideo() : await recorder({
    video: true,
    script: brief.script,
    voiceoverContext: brief.voiceoverContext,
    direction: brief.direction,
    aspectRatio: blueprint.aspect_ratio || '9:16',
    ...plan,
    videoPreview: hooks.recordingVideoPreview,
    title: scope.scenes.length > 1 ? `Record passage · Scenes ${scope.scenes.join(', ')}` : `Record Scene ${scene.number}`,
    saveRecording: hooks.saveRecording,
    audioPreview: recorderAudioPreview(hooks),
    requireAudio: brief.script.trim() !== '',
    upload: typeof hooks.uploadVisual === 'function' ? uploadVideo : undefined,
    uploadLabel: uploadExistingLabel(scene),
  });
  if (!take) {
    // This take found that the camera cannot record: the page is drawn again, so that each of
    // its offers to record on camera becomes the upload.
    if (cameraBefore && !cameraRecordingAvailable()) await hooks.refresh?.();
    return null;
  }
  const withSpeech = take.has_audio === true && scope.units.length > 0;
  // The one write that can refuse the take goes first, so a refused take changes nothing.
  if (withSpeech) assignPassageRecording(workspace, scope.units, take);
  // A recorded take was watched in the recorder; an uploaded video is reviewed in the next
  // step, as every upload is.
  if (take !== uploaded) markReviewed(workspace, take);
  visualSelection(workspace, scene.number, 'upload', take);
  if (withSpeech) useTakeAsFootage(workspace, model, scope.units, take);
  await onChanged();
  return take;
}

export async function recordSceneVoiceover({ scene, model, hooks = {}, onChanged = () => {}, upload = false }, recorder = openInAppRecorder) {
  refuseWhilePreparing(hooks);
  const workspace = model.inputs;
  const units = workspaceUnits(model, hooks);
  const scope = sceneRecordingScope(units, scene.number);
  if (scope.units.length === 0) {
    const camera = scenePassages(units, scene.number)
      .map((passage) => passage.units.find(isOnCamera))
      .find(Boolean);
    if (!camera) throw new Error('This scene has no separate voiceover.');
    const speaking = sceneOf(model, camera.scene_number) ?? scene;
    return recordSceneVideo({ scene: speaking, model, hooks, onChanged }, recorder);
  }
  let take;
  if (upload) {
    take = await hooks.uploadSpeech({ video: false });
  } else {
    take = await recorder({
      script: scope.script,
      ...readingPlan(scope.passages, asObject(hooks.blueprint)),
      title: scope.scenes.length > 1 ? `Record voiceover · Scenes ${scope.scenes.join(', ')}` : `Record voiceover · Scene ${scene.number}`,
      saveRecording: hooks.saveRecording,
      audioPreview: recorderAudioPreview(hooks),
    });
  }
  if (!take) return null;
  assignPassageRecording(workspace, scope.units, take);
  if (!upload) markReviewed(workspace, take);
  await onChanged();
  return take;
}
