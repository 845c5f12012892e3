// The page's own build dialogs (the "Full Script" one among them): a modal overlay that keeps
// the focus inside, closes on Escape, its close button or the backdrop, and gives the focus
// back; the scene action hooks inside work as they do on the page.

import { escapeHtml } from '../common/escape.js';
import { openDialogFrame } from '../common/dialog-frame.js';
import { wireSceneActions } from './workspace-hooks.js';
import { fullScriptChoices, fullScriptText } from './workspace-progress.js';

let dialogCount = 0;
const CYCLE = 'button:not([disabled]), select:not([disabled]), textarea:not([disabled]), summary';

export function openBuildDialog(page, title, body) {
  const doc = page.doc;
  const titleId = `sw-build-title-${++dialogCount}`;
  const frame = openDialogFrame({
    overlayClass: 'sw-choice-overlay',
    markup: `<section class="sw-choice-dialog sw-build-dialog" role="dialog" aria-modal="true" aria-labelledby="${titleId}">
<div class="sw-choice-head"><h2 id="${titleId}">${escapeHtml(title)}</h2><button type="button" class="sw-choice-close" aria-label="Close">×</button></div>
<div class="sw-build-dialog-body">${body}</div>
</section>`,
    focusable: CYCLE,
    onEscape: () => close(),
    onBackdrop: () => close(),
    initialFocus: '.sw-choice-close',
  }, doc);
  const { overlay, dialog } = frame;
  const close = () => {
    if (!overlay.isConnected) return;
    frame.close();
  };
  dialog.querySelector('.sw-choice-close').addEventListener('click', close);
  wireSceneActions(page, dialog, { dialog: overlay });
  return { overlay, dialog, close };
}

export function openFullScriptDialog(page) {
  const options = fullScriptChoices(page.model)
    .map((choice) => `<option value="${escapeHtml(choice.value)}">${escapeHtml(choice.label)}</option>`).join('');
  const body = `<label class="sw-field">Speaker <select data-sw-script-speaker>${options}</select></label>
<label class="sw-field">Full script <textarea rows="12" readonly data-sw-script-text></textarea></label>
<div class="sw-choice-actions"><button type="button" class="btn btn-primary" data-sw-script-copy>Copy Entire Script</button></div>`;
  const opened = openBuildDialog(page, 'Full Script', body);
  const select = opened.dialog.querySelector('[data-sw-script-speaker]');
  const area = opened.dialog.querySelector('[data-sw-script-text]');
  const fill = () => {
    area.value = fullScriptText(page.model, select.value);
  };
  fill();
  select.addEventListener('change', fill);
  const copyButton = opened.dialog.querySelector('[data-sw-script-copy]');
  copyButton.addEventListener('click', () => page.options.copy?.(area.value, copyButton));
  return opened;
}
