// A scene's audio timing: which stretch of each recording that supplies the scene's speech
// belongs to it. The whole recording stays saved; only the start and end change.

import { openWorkspaceDialog } from './workspace-dialog.js';
import { dataUrlToBlob } from './recorder.js';
import { dialogLife } from './dialog-life.js';
import { refuseWhilePreparing } from './preparation-guard.js';
import { playheadText, playRange, secondsField, unloadPlayer } from './audio-range.js';
import { isOnCamera, sameScene, workspaceUnits } from './recording-brief.js';
import { escapeHtml } from '../common/escape.js';
import { asObject, assignRecordingRange, speechSelection } from '../scene/shared-scene.js';
import { answerDataUrl } from '../guides/guide-values.js';

const present = (value) => value !== undefined && value !== null && value !== '';

/** The recordings that supply a scene's speech: one entry per recording and speech type, in
 * unit order, with the units it supplies and the first one's saved range. */
export function sceneAudioSources(workspace, units, sceneNumber) {
  const assets = asObject(workspace?.assets);
  const sources = [];
  for (const unit of units) {
    if (!sameScene(unit.scene_number, sceneNumber)) continue;
    const choice = speechSelection(workspace, unit.speaker_id, unit.scene_number, unit.section_id, unit.key);
    const asset = assets[choice.asset_uuid];
    if (!asset || asset.has_audio !== true) continue;
    const voiceover = !isOnCamera(unit);
    let source = sources.find((item) => item.asset.asset_uuid === asset.asset_uuid && item.voiceover === voiceover);
    if (!source) {
      const duration = Number(asset.duration_seconds);
      source = {
        asset,
        voiceover,
        units: [],
        label: `${asset.filename || asset.asset_uuid} · ${voiceover ? 'Voiceover' : 'On-camera'}`,
        start: present(choice.range_start) ? Number(choice.range_start) : 0,
        end: present(choice.range_end) ? Number(choice.range_end) : duration,
      };
      sources.push(source);
    }
    source.units.push(unit);
  }
  return sources;
}

export function openSceneAudioTiming({ scene, model, hooks = {}, onChanged = () => {} }, doc = globalThis.document) {
  const sources = sceneAudioSources(model.inputs, workspaceUnits(model, hooks), scene.number);
  if (sources.length === 0) throw new Error('Add a recording for this scene first.');
  const dialog = openWorkspaceDialog(`Scene ${scene.number} · audio timing`, doc);
  let address = null;
  let request = 0;
  let loaded = false;
  const release = () => {
    unloadPlayer(player);
    if (address) URL.revokeObjectURL(address);
    address = null;
    loaded = false;
  };
  const life = dialogLife(dialog, () => {
    request += 1;
    release();
  });
  dialog.body.innerHTML = `<label>Recording <select data-aw-source>${sources.map((source, index) => `<option value="${index}">${escapeHtml(source.label)}</option>`).join('')}</select></label>
<p class="aw-script-text" data-aw-script></p>
<audio controls preload="metadata" data-aw-player></audio>
<div class="aw-range">
  <label>Start (seconds) <input type="number" min="0" step="0.01" data-aw-start></label>
  <button type="button" class="btn" data-aw-playhead="start">Use playhead</button>
  <label>End (seconds) <input type="number" min="0" step="0.01" data-aw-end></label>
  <button type="button" class="btn" data-aw-playhead="end">Use playhead</button>
</div>
<p class="aw-hint">Choose the section that contains these words. The full source recording stays saved.</p>
<p class="aw-status" role="status" data-aw-status></p>
<div class="aw-actions"><button type="button" class="btn" data-aw-preview>Preview selection</button><button type="button" class="btn btn-primary" data-aw-save>Save scene timing</button></div>`;
  const $ = (selector) => dialog.body.querySelector(selector);
  const player = $('[data-aw-player]');
  const choice = $('[data-aw-source]');
  const chosen = () => sources[Number(choice.value)];

  async function choose() {
    release();
    const source = chosen();
    const mine = ++request;
    $('[data-aw-script]').textContent = source.units.map((unit) => unit.text).join(' ');
    $('[data-aw-start]').value = String(source.start);
    $('[data-aw-end]').value = String(source.end);
    const status = $('[data-aw-status]');
    status.textContent = 'Loading saved recording…';
    try {
      const blob = dataUrlToBlob(answerDataUrl(await hooks.audioPreview(source.asset)));
      // A later choice, or closing, makes this answer stale.
      if (mine !== request) return;
      address = URL.createObjectURL(blob);
      player.src = address;
      loaded = true;
      status.textContent = '';
    } catch (error) {
      if (mine === request) status.textContent = typeof error === 'string' ? error : String(error?.message ?? error);
    }
  }
  choice.addEventListener('change', choose);
  for (const button of dialog.body.querySelectorAll('[data-aw-playhead]')) {
    button.addEventListener('click', () => {
      $(`[data-aw-${button.dataset.awPlayhead}]`).value = playheadText(player);
    });
  }
  $('[data-aw-preview]').addEventListener('click', () => {
    dialog.error('');
    if (!loaded) {
      dialog.error('Wait for the recording to load.');
      return;
    }
    const start = secondsField($('[data-aw-start]'));
    const end = secondsField($('[data-aw-end]'));
    const duration = Number(chosen().asset.duration_seconds);
    if (!Number.isFinite(start) || !Number.isFinite(end) || start < 0 || !(end > start) || !(end <= duration)) {
      dialog.error('Choose a valid start and end within this recording.');
      return;
    }
    playRange(player, start, end);
  });
  $('[data-aw-save]').addEventListener('click', (event) => life.run(event.currentTarget, async () => {
    refuseWhilePreparing(hooks);
    const source = chosen();
    assignRecordingRange(model.inputs, source.units, source.asset, secondsField($('[data-aw-start]')), secondsField($('[data-aw-end]')));
    await onChanged();
    dialog.close();
  }));
  choose();
  return dialog;
}
