// "Avatar Setup" of a CapCut guide made with AI footage: one card per avatar character to
// create a new avatar from generated options or keep one the user has in CapCut, with the
// appearance and voice prompts to take along, and how to do it in CapCut Desktop.

import { escapeHtml } from '../common/escape.js';
import { attrs, button } from './card-parts.js';

const MODES = [['create', 'Create Avatar'], ['existing', 'Use Existing Avatar']];

const HELP_STEPS = [
  'Open CapCut Desktop and create a project. Look for <strong>AI avatar</strong> or <strong>AI characters</strong>.',
  'For a new photo avatar, choose <strong>Photo to avatar</strong> and upload your chosen avatar image. CapCut also documents <strong>Video to avatar</strong> for creating an avatar from your own footage.',
  'For an existing avatar, select it from <strong>Avatar library</strong> or your saved avatars.',
  'For on-camera speech, paste the character’s script from Audio, select the intended voice, and generate the talking video. For a silent person, keep the visual silent and put narration on its separate audio track. Keep the same avatar and voice throughout.',
  'Export finished clips to upload under Scene Visuals, or replace their numbered placeholders in the prepared CapCut project.',
];

function promptBox(title, text, fallback, id, kind, copyLabel) {
  const body = text
    ? `<textarea class="input" rows="4" readonly${attrs({ 'aria-label': title })}>${escapeHtml(text)}</textarea>`
    : `<p class="muted">${escapeHtml(fallback)}</p>`;
  return `<details class="sw-avatar-prompt"><summary>${escapeHtml(title)}</summary>${body}`
    + `${button(copyLabel, { 'data-sw-avatar-copy': id, 'data-kind': kind }, 'small')}</details>`;
}

function createBlock(character) {
  const id = character.id;
  const options = Array.isArray(character.candidates) ? character.candidates : [];
  const selectedPath = character.selected?.path;
  const list = options.map((option, index) => {
    const chosen = Boolean(selectedPath) && option?.path === selectedPath;
    return `<button type="button" class="sw-avatar-option${chosen ? ' is-selected' : ''}"`
      + `${attrs({ 'data-sw-avatar-pick': id, 'data-option': index, 'aria-pressed': String(chosen) })}>`
      + `<img${attrs({ 'data-local-image': option?.path || '', alt: `Avatar option ${index + 1}` })}>`
      + `<span>${chosen ? 'Selected' : 'Use this avatar'}</span></button>`;
  }).join('');
  return '<p>Generate an avatar reference here, then use that image with CapCut’s Photo to avatar tool.</p>'
    + button(options.length > 0 ? 'Generate new avatar options' : 'Generate avatar image options', { 'data-sw-avatar-generate': id }, 'primary')
    + (list ? `<div class="sw-avatar-options">${list}</div>` : '');
}

function existingBlock(character) {
  const id = character.id;
  return '<p>Your existing avatar stays in CapCut. Kelvaro does not recreate it or select it for you.</p>'
    + '<p class="sw-note">Add a clear photo or screenshot only if generated scene images need to show the same person. A video is not required. If no image is provided, the avatar will be strictly based on the prompt.</p>'
    + '<div class="sw-inline-actions">'
    + button(`${character.selected ? 'Replace' : 'Upload'} reference photo`, { 'data-sw-avatar-upload': id })
    + button('Use saved reference image', { 'data-sw-avatar-existing': id }, 'small')
    + '</div>';
}

function characterCard(character) {
  const id = character.id;
  const modes = MODES.map(([mode, label]) => {
    const current = character.mode === mode;
    return button(label, { 'data-sw-avatar-mode': mode, 'data-character': id, 'aria-pressed': String(current) },
      'plain', current ? 'is-selected' : '');
  }).join('');
  let body = '<p class="sw-note">Choose how you want to set up this avatar.</p>';
  if (character.mode === 'create' || character.mode === 'existing') {
    const selected = character.selected?.path
      ? `<figure class="sw-avatar-selected"><img${attrs({ 'data-local-image': character.selected.path, alt: `Selected ${character.label} identity` })}>`
        + `<figcaption>Selected avatar reference</figcaption>${button('Download image', { 'data-sw-avatar-download': id }, 'small')}</figure>`
      : '';
    body = selected
      + (character.mode === 'create' ? createBlock(character) : existingBlock(character))
      + promptBox('Avatar appearance prompt', character.appearance, 'Use the approved character description from your Blueprint.',
        id, 'appearance', 'Copy appearance prompt')
      + '<section class="sw-avatar-voice"><h5>Voice (optional)</h5>'
      + (character.onCameraSpeech ? '' : '<p class="sw-note">This avatar has no on-camera dialogue. Keep narration separate; do not create a lip-sync performance.</p>')
      + '<p>Choose a Voice in CapCut or generate a new voice using the prompt below.</p>'
      + promptBox('Voice Creation Prompt', character.voice, '', id, 'voice', 'Copy voice creation prompt')
      + '</section>';
  }
  return `<article class="sw-avatar-card"${attrs({ 'data-sw-avatar-card': id })}><h4>${escapeHtml(character.label)}</h4>`
    + `<div class="sw-avatar-modes"${attrs({ role: 'group', 'aria-label': `${character.label} avatar source` })}>${modes}</div>`
    + `${body}</article>`;
}

export function renderAvatarSetup(model) {
  const characters = Array.isArray(model?.avatars) ? model.avatars : [];
  const cards = characters.length > 0
    ? characters.map(characterCard).join('')
    : '<div class="sw-avatar-none"><h4>No avatar is needed for this guide</h4>'
      + '<p>This guide has no selected visible avatar. Set up any narration in Audio.</p></div>';
  return '<section class="sw-avatar"><div class="sw-panel-intro"><h3>Choose Your Avatar &amp; Voice</h3>'
    + '<p>Set up the person who appears in your AI video. Create a new avatar or keep one you already use in CapCut.</p></div>'
    + cards
    + '<details class="sw-avatar-help"><summary>How to set up an avatar in CapCut Desktop</summary>'
    + `<ol>${HELP_STEPS.map((step) => `<li>${step}</li>`).join('')}</ol>`
    + '<p class="sw-note">Available tools and labels can vary by CapCut version and account. If these controls are missing, check CapCut’s instructions before generating.</p>'
    + `${button('Open CapCut’s avatar guide', { 'data-sw-capcut-avatar-help': true }, 'small')}</details>`
    + '</section>';
}
