// A script to read, in a workspace dialog of its own; settles when the dialog closes.

import { openWorkspaceDialog } from './workspace-dialog.js';
import { escapeHtml } from '../common/escape.js';

export function showScript(title, text, doc = globalThis.document) {
  return new Promise((resolve) => {
    const dialog = openWorkspaceDialog(title, doc);
    dialog.setCleanup(resolve);
    dialog.body.innerHTML = `<p class="aw-script-text">${escapeHtml(text)}</p>
<div class="aw-actions"><button type="button" class="btn btn-primary" data-aw-done>Done</button></div>`;
    dialog.body.querySelector('[data-aw-done]').addEventListener('click', () => dialog.close());
  });
}
