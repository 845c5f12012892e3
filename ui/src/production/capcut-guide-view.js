// The view of a CapCut Production Guide: its timeline, the recordings (or narration) chosen for
// it, the local preparation and Send of Part of the preparation flow, and the missing reference
// images. Work it starts runs on when the user leaves; it redraws only while still shown.

import { preparingGuides } from '../common/state.js';
import { saveFileDialog } from '../api/native.js';
import { saveCapcutText } from '../api/capcut.js';
import { renderCurrentRoute, showRoute } from '../common/navigation.js';
import { copyTextWithFeedback } from '../common/copy-feedback.js';
import { pickSourceFrame } from '../tessary/source-frame-pick.js';
import { hydrateCapcutImages } from '../capcut/capcut-images.js';
import { capcutStatusText, classifyCapcutError } from '../capcut/capcut-prep-status.js';
import { onGuideView, pollCapcutPreparation, prepareCapcutProject, sendCapcutProject } from '../capcut/capcut-prep-guide.js';
import { blueprintOfGuide, guideFileBaseName, saveProductionGuide } from '../guides/guide-record.js';
import { guideDisplayName } from '../guides/guide-lookups.js';
import { guideScenePlan } from '../guides/guide-document.js';
import { buildCapcutSceneSummary } from '../capcut/capcut-scene-summary.js';
import { renderSceneInspector } from '../capcut/capcut-timeline.js';
import { capcutGuideMarkup } from '../capcut/capcut-guide-markup.js';
import { capcutInstructionsText } from '../capcut/capcut-instructions.js';
import { chooseCapcutRecordings } from '../capcut/capcut-recordings.js';
import { continueWithoutImages, isReferenceStepRunning, prepareCapcutReferenceImages } from '../capcut/capcut-reference-step.js';
import { uploadProductImages } from '../references/product-image-upload.js';
import { capcutButtons, capcutErrorText, capcutFootageMode, errorNextStep, firstCapcutTab, isRunningJob } from '../capcut/capcut-view-state.js';
import { asList } from '../scene/shared-scene.js';
import { errorMessage } from '../common/error-text.js';
import { openSceneWorkspace } from '../workspace/controller.js';

const TEXT_FILTER = { name: 'Text', extensions: ['txt'] };

function ensureLocalState(guide) {
  const capcut = guide.capcut && typeof guide.capcut === 'object' ? guide.capcut : null;
  if (capcut && capcut.storage_mode === 'local') return false;
  guide.capcut = { storage_mode: 'local', assets: [], job: null, images_ready: false, last_install: capcut?.last_install ?? null };
  return true;
}

function originalFrames(record) {
  const frames = new Map();
  for (const scene of asList(record?.blueprint?.scenes)) {
    if (!scene || typeof scene !== 'object') continue;
    try {
      const frame = pickSourceFrame(record, scene.source_shot_number ?? scene.scene_number);
      if (frame) frames.set(Number(scene.scene_number), frame);
    } catch {
      // A scene without a usable frame shows its numbered placeholder.
    }
  }
  return frames;
}

function statusLine(doc) {
  return (text) => {
    const line = doc.getElementById('capcut-status');
    if (line) line.textContent = text;
  };
}

// What the preparation flow needs from this view: its redraw and its reference-image step.
function viewHooks(doc) {
  return {
    rerender: () => renderCurrentRoute(),
    referenceImages: (guide) => prepareCapcutReferenceImages(guide, statusLine(doc)),
  };
}

// Picks up work the guide was left in: a job still running gets a follower again, and a
// completed job without its reference images gets them.
function resumeWork(guide, doc) {
  const capcut = guide.capcut;
  const hooks = viewHooks(doc);
  if (isRunningJob(capcut.job)) pollCapcutPreparation(guide, hooks);
  const ready = capcut.job?.status === 'completed' && !capcut.images_ready && !capcut.image_error;
  if (ready && !guide.scene_workspace?.active && !isReferenceStepRunning(guide)) {
    prepareCapcutReferenceImages(guide, statusLine(doc))
      .catch(async (error) => {
        capcut.image_error = errorMessage(error);
        await saveProductionGuide(guide);
      })
      .catch((error) => console.error('CapCut reference image state not saved', error))
      .finally(() => { if (onGuideView(guide)) renderCurrentRoute(); });
  }
}

export async function renderCapcutGuideView(guide, page = globalThis.document.getElementById('page'), doc = globalThis.document) {
  if (ensureLocalState(guide)) await saveProductionGuide(guide);
  const capcut = guide.capcut;
  const record = blueprintOfGuide(guide);
  const mode = capcutFootageMode(guide);
  const summary = buildCapcutSceneSummary(guide, record, originalFrames(record), guideScenePlan(guide));
  if (!summary.scenes.some((scene) => scene.number === Number(capcut.selected_scene)) && summary.scenes.length > 0) {
    capcut.selected_scene = summary.scenes[0].number;
  }
  const state = { preparing: preparingGuides.has(guide.production_guide_id), referenceRunning: isReferenceStepRunning(guide) };
  const errorText = capcutErrorText(capcut);
  const classified = classifyCapcutError(errorText, capcut.error ? capcut.error_phase : null);
  const view = {
    guide,
    capcut,
    mode,
    title: guideDisplayName(guide),
    script: typeof guide.guide?.full_script === 'string' ? guide.guide.full_script : '',
    summary,
    buttons: capcutButtons(guide, state),
    statusText: capcutStatusText(guide, { preparing: state.preparing, referenceStepRunning: state.referenceRunning }),
    error: errorText ? { text: errorText, ...classified, next: errorNextStep(capcut, mode) } : null,
    selected: capcut.selected_scene,
    inspectorOpen: Boolean(capcut.scene_inspector_open),
  };
  page.innerHTML = capcutGuideMarkup(view);
  const root = page.firstElementChild;
  wireView(root, guide, view, doc);
  resumeWork(guide, doc);
  // The workspace covers the view and takes over its moved controls and Send.
  if (record) openSceneWorkspace(guide, record, 'capcut');
  return root;
}

function wireView(root, guide, view, doc) {
  const { capcut, summary, mode } = view;
  const record = blueprintOfGuide(guide);
  const show = statusLine(doc);
  const save = () => saveProductionGuide(guide).catch((error) => console.error('CapCut guide view state not saved', error));
  const tabs = [...root.querySelectorAll('[data-capcut-tab]')];
  const ids = tabs.map((tab) => tab.dataset.capcutTab);

  const showTab = (wanted) => {
    const id = ids.includes(wanted) ? wanted : (ids.includes('prepare') ? 'prepare' : ids[0]);
    capcut.active_tab = id;
    for (const tab of tabs) {
      const selected = tab.dataset.capcutTab === id;
      tab.setAttribute('aria-selected', String(selected));
      tab.tabIndex = selected ? 0 : -1;
      tab.classList.toggle('active', selected);
    }
    for (const panel of root.querySelectorAll('.capcut-panel')) panel.classList.toggle('hidden', panel.id !== `capcut-panel-${id}`);
    // Pictures of hidden panels wait until their panel is shown.
    hydrateCapcutImages(root);
    return id;
  };
  showTab(firstCapcutTab(capcut, mode));

  for (const tab of tabs) tab.addEventListener('click', () => { showTab(tab.dataset.capcutTab); save(); });
  root.querySelector('.capcut-tabs').addEventListener('keydown', (event) => {
    const at = tabs.indexOf(doc.activeElement);
    let to = null;
    if (event.key === 'ArrowLeft') to = (at - 1 + tabs.length) % tabs.length;
    else if (event.key === 'ArrowRight') to = (at + 1) % tabs.length;
    else if (event.key === 'Home') to = 0;
    else if (event.key === 'End') to = tabs.length - 1;
    if (to === null || at < 0) return;
    event.preventDefault();
    tabs[to].click();
    tabs[to].focus();
  });

  const inspector = root.querySelector('#capcut-scene-inspector');
  const selectScene = (number) => {
    const scene = summary.scenes.find((item) => item.number === number);
    if (!scene || !inspector) return;
    capcut.selected_scene = number;
    capcut.scene_inspector_open = true;
    inspector.innerHTML = renderSceneInspector(scene, summary);
    inspector.classList.remove('hidden');
    for (const button of root.querySelectorAll('.cc-timeline-scene')) {
      const on = Number(button.dataset.ccScene) === number;
      button.classList.toggle('is-selected', on);
      button.setAttribute('aria-pressed', String(on));
    }
    hydrateCapcutImages(inspector);
    save();
  };
  root.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    if (!target) return;
    const next = target.closest('[data-capcut-next]');
    if (next) {
      showTab(next.dataset.capcutNext);
      save();
      return;
    }
    if (target.closest('[data-cc-close-inspector]')) {
      inspector?.classList.add('hidden');
      capcut.scene_inspector_open = false;
      save();
      return;
    }
    const inspect = target.closest('[data-cc-inspect-tab]');
    if (inspect) {
      showTab(inspect.dataset.ccInspectTab);
      const card = root.querySelector(`#cc-broll-${Number(capcut.selected_scene)}`);
      card?.querySelector('details')?.setAttribute('open', '');
      card?.scrollIntoView({ block: 'nearest' });
      save();
      return;
    }
    const copy = target.closest('[data-capcut-copy-prompt]');
    if (copy) {
      const scene = summary.scenes.find((item) => String(item.number) === copy.dataset.capcutCopyPrompt);
      copyTextWithFeedback(scene?.motionPrompt ?? '', copy);
      return;
    }
    const scene = target.closest('[data-cc-scene]');
    if (scene) selectScene(Number(scene.dataset.ccScene));
  });

  // Every action: its button held down, the last error cleared, a failure kept for the error
  // box under the button's id, and the view drawn again while it is still on screen.
  const action = (id, work) => {
    const button = root.querySelector(`#${id}`);
    button?.addEventListener('click', async () => {
      button.disabled = true;
      const hadError = Boolean(capcut.error || capcut.error_phase);
      capcut.error = null;
      capcut.error_phase = null;
      try {
        await work(button);
        if (hadError) await saveProductionGuide(guide);
      } catch (error) {
        capcut.error = errorMessage(error);
        capcut.error_phase = id;
        await saveProductionGuide(guide).catch((failure) => console.error('CapCut error not saved', failure));
      }
      if (onGuideView(guide)) renderCurrentRoute();
    });
  };
  const saveText = async (suffix, text) => {
    const targetPath = await saveFileDialog({ defaultPath: `${guideFileBaseName(guide.blueprint_title)}${suffix}`, filters: [TEXT_FILTER] });
    if (!targetPath) return;
    await saveCapcutText(targetPath, text);
  };
  const hooks = viewHooks(doc);

  root.querySelector('#capcut-guides').addEventListener('click', () => showRoute('production_guides'));
  root.querySelector('#capcut-copy-script')?.addEventListener('click', (event) => copyTextWithFeedback(view.script, event.currentTarget));
  action('capcut-download-script', () => saveText('-Script.txt', view.script));
  action('capcut-download-instructions', () => saveText('-CapCut-Instructions.txt', capcutInstructionsText(guide)));
  action('capcut-upload', () => chooseCapcutRecordings(guide, mode, show));
  action('capcut-prepare', () => prepareCapcutProject(guide, hooks, doc));
  action('capcut-send', () => sendCapcutProject(guide));
  action('capcut-retry-images', async () => {
    capcut.image_error = null;
    await prepareCapcutReferenceImages(guide, show);
  });
  action('capcut-add-photo', async () => {
    const uploaded = await uploadProductImages(guide, record, 'product_image', doc);
    if (asList(uploaded).length === 0) return;
    capcut.image_error = null;
    if (capcut.job?.status === 'completed') await prepareCapcutReferenceImages(guide, show);
    else await saveProductionGuide(guide);
  });
  action('capcut-continue-images', () => continueWithoutImages(guide));

  root.querySelector('[data-capcut-error-next]')?.addEventListener('click', () => {
    const next = view.error.next;
    showTab(next.tab);
    if (next.press) root.querySelector(`#${next.press}`)?.click();
  });
}

