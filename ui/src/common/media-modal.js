// The one dialog shell of the image operations, its error display and the floating
// activity notice that reports a running image operation.

import { escapeHtml } from './escape.js';
import { openDialogFrame } from './dialog-frame.js';
import { showActionError } from './action-error.js';
import { onSignOut } from './account-session.js';
import { stackCornerNotice } from './corner-notices.js';

let modalCount = 0;
// The notice lives beside the page, not in it: Log out takes the account's notice away too.
onSignOut(() => globalThis.document?.getElementById('kv-media-activity')?.remove());

// title: plain text; body: markup the caller built (and escaped).
export function openMediaModal(title, body, doc = globalThis.document) {
  const titleId = `kv-media-modal-title-${++modalCount}`;
  const overlay = doc.createElement('div');
  overlay.className = 'production-prep-overlay';
  overlay.innerHTML = `<div class="production-prep-modal kv-media-modal" role="dialog" aria-modal="true" aria-labelledby="${titleId}">
  <div class="prep-head"><h2 id="${titleId}">${escapeHtml(title)}</h2><button type="button" class="prep-close" aria-label="Close">×</button></div>
  <div class="prep-body">${body}</div>
  <div class="kv-modal-footer"><div class="kv-modal-status" role="status"></div><div class="kv-modal-buttons"></div></div>
</div>`;
  const dialog = overlay.firstElementChild;
  const bodyElement = dialog.querySelector('.prep-body');
  const buttonArea = dialog.querySelector('.kv-modal-buttons');
  for (const button of [...bodyElement.children].filter((child) => child.matches('button.btn-primary'))) {
    button.textContent = 'Save';
    buttonArea.appendChild(button);
  }
  const closeButton = dialog.querySelector('.prep-close');
  closeButton.addEventListener('click', () => overlay.remove());
  // Escape is the close button, so each dialog's own close handling runs; only the topmost
  // dialog answers the keyboard, and the focus goes back where it was once the dialog leaves
  // the page, however it was closed.
  openDialogFrame({
    overlay,
    keys: 'document-bubble',
    topmost: 'body > .production-prep-overlay',
    onEscape: () => { if (!closeButton.disabled) closeButton.click(); },
    watchRemoval: true,
    initialFocus: closeButton,
  }, doc);
  return dialog;
}

export function showModalError(dialog, error) {
  const status = dialog && dialog.querySelector('.kv-modal-status');
  const body = dialog && dialog.querySelector('.prep-body');
  if (!status || !body) return;
  body.prepend(status);
  showActionError(status, error);
}

export function showMediaActivity(text, doc = globalThis.document) {
  let notice = doc.getElementById('kv-media-activity');
  if (!notice) {
    notice = doc.createElement('div');
    notice.id = 'kv-media-activity';
    notice.className = 'kv-media-activity';
    notice.setAttribute('role', 'status');
    notice.setAttribute('aria-live', 'polite');
    notice.innerHTML = '<span class="kv-activity-spinner" aria-hidden="true"></span><span data-kv-activity-text></span>';
    doc.body.appendChild(notice);
    stackCornerNotice(notice, doc);
  }
  notice.querySelector('[data-kv-activity-text]').textContent = String(text ?? '');
  return notice;
}
