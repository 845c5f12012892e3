// What a scene's on-camera take must cover and how it is filmed: the words to say, the
// voiceover recorded separately (shown for context only) and the filming direction. Also
// the small workspace writes every recording action shares.

import { sceneActionText } from '../scene/scene-speech.js';
import { isVoiceoverDelivery } from '../scene/delivery.js';
import { scenePassages, sceneRecordingScope } from '../scene/speech-passages.js';
import { asObject, num, sceneSpeechUnits } from '../scene/shared-scene.js';

const text = (value) => (typeof value === 'string' ? value.trim() : '');

export function sceneRecordingBrief(scene, units) {
  const number = scene?.number;
  const passages = scenePassages(units, number);
  const scope = sceneRecordingScope(units, number, { video: true });
  const script = scope.script;
  const voiceoverContext = passages.filter((passage) => !passage.hasCamera).map((passage) => passage.text).join(' ');
  const filming = asObject(scene?.filming);
  const lines = [
    sceneActionText(scene, { silent: script.trim() === '' }),
    filming.show,
    text(filming.framing) ? `Framing: ${text(filming.framing)}` : '',
    scope.scenes.length > 1
      ? `Record this complete passage once. It supplies speech across Scenes ${scope.scenes.join(', ')}. Visual shots can change underneath.`
      : '',
  ];
  const direction = [];
  for (const line of lines.map(text)) if (line !== '' && !direction.includes(line)) direction.push(line);
  return { script, voiceoverContext, direction: direction.join('\n') };
}

/** The speech units of the workspace as it stands now (its speech setup may have changed
 * since the model was built). Fails as the speech units do. */
export function workspaceUnits(model, hooks) {
  return sceneSpeechUnits(asObject(hooks?.blueprint), model?.inputs);
}

/** A take the user recorded and accepted counts as reviewed. */
export function markReviewed(workspace, asset) {
  workspace.ui = asObject(workspace.ui);
  workspace.ui.reviewed_assets = asObject(workspace.ui.reviewed_assets);
  workspace.ui.reviewed_assets[asset.asset_uuid] = true;
}

export const sameScene = (a, b) => num(a) === num(b);
export const isOnCamera = (unit) => !isVoiceoverDelivery(unit);

/** The audio previews the recorder checks takes with: the controller's recording variant,
 * else the plain one. */
export function recorderAudioPreview(hooks) {
  return hooks?.recordingAudioPreview || hooks?.audioPreview;
}
