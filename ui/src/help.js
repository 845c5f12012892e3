// Help: the Tessary workflow in one paragraph and the support page of the web console.

import { openConsole } from './account/console-link.js';

export function renderHelp(page) {
  page.innerHTML = `<h1 class="page-title">Help</h1>
<div class="grid grid-2 help-grid">
  <section class="card help-card">
    <h2 class="section-title">Tessary workflow</h2>
    <p class="muted">Import videos locally, prepare representative frames, click Analyze, and Kelvaro will authorize usage, queue the AI analysis, monitor the background worker, and save the resulting Tessary locally.</p>
  </section>
  <section class="card help-card">
    <h2 class="section-title">Need help?</h2>
    <p class="muted">Open the Kelvaro support page in your browser.</p>
    <button type="button" class="btn btn-primary" id="support">Open support</button>
  </section>
</div>`;
  page.querySelector('#support').addEventListener('click', () => {
    openConsole('/console/?view=support').catch(() => {});
  });
}
