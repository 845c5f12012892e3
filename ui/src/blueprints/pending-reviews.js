// The Blueprint jobs still waiting for a script review or still running, listed on the
// Blueprints page; a job found completed is saved here without any action of the user.

import { PageState } from '../common/state.js';
import { listScriptReviewJobs, scriptReviewContext } from '../api/blueprints.js';
import { escapeHtml } from '../common/escape.js';
import { renderCurrentRoute } from '../common/navigation.js';
import { formatShortDateTime } from '../tessary/value-readers.js';
import { contextRecord, contextSourceVideos } from './blueprint-records.js';
import { finishBlueprintJob, reloadBlueprints, resumeBlueprintJob } from './blueprint-jobs.js';
import { errorMessage } from '../common/error-text.js';

function jobCard({ job, context }) {
  const awaiting = job.status === 'awaiting_script';
  const names = contextSourceVideos(context).map((video) => video.display_name || video.original_filename || 'Saved source');
  const format = (context.format && context.format.name) || 'Tessary recommended';
  return `<article class="card bp-pending-card">
  <h3>${awaiting ? 'Script ready for review' : 'Blueprint in progress'}</h3>
  <p><strong>Product/Service used:</strong> ${escapeHtml(context.product_name || 'None')} · <strong>Format:</strong> ${escapeHtml(format)} · ${escapeHtml(formatShortDateTime(job.created_at))}</p>
  <p class="muted">Tessary used: ${escapeHtml(names.length > 0 ? names.join(', ') : 'Saved source')}</p>
  <button type="button" class="btn ${awaiting ? 'btn-primary' : ''}" data-bp-resume="${escapeHtml(job.job_uuid)}">${awaiting ? 'Review script' : 'View progress'}</button>
</article>`;
}

export async function renderPendingScriptReviews(container, redraw = renderCurrentRoute) {
  if (!container) return;
  try {
    const listed = await listScriptReviewJobs();
    if (!container.isConnected) return;
    const local = new Set(PageState.blueprints.map((item) => item && item.job_uuid));
    const jobs = listed.filter((job) => job && !local.has(job.job_uuid));
    const shown = [];
    let finished = 0;
    for (const job of jobs) {
      const { context } = await scriptReviewContext(job.job_uuid);
      if (!container.isConnected) return;
      if (job.status !== 'completed') {
        shown.push({ job, context });
        continue;
      }
      const record = await finishBlueprintJob(job.job_uuid, (body) => contextRecord({ context, jobUuid: job.job_uuid, body, job, fromList: true }));
      if (!container.isConnected) return;
      PageState.blueprints = [record, ...PageState.blueprints.filter((item) => item && item.blueprint_id !== record.blueprint_id)];
      finished += 1;
    }
    if (finished > 0) {
      await reloadBlueprints();
      if (!container.isConnected) return;
      redraw();
      return;
    }
    container.innerHTML = shown.map(jobCard).join('');
    for (const button of container.querySelectorAll('[data-bp-resume]')) {
      button.addEventListener('click', () => {
        resumeBlueprintJob(button.getAttribute('data-bp-resume')).catch((error) => globalThis.alert(errorMessage(error)));
      });
    }
  } catch (error) {
    if (container.isConnected) container.textContent = `Could not check saved script reviews. ${errorMessage(error)}`;
  }
}
