// The question a CapCut guide is created or regenerated with: does the user record the main
// footage, or is all of it made with AI. Answers "record_myself" or "all_ai" through the
// callback after Continue; nothing when the dialog is dismissed.

import { openPrepOverlay } from './prep-overlay.js';

const CHOICES = [
  { value: 'record_myself', label: 'Record Myself', text: 'Record the full script from up to three angles. Add generated b-roll in CapCut.' },
  { value: 'all_ai', label: 'Use AI for All Footage', text: 'Select finished narration. Generate the visual scenes in CapCut using the supplied prompts and images.' },
];

let dialogCount = 0;

export function chooseFootageMode(escape, previousMode = 'record_myself', onChoice = () => {}, title = 'Create CapCut Guide',
  doc = globalThis.document) {
  const titleId = `capcut-mode-title-${++dialogCount}`;
  const selected = CHOICES.some((choice) => choice.value === previousMode) ? previousMode : 'record_myself';
  const options = CHOICES.map((choice) => `<label class="capcut-mode-option"><input type="radio" name="capcut-mode"`
    + ` value="${choice.value}"${choice.value === selected ? ' checked' : ''}>`
    + `<span><strong>${escape(choice.label)}</strong><small>${escape(choice.text)}</small></span></label>`).join('');
  const { dialog, close, cancel } = openPrepOverlay(`<section class="production-prep-modal" role="dialog" aria-modal="true" aria-labelledby="${titleId}">
  <div class="prep-head"><h2 id="${titleId}">${escape(title)}</h2><button type="button" class="prep-close" aria-label="Close">×</button></div>
  <div class="prep-body"><p class="capcut-mode-question">Will you record the main footage?</p>${options}</div>
  <div class="kv-modal-footer"><div class="kv-modal-buttons"><button type="button" class="btn" data-capcut-mode-cancel>Cancel</button><button type="button" class="btn btn-primary" data-capcut-mode-continue>Continue</button></div></div>
</section>`, () => {}, doc);
  dialog.querySelector('[data-capcut-mode-cancel]').addEventListener('click', cancel);
  dialog.querySelector('[data-capcut-mode-continue]').addEventListener('click', () => {
    const value = dialog.querySelector('input[name="capcut-mode"]:checked')?.value ?? selected;
    close();
    onChoice(value);
  });
  dialog.querySelector('input[name="capcut-mode"]:checked')?.focus();
}
