// The small modal choice dialog: a title, a body the caller builds (and escapes), and one
// button per choice. Resolves the chosen value, or null for Escape, the close button or a
// click on the backdrop.

import { escapeHtml } from './escape.js';
import { openDialogFrame } from './dialog-frame.js';

let dialogCount = 0;

function releaseMedia(root) {
  for (const media of root.querySelectorAll('video, audio')) {
    try {
      media.pause();
      media.removeAttribute('src');
      media.load();
    } catch {
      // A player that cannot be stopped is removed with the dialog anyway.
    }
  }
}

export function askChoice({ title, body = '', choices = [] }, doc = globalThis.document) {
  return new Promise((resolve) => {
    const titleId = `sw-choice-title-${++dialogCount}`;
    const buttons = choices
      .map((choice, index) => {
        const kind = choice.primary ? 'btn btn-primary' : 'btn';
        return `<button type="button" class="${kind}" data-choice-index="${index}">${escapeHtml(choice.label)}</button>`;
      })
      .join('');
    let settled = false;

    function finish(value) {
      if (settled) return;
      settled = true;
      releaseMedia(frame.overlay);
      frame.close();
      resolve(value);
    }

    const frame = openDialogFrame({
      overlayClass: 'sw-choice-overlay',
      markup: `<section class="sw-choice-dialog" role="dialog" aria-modal="true" aria-labelledby="${titleId}">
  <div class="sw-choice-head"><h2 id="${titleId}">${escapeHtml(title)}</h2><button type="button" class="sw-choice-close" aria-label="Close">×</button></div>
  <div class="sw-choice-body">${body}</div>
  <div class="sw-choice-actions">${buttons}</div>
</section>`,
      focusable: 'button:not([disabled]), select:not([disabled]), textarea:not([disabled])',
      onEscape: () => finish(null),
      onBackdrop: () => finish(null),
      initialFocus: '[data-choice-index]',
    }, doc);
    const { dialog } = frame;
    dialog.querySelector('.sw-choice-close').addEventListener('click', () => finish(null));
    for (const button of dialog.querySelectorAll('[data-choice-index]')) {
      button.addEventListener('click', () => finish(choices[Number(button.dataset.choiceIndex)].value));
    }
  });
}
