// The two building blocks of the HeyGen view and its Download tab: an image frame for a
// stored reference image and a prompt box with its Copy button. Every value is escaped; a
// prompt sits in a read-only text area, so a "</textarea>" in a service text stays text.

import { escapeHtml } from '../common/escape.js';
import { copyTextWithFeedback } from '../common/copy-feedback.js';

const UNAVAILABLE = 'Image unavailable. Select or upload a replacement.';

// entry: a reference image ({path, asset_uuid}) or nothing; extra: markup after the caption.
export function imageFrame(entry, label, caption = '', extra = '') {
  const path = entry && entry.path;
  const picture = path
    ? `<img alt="${escapeHtml(label)}" data-local-image="${escapeHtml(path)}">`
    : `<div class="kv-image-placeholder"><span>${escapeHtml(label)}</span>${entry && entry.asset_uuid ? `<span class="muted">${UNAVAILABLE}</span>` : ''}</div>`;
  return `<figure class="kv-image-frame">${picture}${caption ? `<figcaption>${escapeHtml(caption)}</figcaption>` : ''}${extra}</figure>`;
}

export function promptBox(title, prompt, { rows = 5, label = title } = {}) {
  const text = String(prompt ?? '').trim() === '' ? 'No prompt required for this selection.' : String(prompt);
  return `<div class="kv-prompt-box">
  <div class="kv-prompt-head"><strong>${escapeHtml(title)}</strong><button type="button" class="btn btn-compact" data-kv-prompt-copy>Copy</button></div>
  <textarea readonly rows="${Number(rows)}" aria-label="${escapeHtml(label)}">${escapeHtml(text)}</textarea>
</div>`;
}

export function wirePromptCopies(root) {
  for (const button of root.querySelectorAll('[data-kv-prompt-copy]')) {
    if (button.dataset.wired) continue;
    button.dataset.wired = 'true';
    button.addEventListener('click', () => {
      const area = button.closest('.kv-prompt-box').querySelector('textarea');
      copyTextWithFeedback(area.value, button);
    });
  }
}
