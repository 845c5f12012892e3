// The small modal choice dialog: a title, a body the caller builds (and escapes), and one
// button per choice. Resolves the chosen value, or null for Escape, the close button or a
// click on the backdrop.

import { escapeHtml } from '../escape.js';
import { wrapTab, restoreFocus } from '../focus-trap.js';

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
    const previous = doc.activeElement;
    const titleId = `sw-choice-title-${++dialogCount}`;
    const overlay = doc.createElement('div');
    overlay.className = 'sw-choice-overlay';
    const buttons = choices
      .map((choice, index) => {
        const kind = choice.primary ? 'btn btn-primary' : 'btn';
        return `<button type="button" class="${kind}" data-choice-index="${index}">${escapeHtml(choice.label)}</button>`;
      })
      .join('');
    overlay.innerHTML = `<section class="sw-choice-dialog" role="dialog" aria-modal="true" aria-labelledby="${titleId}">
  <div class="sw-choice-head"><h2 id="${titleId}">${escapeHtml(title)}</h2><button type="button" class="sw-choice-close" aria-label="Close">×</button></div>
  <div class="sw-choice-body">${body}</div>
  <div class="sw-choice-actions">${buttons}</div>
</section>`;
    const dialog = overlay.querySelector('section');
    let settled = false;

    function finish(value) {
      if (settled) return;
      settled = true;
      releaseMedia(overlay);
      doc.removeEventListener('keydown', onKey, true);
      overlay.remove();
      restoreFocus(previous);
      resolve(value);
    }

    function onKey(event) {
      if (event.key === 'Escape') {
        event.preventDefault();
        finish(null);
        return;
      }
      wrapTab(event, dialog, 'button:not([disabled]), select:not([disabled]), textarea:not([disabled])');
    }

    overlay.addEventListener('click', (event) => {
      if (event.target === overlay) finish(null);
    });
    dialog.querySelector('.sw-choice-close').addEventListener('click', () => finish(null));
    for (const button of dialog.querySelectorAll('[data-choice-index]')) {
      button.addEventListener('click', () => finish(choices[Number(button.dataset.choiceIndex)].value));
    }
    doc.addEventListener('keydown', onKey, true);
    doc.body.appendChild(overlay);
    const first = dialog.querySelector('[data-choice-index]');
    if (first) first.focus();
  });
}
