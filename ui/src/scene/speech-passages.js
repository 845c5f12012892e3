// Speech units regrouped into passages: what one take must cover, which may cross picture
// cuts, with the texts the workspace shows for speech shared by several scenes. The units
// themselves come from the shared scene logic.

import { isVoiceoverDelivery } from './delivery.js';
import { isBlank, num, sceneSpeechUnits, speechSelection } from './shared-scene.js';

const sameScene = (a, b) => num(a) === num(b);

/** Units with text grouped by speaker and recording section (else passage, else unit). */
export function speechPassages(units) {
  const passages = [];
  const byId = new Map();
  for (const unit of Array.isArray(units) ? units : []) {
    if (!unit || isBlank(unit.text)) continue;
    const id = `${unit.speaker_id}:${unit.section_id || unit.segment_id || unit.key}`;
    let passage = byId.get(id);
    if (!passage) {
      passage = { id, speaker_id: unit.speaker_id, units: [], text: '', scenes: [], start: Infinity, end: -Infinity, duration: 0, hasCamera: false };
      byId.set(id, passage);
      passages.push(passage);
    }
    const start = num(unit.planned_start);
    const length = num(unit.planned_duration);
    passage.units.push(unit);
    passage.text = passage.text === '' ? unit.text : `${passage.text} ${unit.text}`;
    if (!passage.scenes.some((scene) => sameScene(scene, unit.scene_number))) passage.scenes.push(unit.scene_number);
    passage.start = Math.min(passage.start, start);
    passage.end = Math.max(passage.end, start + length);
    passage.duration += length;
    if (!isVoiceoverDelivery(unit)) passage.hasCamera = true;
  }
  return passages;
}

export function scenePassages(units, scene) {
  return passagesOfScene(speechPassages(units), scene);
}

/** Of the passages already grouped, those that speak in the scene. */
export function passagesOfScene(passages, scene) {
  return passages.filter((passage) => passage.scenes.some((n) => sameScene(n, scene)));
}

/** The note for speech that runs over several scenes; empty for a passage of one scene.
 * The duration is fixed-point text of the binary value (7.25 reads 7.3). */
export function sharedPassageNote(passage, scene) {
  const scenes = passage?.scenes ?? [];
  if (scenes.length < 2) return '';
  const list = scenes.join(', ');
  const where = sameScene(scenes[0], scene)
    ? `Continues across Scenes ${list}`
    : `Continued from Scene ${scenes[0]} · shared across Scenes ${list}`;
  return `${where} · ${Number(passage.duration).toFixed(1)} seconds of shared speech. Record this complete passage once.`;
}

/** The passages one recording of a scene must cover: on camera (`video`) the passages with an
 * on-camera unit in the scene, else those spoken wholly off camera. */
export function sceneRecordingScope(units, scene, { video = false } = {}) {
  const passages = scenePassages(units, scene).filter((passage) => (video
    ? passage.units.some((unit) => sameScene(unit.scene_number, scene) && !isVoiceoverDelivery(unit))
    : !passage.hasCamera));
  const covered = new Set(passages.flatMap((passage) => passage.units));
  const scenes = [];
  for (const passage of passages) {
    for (const n of passage.scenes) if (!scenes.some((m) => sameScene(m, n))) scenes.push(n);
  }
  return {
    passages,
    units: (Array.isArray(units) ? units : []).filter((unit) => covered.has(unit)),
    script: passages.map((passage) => passage.text).join(' '),
    scenes,
    duration: passages.reduce((sum, passage) => sum + passage.duration, 0),
  };
}

/** Units that still need a recording: no recording chosen, or one marked for revision. */
export function unitsNeedingRecording(units, workspace) {
  return (Array.isArray(units) ? units : []).filter((unit) => {
    const choice = speechSelection(workspace, unit.speaker_id, unit.scene_number, unit.section_id, unit.key);
    return !choice.asset_uuid || Boolean(choice.revision_required);
  });
}

/** The voiceover passage to offer for a scene: the first still needing a recording, else the
 * first; null when the scene has none. */
export function voiceoverPassageForScene(passages, workspace, scene) {
  const offCamera = (Array.isArray(passages) ? passages : [])
    .filter((passage) => !passage.hasCamera && passage.scenes.some((n) => sameScene(n, scene)));
  return offCamera.find((passage) => unitsNeedingRecording(passage.units, workspace).length > 0) ?? offCamera[0] ?? null;
}

/** A scene's script for guides and prompts, with a note for each passage that is shared with
 * other scenes. Fails as the speech units do. */
export function sceneScriptAndNotes(blueprint, workspace, scene) {
  return scriptAndNotes(scenePassages(sceneSpeechUnits(blueprint, workspace), scene), scene);
}

/** The same from the scene's passages, for callers that group a Blueprint's speech once. */
export function scriptAndNotes(passages, scene) {
  const notes = passages
    .filter((passage) => passage.scenes.length > 1)
    .map((passage) => `${sharedPassageNote(passage, scene)} This is the complete shared speech for `
      + `${passage.duration.toFixed(1)} seconds of audio, not a new reading for each visual cut. `
      + 'Keep it continuous; do not restart or duplicate it.');
  return { script: passages.map((passage) => passage.text).join(' '), notes: notes.join('\n') };
}

/** How a Blueprint is spoken when the user has not said: "none", "camera", "voiceover" or
 * "mixed". Fails as the speech units do. */
export function defaultSpeechMode(blueprint) {
  const units = sceneSpeechUnits(blueprint, {});
  if (!units.some((unit) => !isBlank(unit.text))) return 'none';
  const voiceover = units.filter((unit) => isVoiceoverDelivery(unit)).length;
  if (voiceover === units.length) return 'voiceover';
  return voiceover > 0 ? 'mixed' : 'camera';
}
