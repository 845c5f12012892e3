// The scenes of a CapCut guide on one time line, as its views show them: each scene's role,
// footage source, timing laid end to end, preview, speech and directions, and what the guide
// as a whole still needs. Scenes come from the finished preparation when there is one, else
// from the Blueprint.

import { guideFootageMode } from '../scene/scene-model.js';
import { savedSceneReference, sceneReferenceName } from '../scene/scene-reference.js';
import { asList, asObject, isBlank, num, sceneAudio, scenePlan } from '../scene/shared-scene.js';
import { displayText, firstText } from '../common/value-text.js';

const ROLES = ['creator', 'broll', 'graphic'];
const ROLE_LABELS = { creator: 'Creator', broll: 'B-roll', graphic: 'Graphic' };
const DEFAULT_AUDIO = 'Keep the prepared narration. Mute generated clip audio unless dialogue is required.';

const present = (value) => value !== undefined && value !== null && value !== '';
const firstDisplay = (...values) => firstText(displayText, ...values);
const sameNumber = (number) => (entry) => entry && present(entry.scene_number) && num(entry.scene_number) === number;

function originalFrame(frames, number) {
  if (frames instanceof Map) return frames.get(number) ?? frames.get(String(number)) ?? null;
  return asObject(frames)[number] ?? null;
}

function sceneStatus(scene, strategy, references, actual) {
  if (scene.footageSource === 'assemble') return 'Create in CapCut';
  if (scene.generated) {
    if (strategy.method === 'none') return 'No reference needed';
    if (scene.reference) return 'Reference ready';
    if (asObject(references?.scene_choices)[scene.number] === 'skip') return 'No reference supplied';
    return 'No reference yet';
  }
  return actual ? 'Footage prepared' : 'Record this shot';
}

function summaryScene(scene, index, context) {
  const { actual, mode, blueprint, body, plans, references, assets, frames } = context;
  const number = present(scene.scene_number) && Number.isFinite(num(scene.scene_number)) ? num(scene.scene_number) : index + 1;
  const entry = plans.find(sameNumber(number)) ?? {};
  const guidePlan = asList(body.scene_plan).find(sameNumber(number)) ?? {};
  const blueprintScene = asList(blueprint.scenes).find(sameNumber(number)) ?? scene;

  const raw = actual ? num(scene.duration) : num(scene.end_seconds) - num(scene.start_seconds);
  const timingKnown = Number.isFinite(raw) && raw > 0;
  const duration = timingKnown ? raw : 0;

  const classification = scenePlan(scene, guidePlan, mode);
  const visualRole = ROLES.includes(scene.visual_role) ? scene.visual_role : classification.visualRole;
  const footageSource = actual
    ? (scene.footage_source || (scene.placeholder ? 'generate' : 'record'))
    : classification.footageSource;
  const generated = footageSource !== 'record';
  const needsGeneration = footageSource === 'generate';
  const strategy = asObject(scene.image_strategy ?? blueprintScene.image_strategy);
  const reference = savedSceneReference(references, number);
  const asset = asObject(assets[Number.isInteger(num(scene.source_index)) ? num(scene.source_index) : 0]);

  let preview = null;
  let previewLabel = 'No preview yet';
  const frame = originalFrame(frames, number);
  if (reference?.path) [preview, previewLabel] = [reference.path, 'Prepared reference image'];
  else if (footageSource === 'record' && asset.creator_reference?.path) [preview, previewLabel] = [asset.creator_reference.path, 'Your recording'];
  else if (frame) [preview, previewLabel] = [frame, 'Original video reference'];

  const recordedClip = actual && footageSource === 'record' && asset.asset_uuid && asset.has_video !== false;
  const sourceStart = Number.isFinite(num(scene.source_start)) ? num(scene.source_start) : 0;
  const audio = sceneAudio(blueprintScene, blueprint, body);
  const speakers = [];
  for (const segment of audio.segments) {
    if (present(segment?.speaker_id) && !speakers.includes(segment.speaker_id)) speakers.push(segment.speaker_id);
  }
  const motionPrompt = footageSource === 'record'
    ? firstDisplay(guidePlan.b_roll_film_direction, guidePlan.what_to_show, scene.visual_direction, scene.image_brief)
    : firstDisplay(scene.motion_prompt, guidePlan.motion_prompt, guidePlan.b_roll_generation_prompt, scene.video_prompt,
      scene.image_prompt, scene.image_brief);

  const summary = {
    ...scene,
    number,
    title: entry.title || guidePlan.scene_label || scene.title || scene.scene_type || '',
    start: 0,
    end: 0,
    duration,
    timingKnown,
    visualRole,
    roleLabel: ROLE_LABELS[visualRole],
    footageSource,
    generated,
    needsGeneration,
    referenceNeeded: needsGeneration && strategy.method !== 'none',
    reference,
    preview,
    previewLabel,
    thumbnailAsset: recordedClip ? asset.asset_uuid : null,
    thumbnailTime: recordedClip ? sourceStart + duration / 2 : null,
    speakers,
    speechText: present(scene.narration_text) ? String(scene.narration_text) : audio.text,
    audioContinues: present(scene.narration_continues) ? Boolean(scene.narration_continues) : audio.continues,
    visibleCast: asList(entry.visible_character_ids ?? blueprintScene.visible_character_ids),
    camera: firstDisplay(entry.framing, guidePlan.camera_framing, blueprintScene.camera_framing, blueprintScene.camera_direction,
      blueprintScene.framing),
    overlayText: firstDisplay(entry.on_screen_text, guidePlan.on_screen_text, blueprintScene.on_screen_text),
    editNotes: firstDisplay(entry.transition_notes, guidePlan.edit_notes, blueprintScene.editing_direction),
    motionPrompt,
    spoken: typeof scene.spoken_text === 'string' ? scene.spoken_text : '',
    visualBrief: firstDisplay(scene.visual_direction, scene.image_brief, guidePlan.visual_direction, scene.purpose),
    audioInstructions: firstDisplay(scene.audio_instructions, guidePlan.audio_instructions) || DEFAULT_AUDIO,
    referenceName: reference ? sceneReferenceName(number) : null,
    placeholder: scene.placeholder || `S${String(number).padStart(3, '0')}_GENERATE.mp4`,
  };
  summary.status = sceneStatus(summary, strategy, references, actual);
  return summary;
}

export function buildCapcutSceneSummary(guide, blueprintRecord, originalFrames = {}, scenePlanList = []) {
  const record = asObject(guide);
  const body = asObject(record.guide);
  const blueprint = asObject(blueprintRecord?.blueprint);
  const capcut = asObject(record.capcut);
  const job = asObject(capcut.job);
  const prepared = asList(asObject(job.result).scenes).filter((scene) => scene && typeof scene === 'object');
  const actual = job.status === 'completed' && prepared.length > 0;
  const mode = guideFootageMode(record);
  const assets = asList(capcut.assets);
  const context = {
    actual, mode, blueprint, body, plans: asList(scenePlanList), references: record.references, assets, frames: originalFrames,
  };
  const source = actual ? prepared : asList(blueprint.scenes).filter((scene) => scene && typeof scene === 'object');
  const scenes = source.map((scene, index) => summaryScene(scene, index, context));
  let cursor = 0;
  for (const scene of scenes) {
    scene.start = cursor;
    cursor += scene.duration;
    scene.end = cursor;
  }

  const audio = asList(blueprint.audio_timeline).length > 0 ? asList(blueprint.audio_timeline) : asList(body.audio_timeline);
  const editing = asObject(body.editing);
  const direction = asObject(blueprint.audio_direction);
  const music = firstDisplay(editing.music_and_sound, editing.music, direction.music);
  const fx = firstDisplay(editing.sound_effects, direction.sound_effects);
  const hasSpeech = scenes.some((scene) => !isBlank(scene.speechText)) || audio.some((entry) => !isBlank(entry?.text));
  const hasAudio = hasSpeech || music !== '' || fx !== '' || assets.some((asset) => asset?.has_audio === true);
  const generated = scenes.filter((scene) => scene.generated);
  const broll = scenes.filter((scene) => scene.visualRole === 'broll' || scene.generated);
  const needingReference = generated.filter((scene) => scene.referenceNeeded);

  const tabs = [{ id: 'script', label: 'Script' }];
  if (mode !== 'all_ai') tabs.push({ id: 'recordings', label: 'Recordings' });
  if (broll.length > 0) tabs.push({ id: 'broll', label: 'B-roll' });
  if (hasAudio) tabs.push({ id: 'audio', label: 'Audio' });
  tabs.push({ id: 'prepare', label: 'Prepare & Send' });

  return {
    mode,
    actual,
    scenes,
    duration: cursor,
    generated,
    broll,
    hasSpeech,
    hasAudio,
    audio,
    music,
    fx,
    cast: asList(blueprint.cast),
    tabs,
    referenceTotal: needingReference.length,
    referenceCount: needingReference.filter((scene) => scene.reference).length,
    footageCount: scenes.filter((scene) => scene.footageSource === 'record').length,
  };
}
