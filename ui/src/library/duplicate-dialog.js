// The question asked when a chosen file's content is already in the library.

import { escapeHtml } from '../common/escape.js';
import { openDialogFrame } from '../common/dialog-frame.js';

// Resolves with "cancel", "view" or "analyze".
export function confirmDuplicateVideo(existing, fileName) {
  const known = existing || {};
  const completed = known.status === 'tessary_ready' && known.has_tessary === true;
  const name = known.display_name || known.original_filename || 'Existing video';
  const overlay = document.createElement('div');
  overlay.className = 'production-prep-overlay';
  overlay.innerHTML = `<div class="production-prep-modal duplicate-video-modal" role="dialog" aria-modal="true" aria-labelledby="duplicate-video-title">
  <div class="eyebrow">Duplicate video detected</div>
  <h2 id="duplicate-video-title" class="section-title">This exact video is already in your library</h2>
  <p>${escapeHtml(fileName || 'The selected file')} matches an existing video by SHA-256 content hash, even if its filename is different.</p>
  <div class="callout duplicate-video-note"><strong>${escapeHtml(name)}</strong><div>${completed ? 'A completed Tessary is available.' : 'The existing video can be opened from your local library.'}</div></div>
  <p class="muted">Analyzing again creates a separate local copy and uses the applicable AI credits.</p>
  <div class="row-actions">
    <button type="button" class="btn" data-duplicate-choice="cancel">Cancel</button>
    <button type="button" class="btn" data-duplicate-choice="view">${completed ? 'View Existing Tessary' : 'View Existing Video'}</button>
    <button type="button" class="btn btn-primary" data-duplicate-choice="analyze">Analyze Again</button>
  </div>
</div>`;
  return new Promise((resolve) => {
    let frame = null;
    const finish = (choice) => {
      frame.close();
      resolve(choice);
    };
    overlay.addEventListener('click', (event) => {
      const button = event.target.closest('[data-duplicate-choice]');
      if (button) finish(button.getAttribute('data-duplicate-choice'));
    });
    frame = openDialogFrame({
      overlay,
      keys: 'overlay',
      onEscape: () => finish('cancel'),
      onBackdrop: () => finish('cancel'),
      initialFocus: '[data-duplicate-choice="view"]',
    }, document);
  });
}
