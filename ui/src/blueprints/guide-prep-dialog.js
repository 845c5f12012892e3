// "Prepare Your Production Guide": the optional visual references of a Record Myself guide.
// Resolves with the chosen preferences, or null when the dialog is dismissed. With the
// check box ticked the choices are saved (and awaited) before the dialog closes.

import { escapeHtml } from '../common/escape.js';
import { openPrepOverlay } from './prep-overlay.js';
import { saveGuidePreferences } from './guide-preferences.js';

const ROWS = [
  { key: 'master_visual', label: 'Background / Set Inspiration' },
  { key: 'scene_references', label: 'Review Scene Image Choices' },
];

function rowMarkup(row, value) {
  const button = (flag, text) => `<button type="button" class="btn btn-compact${value === flag ? ' active' : ''}" data-prep-choice="${row.key}" data-prep-value="${flag}">${text}</button>`;
  return `<div class="prep-choice-row"><div class="prep-choice-label"><strong>${escapeHtml(row.label)}</strong><span class="chip">Recommended</span></div>
  <div class="prep-choice-buttons">${button(true, 'Yes')}${button(false, 'No')}</div></div>`;
}

export function choosePreparation(destination, destinationLabel, preferences, regenerate, doc = globalThis.document) {
  return new Promise((resolve) => {
    const values = { ...preferences };
    const { dialog, close, cancel } = openPrepOverlay(`<section class="production-prep-modal" role="dialog" aria-modal="true" aria-labelledby="prep-guide-title">
  <div class="prep-head"><div><div class="eyebrow">Record Myself</div><h2 id="prep-guide-title">Prepare Your Production Guide</h2>
    <p class="muted">Choose the optional visual references that would make filming easier.</p></div>
    <button type="button" class="prep-close" aria-label="Close">×</button></div>
  <div class="prep-body">${ROWS.map((row) => rowMarkup(row, values[row.key] === true)).join('')}
    <label class="prep-save"><input type="checkbox" id="prep-save-preferences"> Save these preferences for ${escapeHtml(destinationLabel)}</label>
    <p class="muted prep-save-note">Use these choices as the defaults next time. You will still see this screen before a new guide is created.</p></div>
  <div class="kv-modal-footer"><div class="kv-modal-buttons"><button type="button" class="btn" data-prep-cancel>Cancel</button>
    <button type="button" class="btn btn-primary" data-prep-create>${regenerate ? 'Regenerate' : 'Create Production Guide'}</button></div></div>
</section>`, () => resolve(null), doc);
    dialog.querySelector('[data-prep-cancel]').addEventListener('click', cancel);
    for (const button of dialog.querySelectorAll('[data-prep-choice]')) {
      button.addEventListener('click', () => {
        const key = button.getAttribute('data-prep-choice');
        values[key] = button.getAttribute('data-prep-value') === 'true';
        for (const other of dialog.querySelectorAll(`[data-prep-choice="${key}"]`)) other.classList.toggle('active', other === button);
      });
    }
    const create = dialog.querySelector('[data-prep-create]');
    create.addEventListener('click', async () => {
      if (create.disabled) return;
      const chosen = {
        presenter: values.presenter, master_visual: values.master_visual === true,
        scene_references: values.scene_references === true, avatar_source: values.avatar_source,
      };
      if (dialog.querySelector('#prep-save-preferences').checked) {
        create.disabled = true;
        await saveGuidePreferences(destination, chosen);
      }
      close();
      resolve({ destination, ...chosen });
    });
    create.focus();
  });
}
