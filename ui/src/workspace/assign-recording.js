// "Assign recording to a scene": a stretch of a saved recording (start and end in seconds)
// becomes the speech of a scene's voiceover or on-camera units. Settles when the dialog
// closes; the range is checked by the workspace's own assignment.

import { openWorkspaceDialog } from './workspace-dialog.js';
import { dataUrlToBlob } from './recorder.js';
import { dialogLife } from './dialog-life.js';
import { refuseWhilePreparing } from './preparation-guard.js';
import { playheadText, playRange, secondsField, unloadPlayer } from './audio-range.js';
import { sameScene, workspaceUnits } from './recording-brief.js';
import { escapeHtml } from '../common/escape.js';
import { isVoiceoverDelivery } from '../scene/delivery.js';
import { asList, assignRecordingRange } from '../scene/shared-scene.js';
import { answerDataUrl } from '../guides/guide-values.js';

const SPEECH_TYPES = [['voiceover', 'Voiceover'], ['camera', 'On-camera speech']];

export function openAssignRecording({ asset, model, hooks = {}, onChanged = () => {} }, doc = globalThis.document) {
  const units = workspaceUnits(model, hooks);
  const scenes = asList(model?.scenes).filter((scene) => units.some((unit) => sameScene(unit.scene_number, scene.number)));
  const first = units.find(isVoiceoverDelivery) ?? units[0];
  const dialog = openWorkspaceDialog('Assign recording to a scene', doc);
  let address = null;
  let loading = null;
  const life = dialogLife(dialog, () => {
    unloadPlayer(player);
    if (address) URL.revokeObjectURL(address);
  });
  dialog.body.innerHTML = `<p class="aw-file">${escapeHtml(asset.filename || asset.asset_uuid)}</p>
<audio controls preload="metadata" data-aw-player></audio>
<button type="button" class="btn" data-aw-load>Load audio preview</button>
<label>Scene <select data-aw-scene>${scenes.map((scene) => `<option value="${escapeHtml(scene.number)}">Scene ${escapeHtml(scene.number)} · ${escapeHtml(scene.title)}</option>`).join('')}</select></label>
<label>Speech to assign <select data-aw-type>${SPEECH_TYPES.map(([value, label]) => `<option value="${value}">${label}</option>`).join('')}</select></label>
<div class="aw-range">
  <label>Start (seconds) <input type="number" min="0" step="0.01" value="0" data-aw-start></label>
  <button type="button" class="btn" data-aw-playhead="start">Use playhead</button>
  <label>End (seconds) <input type="number" min="0" step="0.01" value="${escapeHtml((Number(asset.duration_seconds) || 0).toFixed(3))}" data-aw-end></label>
  <button type="button" class="btn" data-aw-playhead="end">Use playhead</button>
</div>
<p class="aw-script-text" data-aw-script></p>
<div class="aw-actions"><button type="button" class="btn" data-aw-preview>Preview selection</button><button type="button" class="btn btn-primary" data-aw-assign>Assign to scene</button></div>`;
  const $ = (selector) => dialog.body.querySelector(selector);
  const player = $('[data-aw-player]');
  const sceneChoice = $('[data-aw-scene]');
  const typeChoice = $('[data-aw-type]');
  const assignButton = $('[data-aw-assign]');
  if (first) {
    sceneChoice.value = String(first.scene_number);
    typeChoice.value = isVoiceoverDelivery(first) ? 'voiceover' : 'camera';
  }

  const matching = () => units.filter((unit) => sameScene(unit.scene_number, sceneChoice.value)
    && isVoiceoverDelivery(unit) === (typeChoice.value === 'voiceover'));
  function showMatching() {
    const list = matching();
    $('[data-aw-script]').textContent = list.length > 0
      ? list.map((unit) => unit.text).join(' ')
      : 'No matching speech in this scene. Choose the other speech type.';
    assignButton.disabled = list.length === 0;
  }
  sceneChoice.addEventListener('change', showMatching);
  typeChoice.addEventListener('change', showMatching);
  showMatching();

  function load() {
    if (!loading) {
      loading = (async () => {
        const blob = dataUrlToBlob(answerDataUrl(await hooks.audioPreview(asset)));
        if (life.isClosed()) return;
        address = URL.createObjectURL(blob);
        player.src = address;
        $('[data-aw-load]').classList.add('hidden');
      })();
      loading.catch(() => { loading = null; });
    }
    return loading;
  }
  $('[data-aw-load]').addEventListener('click', (event) => life.run(event.currentTarget, load));
  for (const button of dialog.body.querySelectorAll('[data-aw-playhead]')) {
    button.addEventListener('click', () => {
      $(`[data-aw-${button.dataset.awPlayhead}]`).value = playheadText(player);
    });
  }
  $('[data-aw-preview]').addEventListener('click', (event) => life.run(event.currentTarget, async () => {
    await load();
    if (!life.isClosed()) await playRange(player, secondsField($('[data-aw-start]')), secondsField($('[data-aw-end]')));
  }));
  assignButton.addEventListener('click', () => life.run(assignButton, async () => {
    refuseWhilePreparing(hooks);
    assignRecordingRange(model.inputs, matching(), asset, secondsField($('[data-aw-start]')), secondsField($('[data-aw-end]')));
    await onChanged({ refresh: false });
    dialog.close();
  }));
  return life.done;
}
