// The scene workspace page: mounted over a guide view, it keeps that view out of sight, lifts
// a few of its controls into its own slots, and shows the two tabs "Build Your Video" (a strip
// of scenes and one scene's build detail at a time) and "Review & Send". Every lasting choice
// lives in the guide's `scene_workspace.ui` and is saved, because the controller mounts a new
// page on every render of the guide view.

import { escapeHtml } from '../common/escape.js';
import { showActionError } from '../common/action-error.js';
import { nextGuidedStep, renderNextStepCard } from '../scene/next-step.js';
import { renderSceneProgress, sceneProgressItems, toggleSceneProgress } from '../scene/progress-chips.js';
import { sceneIssues } from '../scene/scene-issues.js';
import {
  isProductImageMissing, isSceneVisualComplete, sceneImageRequirement, sceneNeedsPreparedImage, sceneNextTask, sceneVisualStatus,
} from '../scene/scene-states.js';
import { asList, asObject, num, structuredCopy } from '../scene/shared-scene.js';
import { dialogArgs, runWorkspaceAction, savePage, shownSection, showOperationError } from './workspace-actions.js';
import { openFullScriptDialog } from './workspace-dialogs.js';
import { runDirectAction, wireSceneActions } from './workspace-hooks.js';
import { renderWorkspaceLayout } from './workspace-layout.js';
import {
  cameraRecordingAvailable, openAudioDialog, openSceneAudioTiming, recordSceneVideo, recordSceneVoiceover, renderBuildDetail,
} from './workspace-pieces.js';
import {
  currentSceneReference, filteredScenes, neighbourScene, persistedError, readinessText, sceneImageButton, sceneImageStatus,
  sceneNavigation, selectedScene, workflowProgress,
} from './workspace-progress.js';
import { afterNextPaint } from '../common/after-paint.js';
import { realClip } from './card-parts.js';
import { onSceneImageSaved } from '../common/scene-image-saved.js';

let pageCount = 0;
const sameNumber = (a, b) => num(a) === num(b);
const ui = (page) => {
  page.model.inputs.ui = asObject(page.model.inputs.ui);
  return page.model.inputs.ui;
};
const q = (page, selector) => page.root.querySelector(selector);
const qa = (page, selector) => [...page.root.querySelectorAll(selector)];
const toggleHidden = (element, hidden) => element?.classList.toggle('hidden', hidden);
// Writes that leave what is shown as it is are skipped: the badges are refreshed on every
// mount and change, and an unchanged write still costs a new subtree and a style pass.
const setText = (element, text) => {
  if (element.textContent !== text) element.textContent = text;
};
const setMarkup = (element, markup) => {
  if (element.innerHTML !== markup) element.innerHTML = markup;
};
const setClass = (element, name) => {
  if (element.className !== name) element.className = name;
};

// The page's elements that carry `attribute`, by its value, the first of each as
// querySelector finds it: one walk over the page instead of one per scene.
function byValue(page, attribute) {
  const found = new Map();
  for (const element of page.root.querySelectorAll(`[${attribute}]`)) {
    const value = element.getAttribute(attribute);
    if (!found.has(value)) found.set(value, element);
  }
  return found;
}
const hydrate = (page) => page.options.hydrate?.(page.root);

function filterList(page) {
  return filteredScenes(page.model, ui(page).build_filter === 'attention' ? 'attention' : 'all');
}

export function selectTimelineScene(page, number) {
  const scene = selectedScene(page.model, number);
  if (!scene) return;
  ui(page).timeline_scene = scene.number;
  for (const detail of qa(page, '[data-sw-detail]')) toggleHidden(detail, !sameNumber(detail.getAttribute('data-sw-detail'), scene.number));
  for (const button of qa(page, '[data-sw-timeline-scene]')) {
    button.setAttribute('aria-pressed', String(sameNumber(button.getAttribute('data-sw-timeline-scene'), scene.number)));
  }
  const nav = sceneNavigation(filterList(page), scene.number);
  for (const button of qa(page, '[data-sw-scene-previous]')) button.disabled = !nav.previous;
  for (const button of qa(page, '[data-sw-scene-next]')) button.disabled = !nav.next;
  hydrate(page);
}

function referencePreview(number, path) {
  return `<img data-local-image="${escapeHtml(path)}" data-cc-thumbnail="" data-cc-time="0" alt="Scene ${escapeHtml(number)} reference">`;
}

// A scene's saved image takes the place of the empty preview in its strip button and its card,
// unless the scene has its own visual or a real recording. Both the badge refresh and an image
// announced by the guide view's panels come here, so the two previews always change together.
function showSceneReference(page, scene, path) {
  if (!path || scene.asset || realClip(scene)) return;
  const n = CSS.escape(String(scene.number));
  const stripEmpty = q(page, `[data-sw-timeline-scene="${n}"] .sw-strip-empty`);
  if (stripEmpty) stripEmpty.outerHTML = referencePreview(scene.number, path).replace('<img ', '<img class="sw-strip-thumb" ');
  const cardEmpty = q(page, `[data-sw-detail="${n}"] .sw-empty-preview`);
  if (cardEmpty) cardEmpty.outerHTML = referencePreview(scene.number, path);
}

// An image saved from the guide view's panels. A panel's optional image never stands for a
// graphic scene's visual, so that scene keeps its empty preview. The card may not be drawn yet.
function showAnnouncedImage(page, number, image) {
  const scene = page.model.scenes.find((item) => sameNumber(item.number, number));
  if (!scene || scene.role === 'graphic' || !page.root.isConnected) return;
  drawOtherDetails(page);
  showSceneReference(page, scene, image?.path);
  hydrate(page);
}

export function applyBuildFilter(page) {
  const { model } = page;
  const list = filterList(page);
  const listed = new Set(list.map((scene) => num(scene.number)));
  for (const button of qa(page, '[data-sw-timeline-scene]')) {
    toggleHidden(button, !listed.has(num(button.getAttribute('data-sw-timeline-scene'))));
  }
  const filter = ui(page).build_filter === 'attention' ? 'attention' : 'all';
  for (const button of qa(page, '[data-sw-build-filter]')) {
    button.setAttribute('aria-pressed', String(button.getAttribute('data-sw-build-filter') === filter));
  }
  if (list.length > 0 && !listed.has(num(ui(page).timeline_scene))) selectTimelineScene(page, list[0].number);
  const selected = num(ui(page).timeline_scene);
  for (const detail of qa(page, '[data-sw-detail]')) {
    toggleHidden(detail, list.length === 0 || num(detail.getAttribute('data-sw-detail')) !== selected);
  }
  let empty = q(page, '[data-sw-build-empty]');
  if (!empty) {
    empty = page.doc.createElement('p');
    empty.className = 'sw-build-empty';
    empty.setAttribute('data-sw-build-empty', '');
    empty.textContent = 'No missing images. Choose All Scenes to review your video.';
    q(page, '[data-sw-section="timeline"]').appendChild(empty);
  }
  toggleHidden(empty, list.length > 0);
  const generation = asObject(model.inputs.reference_generation);
  const generating = Boolean(generation.running || generation.checking);
  const strips = byValue(page, 'data-sw-progress-strip');
  const groups = byValue(page, 'data-scene-progress-controls');
  const badges = byValue(page, 'data-sw-image-label');
  const generateButtons = byValue(page, 'data-sw-reference-generate');
  const notes = byValue(page, 'data-sw-image-note');
  for (const scene of model.scenes) {
    const n = scene.number;
    const strip = strips.get(String(n));
    const controls = groups.get(String(n));
    const items = strip || controls ? sceneProgressItems(scene, model) : [];
    if (strip) setMarkup(strip, renderSceneProgress(scene, model, { compact: true, items }));
    if (controls) setMarkup(controls, renderSceneProgress(scene, model, { items }));
    const requirement = sceneImageRequirement(scene, model);
    const badge = badges.get(String(n));
    if (badge) {
      setText(badge, requirement.label || 'Visual Ready');
      badge.classList.toggle('is-required', requirement.missing);
      badge.classList.toggle('is-ready', !requirement.missing);
    }
    const productMissing = isProductImageMissing(scene, model);
    const generate = generateButtons.get(String(n));
    if (generate) {
      generate.disabled = productMissing || generating;
      setText(generate, scene.reference ? 'Regenerate Image' : 'Generate Image');
    }
    const note = notes.get(String(n));
    if (note) {
      const state = asObject(generation.states)[n];
      let text = scene.referenceError || '';
      if (productMissing) text = 'Select a real product image first.';
      else if (state === 'Generating' || state === 'Saving') text = 'Generating image…';
      setText(note, text);
    }
    showSceneReference(page, scene, scene.reference?.path);
  }
  hydrate(page);
}

export function updateExamples(page) {
  const examples = asObject(page.model.inputs.example_preparation);
  const lines = byValue(page, 'data-sw-example-status');
  for (const button of qa(page, '[data-sw-example]')) {
    const n = button.getAttribute('data-sw-example');
    const entry = asObject(examples[n]);
    const status = lines.get(n);
    let text = 'Preparing original scene…';
    let note = '';
    if (entry.phase === 'ready') text = '▶ Watch original scene';
    else if (entry.phase === 'error') {
      text = 'Retry original scene';
      note = entry.error || 'The example could not be prepared. Retry it.';
    }
    setText(button, text);
    button.disabled = entry.phase !== 'ready' && entry.phase !== 'error';
    if (status) setText(status, note);
  }
}

function showNextStep(page) {
  const panel = q(page, '[data-sw-guided-next]');
  const shown = page.model.provider === 'capcut' && page.model.mode === 'record_myself';
  toggleHidden(panel, !shown);
  if (!shown) {
    page.step = null;
    if (panel.firstChild) panel.replaceChildren();
    return;
  }
  page.step = nextGuidedStep(page.model, { cameraRecording: cameraRecordingAvailable() });
  setMarkup(panel, renderNextStepCard(page.step));
}

export function showWorkspaceErrors(page) {
  const text = persistedError(page.model);
  const section = shownSection(page);
  for (const block of qa(page, '[data-sw-persisted-error]')) {
    if (!text || block.parentElement !== section) block.remove();
  }
  if (text && section) {
    let block = section.querySelector(':scope > [data-sw-persisted-error]');
    if (!block) {
      block = page.doc.createElement('div');
      block.setAttribute('data-sw-persisted-error', '');
      section.prepend(block);
    }
    showActionError(block, text, { focus: false });
  }
  const references = asObject(page.guide.references);
  const slots = byValue(page, 'data-sw-scene-issues');
  for (const scene of page.model.scenes) {
    const slot = slots.get(String(scene.number));
    if (!slot) continue;
    if (slot.firstChild) slot.replaceChildren();
    for (const issue of sceneIssues(scene, page.model.job, references)) {
      const block = page.doc.createElement('div');
      if (issue.kind === 'recording' && issue.detail.includes('Suggested scene boundary')) {
        block.className = 'sw-issue-note';
        block.setAttribute('role', 'status');
        block.innerHTML = `<p>Check where this scene starts and ends in your recording. Your full recording is saved. <button type="button" class="btn btn-link" data-sw-issue-timing="${escapeHtml(scene.number)}">Adjust timing</button></p>`;
      } else {
        const prefix = issue.kind === 'recording' ? `Scene ${scene.number}: recording needs review. ` : `Scene ${scene.number}: `;
        showActionError(block, `${prefix}${issue.detail}`, { focus: false });
      }
      slot.appendChild(block);
    }
  }
}

function refreshSceneCards(page) {
  const { model } = page;
  const generation = asObject(model.inputs.reference_generation);
  const cards = byValue(page, 'data-sw-scene');
  for (const scene of model.scenes) {
    Object.assign(scene, currentSceneReference(scene, page.guide));
    const card = cards.get(String(scene.number));
    if (!card) continue;
    const complete = isSceneVisualComplete(scene, model);
    card.classList.toggle('is-completed', complete);
    card.classList.toggle('needs-attention', !complete);
    const task = sceneNextTask(scene, model);
    const block = card.querySelector('[data-sw-next-task]');
    if (block) {
      const hidden = block.classList.contains('hidden');
      setClass(block, `sw-next-task is-${task.key}${hidden ? ' hidden' : ''}`);
      const label = block.querySelector('[data-sw-task-label]');
      const instruction = block.querySelector('[data-sw-task-instruction]');
      if (label) setText(label, task.label);
      if (instruction) setText(instruction, task.instruction);
    }
    const line = card.querySelector('.sw-visual-status');
    if (line) {
      const state = asObject(generation.states)[scene.number];
      if (state === 'Generating' || state === 'Saving') {
        setClass(line, 'sw-visual-status is-generating');
        setText(line, `${state} scene image…`);
      } else {
        const status = sceneVisualStatus(scene, model);
        setClass(line, `sw-visual-status is-${status.kind}`);
        setText(line, status.label);
      }
    }
  }
}

function refreshSceneImages(page) {
  const button = q(page, '[data-sw-generate-scenes]');
  const state = sceneImageButton(page.model);
  if (button) {
    button.textContent = state.text;
    button.disabled = state.disabled;
  }
  const status = sceneImageStatus(page.model);
  const box = q(page, '[data-sw-background]');
  if (box) {
    box.classList.toggle('is-running', status.active);
    box.classList.toggle('is-error', Boolean(status.error));
    if (status.failed) showActionError(box, status.text, { focus: false });
    else {
      box.classList.remove('kv-action-error');
      box.removeAttribute('role');
      box.textContent = status.text;
    }
    if (status.viewable) {
      const view = page.doc.createElement('button');
      view.type = 'button';
      view.className = 'btn btn-small';
      view.setAttribute('data-sw-view-prepared', '');
      view.textContent = 'View prepared scenes';
      box.appendChild(view);
    }
  }
  if (status.active) {
    page.setStatus(status.text);
    page.statusShowsGeneration = true;
  } else if (page.statusShowsGeneration) {
    page.statusShowsGeneration = false;
    const generation = asObject(page.model.inputs.reference_generation);
    page.setStatus(generation.error || generation.message || '');
  }
}

export function refreshWorkspaceBadges(page) {
  updateExamples(page);
  refreshSceneCards(page);
  showNextStep(page);
  showWorkspaceErrors(page);
  const progress = workflowProgress(page.model, { busy: page.options.isBusy?.() === true });
  const box = q(page, '[data-sw-workflow-progress]');
  setMarkup(box, `<h2 class="sw-progress-title">${escapeHtml(progress.title)}</h2><p class="sw-progress-text">${escapeHtml(progress.text)}</p>
<progress max="${progress.max}" value="${progress.value}" aria-label="Scene visuals added"></progress>`);
  refreshSceneImages(page);
  applyBuildFilter(page);
}

export function switchWorkspacePanel(page, name) {
  const tabs = asList(page.model.tabs).map(([key]) => key);
  const panel = tabs.includes(name) ? name : tabs[0];
  ui(page).panel = panel;
  for (const section of qa(page, '[data-sw-section]')) toggleHidden(section, section.getAttribute('data-sw-section') !== panel);
  for (const tab of qa(page, '[data-sw-panel]')) {
    const shown = tab.getAttribute('data-sw-panel') === panel;
    tab.setAttribute('aria-selected', String(shown));
    tab.tabIndex = shown ? 0 : -1;
  }
  const next = q(page, '[data-sw-continue]');
  if (panel === 'timeline') next.textContent = 'Review & Send';
  else if (panel === 'finish') next.textContent = 'Back to guides';
  q(page, '[data-sw-readiness]').textContent = readinessText(page.model);
  hydrate(page);
  refreshWorkspaceBadges(page);
}

function moveInto(page, selector, slot) {
  if (!selector || !slot) return 0;
  const found = [...page.legacy.querySelectorAll(selector)];
  for (const element of found) {
    element.classList.remove('hidden');
    element.hidden = false;
    slot.appendChild(element);
  }
  return found.length;
}

function moveGuideControls(page) {
  const { options } = page;
  moveInto(page, options.header, q(page, '[data-sw-header]'));
  moveInto(page, options.status, q(page, '[data-sw-status]'));
  moveInto(page, options.finish, q(page, '[data-sw-finish-actions]'));
  moveInto(page, options.finishContent, q(page, '[data-sw-finish-content]'));
  const tools = page.doc.createElement('div');
  tools.className = 'sw-visual-tools';
  if (moveInto(page, options.visualTools, tools) > 0) {
    const panel = page.doc.createElement('details');
    panel.className = 'sw-build-setup-detail';
    panel.setAttribute('data-sw-setup', 'references');
    panel.innerHTML = '<summary>Additional Reference Options</summary>';
    panel.appendChild(tools);
    q(page, '[data-sw-build-setup]').appendChild(panel);
  }
  moveSceneTools(page);
}

// Each scene's tools go into its build detail; a detail drawn later takes them then.
function moveSceneTools(page) {
  const { options } = page;
  if (typeof options.sceneTools === 'function') {
    const wanted = page.model.scenes.map((scene) => [scene, options.sceneTools(scene.number)]).filter(([, selector]) => selector);
    // One walk over the kept view finds every scene's tools; each scene takes the first of its own.
    const found = wanted.length > 0 ? [...page.legacy.querySelectorAll(wanted.map(([, selector]) => selector).join(','))] : [];
    const slots = byValue(page, 'data-sw-reference-tools');
    for (const [scene, selector] of wanted) {
      const element = found.find((item) => page.legacy.contains(item) && item.matches(selector));
      const slot = slots.get(String(scene.number));
      if (element && slot) {
        element.classList.remove('hidden');
        element.hidden = false;
        slot.appendChild(element);
      }
    }
  }
}

async function toggleMark(page, button) {
  const n = button.getAttribute('data-scene-progress');
  const key = button.getAttribute('data-progress-key');
  const scene = page.model.scenes.find((entry) => sameNumber(entry.number, n));
  if (!scene) return;
  const before = structuredCopy(asObject(ui(page).scene_progress));
  toggleSceneProgress(scene, page.model, key);
  const again = () => {
    applyBuildFilter(page);
    return q(page, `[data-scene-progress="${n}"][data-progress-key="${key}"]`);
  };
  again()?.focus({ preventScroll: true });
  try {
    await savePage(page);
  } catch (error) {
    ui(page).scene_progress = before;
    const restored = again();
    const group = restored?.closest('[data-scene-progress-controls]') ?? restored?.parentElement;
    if (!group) return;
    let block = group.nextElementSibling?.hasAttribute('data-sw-progress-error') ? group.nextElementSibling : null;
    if (!block) {
      block = page.doc.createElement('div');
      block.setAttribute('data-sw-progress-error', '');
      group.after(block);
    }
    showActionError(block, error, { focus: false });
  }
}

async function saveQuietly(page, control) {
  try {
    await savePage(page);
  } catch (error) {
    showOperationError(page, control, error);
  }
}

// The next-step panel's main button, by the kind of the step it shows.
async function runGuidedStep(page, step) {
  const { model, options } = page;
  ui(page).build_filter = 'all';
  if (step.scene !== undefined && step.scene !== null) selectTimelineScene(page, step.scene);
  const scene = step.scene !== undefined ? model.scenes.find((entry) => sameNumber(entry.number, step.scene)) : null;
  switch (step.kind) {
    case 'product': await options.reviewProductImage?.(step.scene); break;
    case 'voiceover': await recordSceneVoiceover(dialogArgs(page, scene)); break;
    case 'record': await recordSceneVideo(dialogArgs(page, scene)); break;
    case 'upload': await recordSceneVideo({ ...dialogArgs(page, scene), upload: true }); break;
    case 'review': {
      const asset = asObject(model.inputs.assets)[step.asset];
      if (asset?.has_video) await options.openRecording?.(step.asset);
      else await options.previewAssignedAudio?.(step.asset, null, null);
      break;
    }
    case 'images': {
      const generation = asObject(model.inputs.reference_generation);
      const numbers = asList(generation.numbers).length > 0 ? asList(generation.numbers)
        : model.scenes.filter((entry) => !entry.reference && !entry.asset).map((entry) => entry.number);
      await options.generateReferences?.(numbers, false, { automatic: true });
      break;
    }
    case 'retry':
    case 'authorization':
      model.inputs.last_error = '';
      await savePage(page);
      options.queuePreparation?.({ retry: true });
      break;
    case 'finish':
      switchWorkspacePanel(page, 'finish');
      page.doc.querySelector('[data-capcut-send], #capcut-send, .capcut-send')?.focus();
      break;
    default:
      break;
  }
  await savePage(page);
}

function wirePage(page) {
  const { root, options, model } = page;
  wireSceneActions(page, root);
  const tabs = () => qa(page, '[data-sw-panel]');
  root.addEventListener('keydown', (event) => {
    const tab = event.target.closest?.('[data-sw-panel]');
    if (!tab) return;
    const list = tabs();
    const index = list.indexOf(tab);
    let target = null;
    if (event.key === 'ArrowLeft') target = list[(index - 1 + list.length) % list.length];
    else if (event.key === 'ArrowRight') target = list[(index + 1) % list.length];
    else if (event.key === 'Home') target = list[0];
    else if (event.key === 'End') target = list[list.length - 1];
    if (!target) return;
    event.preventDefault();
    target.click();
    target.focus();
  });
  root.addEventListener('click', (event) => {
    const hit = (selector) => event.target.closest?.(selector);
    let control;
    if ((control = hit('[data-sw-panel]'))) {
      switchWorkspacePanel(page, control.getAttribute('data-sw-panel'));
      saveQuietly(page, control);
    } else if ((control = hit('[data-sw-timeline-scene]'))) {
      selectTimelineScene(page, control.getAttribute('data-sw-timeline-scene'));
      saveQuietly(page, control);
    } else if ((control = hit('[data-sw-build-filter]'))) {
      ui(page).build_filter = control.getAttribute('data-sw-build-filter');
      applyBuildFilter(page);
      saveQuietly(page, control);
    } else if ((control = hit('[data-sw-scene-previous], [data-sw-scene-next]'))) {
      const step = control.hasAttribute('data-sw-scene-next') ? 1 : -1;
      const target = neighbourScene(filterList(page), ui(page).timeline_scene, step);
      if (target) {
        selectTimelineScene(page, target.number);
        saveQuietly(page, control);
      }
    } else if ((control = hit('[data-scene-progress][data-progress-key]'))) {
      toggleMark(page, control);
    } else if ((control = hit('[data-sw-review-script]'))) {
      options.reviewScript?.();
    } else if ((control = hit('[data-sw-full-script]'))) {
      openFullScriptDialog(page);
    } else if ((control = hit('[data-sw-audio]'))) {
      runDirectAction(page, control, () => openAudioDialog(dialogArgs(page)));
    } else if ((control = hit('[data-sw-issue-timing]'))) {
      const scene = model.scenes.find((entry) => sameNumber(entry.number, control.getAttribute('data-sw-issue-timing')));
      runDirectAction(page, control, () => openSceneAudioTiming(dialogArgs(page, scene)));
    } else if ((control = hit('[data-sw-generate-scenes]'))) {
      const numbers = model.scenes.filter((scene) => sceneNeedsPreparedImage(scene)).map((scene) => scene.number);
      runWorkspaceAction(page, control, () => options.generateReferences?.(numbers, false), true);
    } else if ((control = hit('[data-sw-view-prepared]'))) {
      const { firstSaved } = sceneImageStatus(model);
      switchWorkspacePanel(page, 'timeline');
      if (firstSaved !== null) selectTimelineScene(page, firstSaved);
      q(page, `[data-sw-scene="${ui(page).timeline_scene}"]`)?.scrollIntoView({ block: 'center' });
      saveQuietly(page, control);
    } else if ((control = hit('[data-guided-action]'))) {
      const step = page.step;
      if (step) runWorkspaceAction(page, control, () => runGuidedStep(page, step), step.kind === 'review');
    } else if ((control = hit('[data-guided-accept]'))) {
      const step = page.step;
      if (step?.asset) {
        ui(page).reviewed_assets = { ...asObject(ui(page).reviewed_assets), [step.asset]: true };
        savePage(page).then(() => options.refresh?.()).catch((error) => showOperationError(page, control, error));
      }
    } else if ((control = hit('[data-sw-back]'))) {
      const list = asList(model.tabs).map(([key]) => key);
      const index = list.indexOf(ui(page).panel);
      if (index <= 0) options.back?.();
      else {
        switchWorkspacePanel(page, list[index - 1]);
        saveQuietly(page, control);
      }
    } else if ((control = hit('[data-sw-continue]'))) {
      runWorkspaceAction(page, control, async () => {
        if (ui(page).panel === 'finish') {
          await options.back?.();
          return;
        }
        const list = asList(model.tabs).map(([key]) => key);
        switchWorkspacePanel(page, list[list.indexOf(ui(page).panel) + 1] ?? 'finish');
        await savePage(page);
      });
    }
  });
}

// The fixed footer lines up with the container, whatever the window and the container do.
// The place is set on the footer, the one element that reads it: set on the page it would
// have every element of the page styled again. The footer's height goes on the root, where
// the notices fixed in the window's corner read it to stand above the footer; it is written
// only when it changes, since every element inherits it.
function followContainer(page) {
  const { container, win, doc } = page;
  const footer = q(page, '.sw-footer');
  const place = () => {
    if (!container.isConnected) {
      stop();
      return;
    }
    const box = container.getBoundingClientRect();
    const left = Math.max(0, box.left);
    footer.style.setProperty('--sw-left', `${left}px`);
    footer.style.setProperty('--sw-width', `${Math.max(0, Math.min(box.width, win.innerWidth - left))}px`);
    const height = `${footer.getBoundingClientRect().height}px`;
    const rootStyle = doc.documentElement.style;
    if (rootStyle.getPropertyValue('--sw-footer-height') !== height) rootStyle.setProperty('--sw-footer-height', height);
  };
  const observer = typeof win.ResizeObserver === 'function' ? new win.ResizeObserver(place) : null;
  function stop() {
    observer?.disconnect();
    win.removeEventListener('resize', place);
  }
  observer?.observe(container);
  observer?.observe(footer);
  win.addEventListener('resize', place);
  // A page mounted before its view is put into the document is placed by the observer's
  // first report, which comes after the view's first layout and before it is painted.
  if (container.isConnected) place();
}

function startUp(page) {
  const { model, options } = page;
  page.win.setTimeout(() => {
    if (!page.root.isConnected) return;
    const inputs = model.inputs;
    const approval = asObject(inputs.product_approval).status;
    if (model.mode === 'record_myself' && model.scenes.some((scene) => scene.productRequired)
      && approval !== 'approved' && !ui(page).product_prompt_seen) {
      ui(page).product_prompt_seen = true;
      Promise.resolve(savePage(page)).catch(() => {}).then(() => options.reviewProductImage?.());
    }
    options.startBackgroundExamples?.();
    options.startBackgroundImages?.();
    if ((inputs.processing_pending || !model.job) && !inputs.last_error) options.queuePreparation?.();
  }, 0);
}

// The scene whose build detail the page shows first, as the mount below works it out; the
// mount checks the guess.
function firstShownScene(model) {
  const state = asObject(model.inputs.ui);
  const list = filteredScenes(model, state.build_filter === 'attention' ? 'attention' : 'all');
  const chosen = selectedScene(model, state.timeline_scene);
  return list.find((scene) => sameNumber(scene.number, chosen?.number)) ?? list[0] ?? null;
}

// Draws the build details the mount left out, in scene order around the ones drawn, and
// brings them to the state the page's own are in.
function drawOtherDetails(page) {
  if (!page.detailsLeft) return;
  page.detailsLeft = false;
  const { model } = page;
  const drawn = byValue(page, 'data-sw-detail');
  const box = q(page, '.sw-details');
  let markup = '';
  for (const scene of model.scenes) {
    const detail = drawn.get(String(scene.number));
    if (!detail) {
      markup += renderBuildDetail(scene, model, sceneProgressItems(scene, model));
    } else if (markup) {
      detail.insertAdjacentHTML('beforebegin', markup);
      markup = '';
    }
  }
  if (markup) box.insertAdjacentHTML('beforeend', markup);
  moveSceneTools(page);
  selectTimelineScene(page, ui(page).timeline_scene);
  refreshWorkspaceBadges(page);
}

/** options.later: draw the build details that are out of sight right after the first frame
 * (a click or key on the page, or the handle's `complete`, draws them at once when sooner). */
export function mountSceneWorkspace(container, model, guide, options = {}) {
  const doc = container.ownerDocument;
  const legacy = doc.createElement('div');
  legacy.className = 'sw-legacy hidden';
  while (container.firstChild) legacy.appendChild(container.firstChild);
  container.appendChild(legacy);
  container.classList.add('sw-workspace');
  const root = doc.createElement('div');
  root.className = 'sw-shell';
  const wide = model.aspectRatio === '16:9';
  root.style.setProperty('--guide-ratio', wide ? '16 / 9' : '9 / 16');
  root.style.setProperty('--guide-numeric-ratio', String(wide ? 16 / 9 : 9 / 16));
  const first = options.later ? firstShownScene(model) : null;
  const drawn = options.later ? (scene) => scene === first : undefined;
  root.innerHTML = renderWorkspaceLayout(model, `sw${++pageCount}`, drawn);
  container.appendChild(root);

  const page = {
    container, root, legacy, model, guide, options, doc, win: doc.defaultView, busy: false, statusShowsGeneration: false, step: null,
    detailsLeft: Boolean(options.later) && model.scenes.some((scene) => scene !== first),
  };
  // The guide view's own status lines were moved into this line and report there later (a
  // saved PDF or ZIP): the workspace's text replaces what they showed, not the lines themselves.
  page.setStatus = (text) => {
    const line = q(page, '[data-sw-status]');
    const kept = options.status ? [...line.children].filter((child) => child.matches(options.status)) : [];
    for (const child of kept) {
      child.textContent = '';
      child.classList.add('hidden');
    }
    line.replaceChildren(...(text ? [text] : []), ...kept);
  };
  page.refreshBadges = () => refreshWorkspaceBadges(page);
  page.showError = (control, error) => showOperationError(page, control, error);

  moveGuideControls(page);
  if (model.inputs.last_notice) page.setStatus(model.inputs.last_notice);
  wirePage(page);
  const state = ui(page);
  selectTimelineScene(page, state.timeline_scene);
  // Switching the panel refreshes the badges, which apply the filter: once is enough.
  switchWorkspacePanel(page, state.panel);
  if (page.detailsLeft) {
    // The guess missed the scene the page shows: everything is drawn now.
    const shown = ui(page).timeline_scene;
    if (filterList(page).length > 0 && !qa(page, '[data-sw-detail]').some((detail) => sameNumber(detail.getAttribute('data-sw-detail'), shown))) {
      drawOtherDetails(page);
    }
    const drawLeft = () => drawOtherDetails(page);
    root.addEventListener('click', drawLeft, true);
    root.addEventListener('keydown', drawLeft, true);
    afterNextPaint(page.win, () => {
      if (root.isConnected) drawLeft();
    });
  }
  startUp(page);
  followContainer(page);
  onSceneImageSaved(container, (number, image) => showAnnouncedImage(page, number, image));

  // What the handle's refreshes show comes from the model, and the details drawn later are
  // refreshed from it then: only `complete` draws them sooner.
  return {
    scope: root,
    slot: (name) => q(page, `[data-sw-${name}]`),
    status: page.setStatus,
    panel: (name) => switchWorkspacePanel(page, name),
    move: (selector, name) => moveInto(page, selector, q(page, `[data-sw-${name}]`)),
    refresh: () => options.refresh?.(),
    badges: page.refreshBadges,
    updateExamples: () => updateExamples(page),
    complete: () => drawOtherDetails(page),
    // For a guide view that draws its scenes' tools after the mount: they move in now.
    takeSceneTools: () => moveSceneTools(page),
  };
}
