// "Recordings & scenes": the workspace's saved recordings with audio, four to a page, each
// offered for assignment to a scene, and a check of which recording (and which stretch of
// it) each scene's speech uses. Settles when it closes, or when the assignment it opened
// closes.

import { openWorkspaceDialog } from './workspace-dialog.js';
import { openAssignRecording } from './assign-recording.js';
import { dialogLife } from './dialog-life.js';
import { sameScene, workspaceUnits } from './recording-brief.js';
import { escapeHtml } from '../common/escape.js';
import { asList, asObject, speechSelection } from '../scene/shared-scene.js';

const PAGE_SIZE = 4;

export function savedSpeechRecordings(workspace) {
  return Object.values(asObject(workspace?.assets)).filter((asset) => asset && asset.asset_uuid && asset.has_audio === true);
}

const present = (value) => value !== undefined && value !== null && value !== '';

/** Which recording each of a scene's units uses, as one line. */
export function sceneAudioSummary(workspace, units, sceneNumber) {
  const own = asList(units).filter((unit) => sameScene(unit.scene_number, sceneNumber));
  if (own.length === 0) return 'No speech';
  const assets = asObject(workspace?.assets);
  const texts = [];
  for (const unit of own) {
    const choice = speechSelection(workspace, unit.speaker_id, unit.scene_number, unit.section_id, unit.key);
    let text = asObject(assets[choice.asset_uuid]).filename || 'Recording needed';
    if (present(choice.range_start) && present(choice.range_end)) {
      text += ` (${Number(choice.range_start).toFixed(2)}–${Number(choice.range_end).toFixed(2)}s)`;
    }
    if (!texts.includes(text)) texts.push(text);
  }
  return texts.join('; ');
}

export function openRecordingsLibrary({ model, hooks = {}, onChanged = () => {} }, doc = globalThis.document) {
  const workspace = model.inputs;
  const units = workspaceUnits(model, hooks);
  const recordings = savedSpeechRecordings(workspace);
  const pages = Math.max(1, Math.ceil(recordings.length / PAGE_SIZE));
  const scenes = asList(model?.scenes);
  let page = 0;
  let next = null;
  const dialog = openWorkspaceDialog('Recordings & scenes', doc);
  const life = dialogLife(dialog);
  dialog.body.innerHTML = `<div data-aw-view="library">
<p>Reuse your recordings and choose the section each scene uses.</p>
<ul class="aw-recordings" data-aw-recordings></ul>
<div class="aw-pager${pages > 1 ? '' : ' hidden'}" data-aw-pager><button type="button" class="btn" data-aw-previous>Previous</button><span data-aw-page></span><button type="button" class="btn" data-aw-next>Next</button></div>
<label>Check scene audio <select data-aw-check>${scenes.map((scene) => `<option value="${escapeHtml(scene.number)}">Scene ${escapeHtml(scene.number)} · ${escapeHtml(scene.title)}</option>`).join('')}</select></label>
<p class="aw-summary" data-aw-summary></p>
<div class="aw-actions"><button type="button" class="btn btn-primary" data-aw-done>Done</button></div>
</div>`;
  const $ = (selector) => dialog.body.querySelector(selector);

  function showPage() {
    const shown = recordings.slice(page * PAGE_SIZE, (page + 1) * PAGE_SIZE);
    $('[data-aw-recordings]').innerHTML = shown.map((asset) => `<li>
  <span class="aw-file">${escapeHtml(asset.filename || asset.asset_uuid)}</span>
  <span>${escapeHtml((Number(asset.duration_seconds) || 0).toFixed(1))} seconds</span>
  <button type="button" class="btn" data-aw-assign="${escapeHtml(asset.asset_uuid)}">Assign to scene</button>
</li>`).join('');
    $('[data-aw-page]').textContent = `${page + 1} of ${pages}`;
    $('[data-aw-previous]').disabled = page === 0;
    $('[data-aw-next]').disabled = page === pages - 1;
  }
  function showSummary() {
    $('[data-aw-summary]').textContent = scenes.length > 0 ? sceneAudioSummary(workspace, units, $('[data-aw-check]').value) : '';
  }
  $('[data-aw-previous]').addEventListener('click', () => { if (page > 0) { page -= 1; showPage(); } });
  $('[data-aw-next]').addEventListener('click', () => { if (page < pages - 1) { page += 1; showPage(); } });
  $('[data-aw-check]').addEventListener('change', showSummary);
  $('[data-aw-done]').addEventListener('click', () => dialog.close());
  $('[data-aw-recordings]').addEventListener('click', (event) => {
    const button = event.target.closest('[data-aw-assign]');
    if (!button) return;
    const asset = recordings.find((item) => item.asset_uuid === button.dataset.awAssign);
    dialog.close();
    next = openAssignRecording({ asset, model, hooks, onChanged }, doc);
  });
  showPage();
  showSummary();
  return life.done.then(() => next);
}
