// The Audio dialog: the project's speech setup (which mode the video speaks in) and its
// sources: on-camera passages recorded scene by scene or uploaded as one speaking video,
// narration recorded or uploaded whole or a passage at a time, and the saved recordings.
// The setup is edited on a copy and written only by "Save setup"; every source action
// writes the workspace and saves it through the change handler without re-rendering the
// page. Closing runs the view's refresh.

import { openWorkspaceDialog } from './workspace-dialog.js';
import { openInAppRecorder } from './recorder.js';
import { dialogLife } from './dialog-life.js';
import { showScript } from './script-dialog.js';
import { openRecordingsLibrary, savedSpeechRecordings } from './recordings-library.js';
import { refuseWhilePreparing } from './preparation-guard.js';
import { isOnCamera, markReviewed, recorderAudioPreview, sameScene, workspaceUnits } from './recording-brief.js';
import { escapeHtml } from '../common/escape.js';
import { readingPlan } from './reading-plan.js';
import { defaultSpeechMode, speechPassages, voiceoverPassageForScene } from '../scene/speech-passages.js';
import {
  asList, asObject, assignPassageRecording, assignRecording, isBlank, sceneSpeechUnits, structuredCopy,
} from '../scene/shared-scene.js';

export const SPEECH_MODES = [
  ['camera', 'On-camera speech only'],
  ['voiceover', 'Recorded voiceover only'],
  ['mixed', 'On-camera speech + recorded voiceover'],
  ['none', 'No speech'],
];
const modeLabel = (mode) => (SPEECH_MODES.find(([value]) => value === mode) ?? [])[1] ?? '';

/** The label of a voiceover passage in the narration choice. */
export function passageChoiceLabel(passage) {
  const text = String(passage.text ?? '');
  const cut = text.length > 60 ? `${text.slice(0, 57)}…` : text;
  return `${passage.scenes.length > 1 ? 'Scenes' : 'Scene'} ${passage.scenes.join(', ')} · ${cut}`;
}

/** The setup "Save setup" writes, or the refusal of it. */
export function savedSpeechSetup(setup, mode, blueprint) {
  if (mode !== 'none' && !sceneSpeechUnits(blueprint, undefined).some((unit) => !isBlank(unit.text))) {
    throw new Error('This Blueprint has no spoken script.');
  }
  const next = { ...structuredCopy(setup), mode };
  if (mode !== 'mixed') next.delivery = {};
  return next;
}

/** What the sources view offers, from the workspace's units. */
export function speechSources(units) {
  const passages = speechPassages(units);
  const camera = passages.filter((passage) => passage.hasCamera);
  const voiceover = passages.filter((passage) => !passage.hasCamera);
  return {
    passages,
    cameraUnits: camera.flatMap((passage) => passage.units),
    voiceoverPassages: voiceover,
    voiceoverUnits: voiceover.flatMap((passage) => passage.units),
  };
}

export function openAudioDialog({ model, hooks = {}, onChanged = () => {} }, doc = globalThis.document, recorder = openInAppRecorder) {
  const workspace = model.inputs;
  const blueprint = asObject(hooks.blueprint);
  const dialog = openWorkspaceDialog('Audio', doc);
  const life = dialogLife(dialog, () => { if (typeof hooks.refresh === 'function') hooks.refresh(); });
  let setup = null;
  try {
    setup = workspace.audio_config ? structuredCopy(workspace.audio_config) : { mode: defaultSpeechMode(blueprint), delivery: {} };
  } catch (error) {
    dialog.error(error);
  }
  const on = (selector, handler) => {
    const element = dialog.body.querySelector(selector);
    if (element) element.addEventListener('click', () => life.run(element, handler));
  };

  function libraryBar(units) {
    const count = savedSpeechRecordings(workspace).length;
    if (count === 0 || units.length === 0) return '';
    return `<span>${count} recording${count === 1 ? '' : 's'} saved · Set scene start and end points</span>
<button type="button" class="btn" data-aw-manage>Manage recordings</button>`;
  }

  function refreshLibraryBar(units) {
    const bar = dialog.body.querySelector('[data-aw-library]');
    if (!bar) return;
    bar.innerHTML = libraryBar(units);
    bar.classList.toggle('hidden', bar.innerHTML === '');
    on('[data-aw-manage]', async () => {
      await openRecordingsLibrary({ model, hooks, onChanged }, doc);
      refreshLibraryBar(workspaceUnits(model, hooks));
    });
  }

  function showSources() {
    let units = [];
    let unreadable = false;
    try {
      units = workspaceUnits(model, hooks);
    } catch (error) {
      unreadable = true;
      dialog.error(error);
    }
    const { cameraUnits, voiceoverPassages, voiceoverUnits, passages } = speechSources(units);
    let chosen = 'all';
    const target = asObject(workspace.ui).audio_target_scene;
    if (target !== undefined) {
      if (voiceoverUnits.some((unit) => sameScene(unit.scene_number, target))) {
        const passage = voiceoverPassageForScene(passages, workspace, target);
        if (passage) chosen = String(voiceoverPassages.indexOf(passage));
      }
      delete workspace.ui.audio_target_scene;
    }
    const cameraCard = cameraUnits.length === 0 ? '' : `<section class="aw-card" data-aw-camera>
  <p class="aw-eyebrow">FROM YOUR VIDEO</p><h3>On-camera speech</h3>
  <p>Record each complete speaking passage once. Its audio continues across linked visual scenes, including voiceover cutaways.</p>
  <button type="button" class="btn btn-primary" data-aw-start-scenes>Start recording scenes →</button>
  <details><summary>I already have a recording</summary>
    <p>Upload a full speaking video that follows the script. Scene videos can be added from the guide.</p>
    <button type="button" class="btn" data-aw-camera-script>View speaking script</button>
    <button type="button" class="btn" data-aw-upload-video>Upload full speaking video</button>
  </details>
</section>`;
    const voiceoverCard = voiceoverUnits.length === 0 ? '' : `<section class="aw-card" data-aw-voiceover>
  <p class="aw-eyebrow">SEPARATE RECORDING</p><h3>Voiceover</h3>
  <label>Record all narration or one complete passage <select data-aw-passage>
    <option value="all">Full narration</option>
    ${voiceoverPassages.map((passage, index) => `<option value="${index}">${escapeHtml(passageChoiceLabel(passage))}</option>`).join('')}
  </select></label>
  <p class="aw-script-preview" data-aw-narration></p>
  <button type="button" class="btn" data-aw-narration-script>View full script</button>
  <div class="aw-actions">
    <button type="button" class="btn" data-aw-upload-audio>Upload audio</button>
    <button type="button" class="btn btn-primary" data-aw-record-voiceover>Record voiceover</button>
    <button type="button" class="btn" disabled>Generate (AI) · Coming Soon</button>
  </div>
</section>`;
    const none = units.length === 0 && !unreadable
      ? '<p class="aw-none">No spoken audio is required. Add your visuals; music and ambient sound are optional.</p>' : '';
    dialog.body.innerHTML = `<div data-aw-view="sources">
<div class="aw-setup-head"><p class="aw-eyebrow">SPEAKERS &amp; SPEECH</p><strong data-aw-mode>${escapeHtml(modeLabel(setup?.mode))}</strong>
  <button type="button" class="btn" aria-label="Change speakers and speech" data-aw-change>Change</button></div>
${cameraCard}${voiceoverCard}${none}
<div class="aw-library-bar" data-aw-library></div>
<div class="aw-footer"><span>Recordings stay in this project.</span><button type="button" class="btn btn-primary" data-aw-done>Done</button></div>
</div>`;
    const $ = (selector) => dialog.body.querySelector(selector);
    refreshLibraryBar(units);

    const choice = $('[data-aw-passage]');
    const chosenPassages = () => (choice.value === 'all' ? voiceoverPassages : [voiceoverPassages[Number(choice.value)]]);
    const chosenUnits = () => chosenPassages().flatMap((passage) => passage.units);
    const chosenText = () => chosenUnits().map((unit) => unit.text).join(' ');
    if (choice) {
      choice.value = chosen;
      const preview = () => { $('[data-aw-narration]').textContent = chosenText(); };
      choice.addEventListener('change', preview);
      preview();
    }

    $('[data-aw-change]').addEventListener('click', () => { if (!life.isBusy()) showSetup(); });
    on('[data-aw-done]', async () => {
      if (typeof hooks.save === 'function') await hooks.save();
      dialog.close();
    });
    on('[data-aw-start-scenes]', async () => {
      const number = cameraUnits[0]?.scene_number ?? asList(model.scenes)[0]?.number;
      workspace.ui = asObject(workspace.ui);
      workspace.ui.timeline_scene = number;
      workspace.ui.recording_brief_scene = number;
      workspace.ui.build_filter = 'all';
      if (typeof hooks.save === 'function') await hooks.save();
      dialog.close();
    });
    on('[data-aw-camera-script]', () => showScript('Your speaking script', cameraUnits.map((unit) => unit.text).join('\n\n'), doc));
    on('[data-aw-narration-script]', () => showScript('Narration script', chosenText(), doc));
    on('[data-aw-upload-video]', async () => {
      refuseWhilePreparing(hooks);
      const file = await hooks.uploadSpeech({ video: true });
      if (!file) return;
      // Its speech replaces the on-camera units' sources, so a video without sound is refused.
      if (file.has_audio !== true) throw new Error('This video has no audio. Keep the existing audio instead.');
      const speakers = [];
      for (const unit of cameraUnits) if (!speakers.includes(unit.speaker_id)) speakers.push(unit.speaker_id);
      for (const speaker of speakers) assignRecording(workspace, speaker, file, undefined, false);
      workspace.full_visual_asset = file.asset_uuid;
      workspace.unit_sources = asObject(workspace.unit_sources);
      for (const unit of cameraUnits) workspace.unit_sources[unit.key] = { asset_uuid: file.asset_uuid, full: true };
      await onChanged({ refresh: false });
      refreshLibraryBar(units);
    });
    const assignNarration = async (take, recorded) => {
      if (!take) return;
      assignPassageRecording(workspace, chosenUnits(), take);
      if (recorded) markReviewed(workspace, take);
      await onChanged({ refresh: false });
      refreshLibraryBar(units);
    };
    on('[data-aw-upload-audio]', async () => {
      refuseWhilePreparing(hooks);
      await assignNarration(await hooks.uploadSpeech({ video: false }), false);
    });
    on('[data-aw-record-voiceover]', async () => {
      refuseWhilePreparing(hooks);
      const take = await recorder({
        script: chosenText(),
        ...readingPlan(chosenPassages(), blueprint),
        saveRecording: hooks.saveRecording,
        audioPreview: recorderAudioPreview(hooks),
      });
      await assignNarration(take, true);
    });
  }

  function showSetup() {
    const current = setup?.mode;
    dialog.error('');
    dialog.body.innerHTML = `<div data-aw-view="setup">
<h3>Speech in your video</h3>
<p>Choose your overall speech setup. Individual scene directions stay in the guide.</p>
<fieldset><legend>Speech in your video</legend>
${SPEECH_MODES.map(([value, label]) => `<label><input type="radio" name="aw-speech-mode" value="${value}"${value === current ? ' checked' : ''}> ${escapeHtml(label)}</label>`).join('\n')}
</fieldset>
<p>Your script and saved recordings are retained.</p>
<div class="aw-actions"><button type="button" class="btn" data-aw-back>Back</button><button type="button" class="btn btn-primary" data-aw-save-setup>Save setup</button></div>
</div>`;
    dialog.body.querySelector('[data-aw-back]').addEventListener('click', () => { if (!life.isBusy()) showSources(); });
    on('[data-aw-save-setup]', async () => {
      const picked = dialog.body.querySelector('input[name="aw-speech-mode"]:checked');
      const saved = savedSpeechSetup(setup ?? { delivery: {} }, picked ? picked.value : current, blueprint);
      workspace.audio_config = saved;
      workspace.active = true;
      setup = structuredCopy(saved);
      await onChanged({ refresh: false });
      showSources();
    });
  }

  showSources();
  return dialog;
}
