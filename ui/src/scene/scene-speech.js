// What a scene asks of the speaker: its action text for the filming brief and its speech
// brief (on camera, voiceover over the creator or over B-roll, or no speech), with whether
// the recordings that carry its speech are ready.

import { isVoiceoverDelivery } from './delivery.js';
import { scenePassages } from './speech-passages.js';
import { asObject, num, speechSelection } from './shared-scene.js';

const LABELS = {
  camera: 'Speak on camera',
  creator_voiceover: 'Show yourself + voiceover',
  broll_voiceover: 'B-roll + voiceover',
  visuals_only: 'Visuals only',
};
const MOVING = /safe route|look ahead|continuously at camera|move comfortably/i;
const NO_SPEAKING = /no speaking|do not speak|without speaking/i;

const textOf = (value) => (typeof value === 'string' ? value : '');
const collapse = (value) => textOf(value).replace(/\s+/g, ' ').trim();

export function sceneActionText(scene, { silent = false } = {}) {
  const filming = asObject(scene?.filming);
  const action = collapse(filming.action) || collapse(scene?.visual);
  if (!silent) return action || 'Face the camera and speak naturally.';
  if (MOVING.test(action)) {
    const context = [scene?.visual, scene?.title, filming.show].map(textOf).join(' ');
    if (/\bjog\b|jogg|running|\brun\b/i.test(context)) return 'Film yourself jogging. You do not need to speak.';
    if (/walk/i.test(context)) return 'Film yourself walking. You do not need to speak.';
    return 'Film yourself moving naturally. You do not need to speak.';
  }
  const text = action || 'Film the action for this scene.';
  if (NO_SPEAKING.test(text)) return text;
  return `${text}${/[.!?]$/.test(text) ? ' ' : '. '}No speaking is needed.`;
}

/** A passage is ready when every unit's chosen recording is a saved asset with audio and
 * none is marked for revision. */
export function isPassageReady(passage, workspace) {
  const assets = asObject(asObject(workspace).assets);
  return (passage?.units ?? []).every((unit) => {
    const choice = speechSelection(workspace, unit.speaker_id, unit.scene_number, unit.section_id, unit.key);
    return Boolean(choice.asset_uuid) && asObject(assets[choice.asset_uuid]).has_audio === true && !choice.revision_required;
  });
}

const inScene = (unit, number) => num(unit?.scene_number) === num(number);
const onCamera = (unit) => !isVoiceoverDelivery(unit);

export function sceneSpeechBrief(scene, model) {
  const workspace = model?.inputs;
  const passages = Array.isArray(scene?.speechPassages) ? scene.speechPassages : scenePassages(model?.units, scene?.number);
  const camera = passages.filter((passage) => passage.units.some((unit) => inScene(unit, scene?.number) && onCamera(unit)));
  const voice = passages.filter((passage) => !passage.units.some(onCamera));
  const shared = passages.filter((passage) => passage.units.some(onCamera) && !camera.includes(passage));
  let type = 'visuals_only';
  if (camera.length > 0) type = 'camera';
  else if (passages.length > 0) type = scene?.role === 'creator' ? 'creator_voiceover' : 'broll_voiceover';
  return {
    type,
    label: LABELS[type],
    passages,
    camera,
    voice,
    shared,
    cameraScript: camera.map((passage) => passage.text).join(' '),
    voiceScript: voice.map((passage) => passage.text).join(' '),
    voiceReady: voice.length > 0 && voice.every((passage) => isPassageReady(passage, workspace)),
    sharedReady: shared.every((passage) => isPassageReady(passage, workspace)),
    action: sceneActionText(scene, { silent: camera.length === 0 }),
    exampleAvailable: Boolean(scene?.originalClip?.path || scene?.originalSource),
  };
}
