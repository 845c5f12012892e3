// The scene action hooks of the workspace: one delegated click listener per wired element (the
// page root or a build dialog) maps each `data-sw-` hook to its action. "Action" hooks run one
// at a time through runWorkspaceAction; "prep" ones stay allowed while a preparation runs.

import { askChoice } from '../common/ask-choice.js';
import { asObject } from '../scene/shared-scene.js';
import { scenePassages } from '../scene/speech-passages.js';
import { isVoiceoverDelivery } from '../scene/delivery.js';
import { attachSceneGraphic, attachSceneVisual, dialogArgs, runWorkspaceAction, uploadSpeakerSpeech } from './workspace-actions.js';
import { previewAssignedAudio } from './workspace-audio-preview.js';
import { currentSceneReference } from './workspace-progress.js';
import { openSceneAudioTiming, recordSceneVideo, recordSceneVoiceover, openAudioDialog } from './workspace-pieces.js';

const num = (value) => Number(value);

function sceneOf(page, value) {
  return page.model.scenes.find((scene) => num(scene.number) === num(value)) ?? null;
}

const avatarOf = (page, id) => (page.model.avatars ?? []).find((avatar) => String(avatar.id) === String(id)) ?? null;

/** Runs an action outside the single-flight guard. A refusal thrown at once (the timing
 * dialog's "Add a recording for this scene first.") shows next to the control like a later
 * failure. */
export function runDirectAction(page, control, act) {
  new Promise((resolve) => { resolve(act()); }).catch((error) => page.showError(control, error));
}

const copy = (page, text, button) => {
  if (typeof text === 'string' && text !== '') page.options.copy?.(text, button);
};

// Hooks that act at once, outside the single-flight guard.
const DIRECT = {
  'data-sw-shot-instructions': (page, value) => {
    const more = page.root.querySelector(`[data-sw-more="${value}"]`);
    if (more) more.open = true;
    page.root.querySelector(`[data-sw-shot-details="${value}"]`)?.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
  },
  'data-sw-adjust-audio': (page, value) => {
    const scene = sceneOf(page, value);
    if (scene) openSceneAudioTiming(dialogArgs(page, scene));
  },
  'data-sw-copy-prompt': (page, value, button) => copy(page, sceneOf(page, value)?.prompt, button),
  'data-sw-copy-image-prompt': (page, value, button) => copy(page, sceneOf(page, value)?.imagePrompt, button),
  'data-sw-copy-voice': (page, value, button) => copy(page, button.getAttribute('data-sw-voice-script') ?? '', button),
  'data-sw-show-rows': (page, value) => {
    const rows = page.root.querySelector(`[data-sw-rows="${value}"]`);
    if (rows) rows.open = !rows.open;
  },
  'data-sw-download-reference': (page, value) => {
    const scene = sceneOf(page, value);
    if (!scene) return;
    const { reference } = currentSceneReference(scene, page.guide);
    if (!reference?.path) return;
    page.options.downloadReference?.(reference.path, scene.projectReferenceFilename || scene.referenceName || 'reference.jpg');
  },
  'data-sw-upload-speech': (page, value, button) => uploadSpeakerSpeech(page, button),
  'data-sw-avatar-copy': (page, value, button) => {
    const avatar = avatarOf(page, value);
    copy(page, button.getAttribute('data-kind') === 'voice' ? avatar?.voice : avatar?.appearance, button);
  },
  'data-sw-avatar-download': (page, value) => {
    const path = avatarOf(page, value)?.selected?.path;
    if (path) page.options.downloadReference?.(path, 'avatar-reference.jpg');
  },
  'data-sw-capcut-avatar-help': (page) => page.options.avatarHelp?.(),
  'data-sw-scene-audio': (page, value, button) => {
    const scene = sceneOf(page, value);
    if (!scene) return undefined;
    const passages = scenePassages(page.model.units, scene.number);
    const onCamera = passages.find((passage) => passage.units.some((unit) => !isVoiceoverDelivery(unit)));
    if (onCamera) {
      const first = onCamera.units.find((unit) => !isVoiceoverDelivery(unit));
      const target = sceneOf(page, first.scene_number) ?? scene;
      return runWorkspaceAction(page, button, () => recordSceneVideo(dialogArgs(page, target)));
    }
    page.model.inputs.ui = asObject(page.model.inputs.ui);
    page.model.inputs.ui.audio_target_scene = scene.number;
    return openAudioDialog(dialogArgs(page));
  },
};

// Hooks run as workspace actions: [what it does, allowed during a preparation].
const ACTIONS = {
  'data-sw-example': [(page, value) => page.options.openExampleExternal?.(num(value)), true],
  'data-sw-record-voiceover': [(page, value) => recordSceneVoiceover({ ...dialogArgs(page, sceneOf(page, value)), upload: false }), false],
  'data-sw-upload-voiceover': [(page, value) => recordSceneVoiceover({ ...dialogArgs(page, sceneOf(page, value)), upload: true }), false],
  'data-sw-shared-speaking': [(page, value) => recordSceneVideo(dialogArgs(page, sceneOf(page, value))), false],
  'data-sw-record-video': [(page, value) => recordSceneVideo(dialogArgs(page, sceneOf(page, value))), false],
  'data-sw-edit-script': [(page) => page.options.reviewScript?.(), true],
  'data-sw-preview-assigned': [(page, value, button) => previewAssignedAudio(page, button), true],
  'data-sw-select-image': [async (page, value) => {
    const choice = await askChoice({
      title: 'Select scene reference image',
      body: '<p>Use a saved image or upload one from your computer.</p>',
      choices: [
        { value: 'saved', label: 'Choose Saved Image', primary: true },
        { value: 'upload', label: 'Upload Image' },
        { value: 'cancel', label: 'Cancel' },
      ],
    }, page.doc);
    if (choice === 'saved') await page.options.existingReference?.(num(value));
    if (choice === 'upload') {
      await page.options.uploadReference?.(num(value));
      await page.options.refresh?.();
    }
  }, true],
  'data-sw-open-recording': [(page, value) => page.options.openRecording?.(value), true],
  'data-sw-upload-visual': [async (page, value) => {
    const scene = sceneOf(page, value);
    const asset = await page.options.uploadVisual?.(false, scene?.role === 'graphic');
    if (asset) await attachSceneVisual(page, num(value), asset);
  }, false],
  'data-sw-existing': [async (page, value) => {
    const asset = await page.options.chooseExisting?.(num(value));
    if (asset) await attachSceneVisual(page, num(value), asset);
  }, false],
  'data-sw-add-graphic': [(page, value) => attachSceneGraphic(page, num(value)), false],
  'data-sw-download-original': [(page, value) => page.options.downloadOriginal?.(num(value)), true],
  'data-sw-generate': [async (page, value, button, wired) => {
    await page.options.generateReferences?.([num(value)], true);
    if (wired.dialog && asObject(page.model.inputs.reference_generation).running) wired.dialog.remove();
  }, true],
  'data-sw-product-upload': [(page, value) => page.options.uploadProductReference?.(num(value)), true],
  'data-sw-add-original': [(page, value) => page.options.originalReference?.('add', num(value)), true],
  'data-sw-remove-original': [(page, value) => page.options.originalReference?.('remove', num(value)), true],
  'data-sw-play-original': [(page, value) => page.options.originalReference?.('play', num(value)), true],
  'data-sw-play-visual': [(page, value) => page.options.playVisual?.(num(value)), true],
  'data-sw-product-reference-add': [(page, value) => page.options.productReference?.(num(value)), true],
  'data-sw-avatar-mode': [async (page, value, button) => {
    await page.options.avatarMode?.(button.getAttribute('data-character'), value);
    await page.options.refresh?.();
  }, true],
  'data-sw-avatar-generate': [(page, value) => page.options.avatarAction?.('generate', value), true],
  'data-sw-avatar-upload': [(page, value) => page.options.avatarAction?.('upload', value), true],
  'data-sw-avatar-existing': [(page, value) => page.options.avatarAction?.('existing', value), true],
  'data-sw-avatar-pick': [(page, value, button) => page.options.avatarAction?.('pick', value, num(button.getAttribute('data-option'))), true],
};

const HOOKS = [...Object.keys(DIRECT), ...Object.keys(ACTIONS)];
const SELECTOR = HOOKS.map((hook) => `[${hook}]`).join(', ');

/** Attaches the hooks inside element; `dialog` is the overlay to close after a generation
 * started from inside it. */
export function wireSceneActions(page, element, { dialog = null } = {}) {
  element.addEventListener('click', (event) => {
    const button = event.target.closest?.(SELECTOR);
    if (!button || !element.contains(button) || button.disabled) return;
    const hook = HOOKS.find((name) => button.hasAttribute(name));
    const value = button.getAttribute(hook);
    if (DIRECT[hook]) {
      runDirectAction(page, button, () => DIRECT[hook](page, value, button));
      return;
    }
    const [act, duringPrep] = ACTIONS[hook];
    runWorkspaceAction(page, button, () => act(page, value, button, { dialog }), duringPrep);
  });
}
