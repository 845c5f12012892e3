// The import view: video files from the open dialog and web addresses pasted one per line.

import { PageState } from '../common/state.js';
import { chosenPaths, openFileDialog } from '../api/native.js';
import { showStatus } from '../common/status.js';
import { IMPORT_LIMIT, importLimitMessage } from './import-rules.js';
import { importVideoFiles, importVideoUrls } from './import-batches.js';

export function renderImportView(page) {
  page.innerHTML = `<section class="import-view">
  <h1 class="page-title">Import Videos</h1>
  <p class="muted">Import up to ${IMPORT_LIMIT} videos at a time. Files and downloads are stored locally.</p>
  <div class="grid grid-2 import-cards">
    <div class="card import-card">
      <h2 class="section-title">Select video files</h2>
      <p class="muted">MP4, MOV, WEBM or M4V. Original filenames are preserved in local metadata while stored files use generated IDs.</p>
      <button type="button" class="btn btn-primary" id="import-choose">Choose videos</button>
    </div>
    <div class="card import-card">
      <h2 class="section-title">Import from URL</h2>
      <p class="muted">TikTok, Instagram and YouTube URLs are downloaded locally through the bundled downloader. Multiple URLs are processed sequentially.</p>
      <textarea class="input import-urls" id="import-urls" rows="3" placeholder="Paste one URL per line"></textarea>
      <div class="row-actions"><button type="button" class="btn btn-primary" id="import-url-button">Import URLs</button></div>
    </div>
  </div>
  <div id="import-status" class="status hidden"></div>
  <div id="import-progress" class="import-progress stack"></div>
</section>`;

  page.querySelector('#import-choose').addEventListener('click', async () => {
    if (PageState.busy) return;
    let answer;
    try {
      answer = await openFileDialog({
        multiple: true,
        directory: false,
        filters: [{ name: 'Videos', extensions: ['mp4', 'mov', 'webm', 'm4v'] }],
      });
    } catch (error) {
      showStatus('#import-status', String(error), 'error');
      return;
    }
    const paths = chosenPaths(answer);
    if (paths.length === 0) return;
    if (paths.length > IMPORT_LIMIT) {
      showStatus('#import-status', importLimitMessage(), 'error');
      return;
    }
    await importVideoFiles(paths);
  });

  page.querySelector('#import-url-button').addEventListener('click', async () => {
    if (PageState.busy) return;
    const text = page.querySelector('#import-urls').value;
    const urls = text.split(/\r?\n/).map((line) => line.trim()).filter((line) => line !== '');
    if (urls.length === 0) {
      showStatus('#import-status', 'Paste at least one URL.', 'error');
      return;
    }
    if (urls.length > IMPORT_LIMIT) {
      showStatus('#import-status', importLimitMessage(), 'error');
      return;
    }
    await importVideoUrls(urls);
  });
}
