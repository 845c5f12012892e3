// The frame of the scene workspace's full-window dialogs (the recorder, the Audio dialog and
// the recording pickers): an overlay with a modal dialog, a header with the title and a close
// button, a body the caller fills, and an error line. The caller owns the body; the frame owns
// closing, the focus and the keyboard.
//
// A dialog that is saving sets `box.dataset.saving = 'true'` (and removes it afterwards): the
// user's ways of closing (the close button, Escape, a click beside the dialog) are refused
// then, so a save is never cut off half-way. close() called by the code itself always closes.

import { escapeHtml } from '../common/escape.js';
import { errorMessage } from '../common/error-text.js';
import { openDialogFrame } from '../common/dialog-frame.js';

const FOCUSABLE = 'button:not([disabled]), select, input, textarea, video[controls], audio[controls]';

let dialogCount = 0;

function isSaving(box) {
  const flag = box.dataset.saving;
  return flag !== undefined && flag !== 'false';
}

export function openWorkspaceDialog(title, doc = globalThis.document) {
  const titleId = `aw-dialog-title-${++dialogCount}`;
  const box = doc.createElement('div');
  box.className = 'sw-choice-overlay';
  box.innerHTML = `<section class="sw-choice-dialog aw-dialog" role="dialog" aria-modal="true" aria-labelledby="${titleId}">
  <div class="sw-choice-head aw-dialog-head"><h2 id="${titleId}">${escapeHtml(title)}</h2><button type="button" class="sw-choice-close" aria-label="Close" data-aw-close>×</button></div>
  <div class="aw-dialog-body" data-aw-body></div>
  <p class="aw-dialog-error hidden" role="alert" data-aw-error></p>
</section>`;
  const body = box.querySelector('[data-aw-body]');
  const errorLine = box.querySelector('[data-aw-error]');
  const closeButton = box.querySelector('[data-aw-close]');
  let cleanup = null;
  let closing = false;

  function close() {
    if (closing) return;
    closing = true;
    const run = cleanup;
    cleanup = null;
    try {
      if (run) run();
    } finally {
      frame.close();
    }
  }

  function closeByUser() {
    if (!frame.isBusy()) close();
  }

  // Dialogs stack (a recorder or a script over the Audio dialog): only the top one takes
  // the keys, else a Tab would be pulled back into the dialog underneath.
  const frame = openDialogFrame({
    overlay: box,
    topmost: '.sw-choice-overlay',
    focusable: FOCUSABLE,
    onEscape: closeByUser,
    onBackdrop: closeByUser,
    busy: () => isSaving(box),
    initialFocus: closeButton,
  }, doc);
  closeButton.addEventListener('click', closeByUser);

  return {
    box,
    body,
    close,
    setCleanup(fn) {
      cleanup = typeof fn === 'function' ? fn : null;
    },
    error(message) {
      const text = errorMessage(message ?? '');
      errorLine.textContent = text;
      errorLine.classList.toggle('hidden', text === '');
    },
  };
}
