// The Blueprints list (route "blueprints"): every saved Blueprint, newest first, with its
// related work, and the jobs still waiting for a script review.

import { PageState } from '../common/state.js';
import { deleteBlueprint, listBlueprints } from '../api/blueprints.js';
import { escapeHtml } from '../common/escape.js';
import { showRoute } from '../common/navigation.js';
import { formatShortDateTime } from '../tessary/value-readers.js';
import { parseStoredTime } from '../library/stored-time.js';
import { refreshRelatedWork } from '../library/related-work-refresh.js';
import { blueprintRelatedWork, blueprintWorkIndex } from '../library/work-panels.js';
import { renderPendingScriptReviews } from './pending-reviews.js';

// Newest first (or oldest first); equal times keep the list's order.
export function sortBlueprints(blueprints, sort) {
  const direction = sort === 'oldest' ? 1 : -1;
  return (Array.isArray(blueprints) ? blueprints : [])
    .filter(Boolean)
    .map((record, index) => ({ record, index, time: parseStoredTime(record.created_at) }))
    .sort((a, b) => (a.time === b.time ? a.index - b.index : (a.time - b.time) * direction))
    .map((item) => item.record);
}

function loadingMarkup() {
  return `<div class="blueprints-page">
  <div class="eyebrow">Production plans</div><h1 class="page-title">Blueprints</h1>
  <p class="muted">Loading your saved Blueprints…</p>
  <div class="card bp-loading"><span class="kv-spinner" aria-hidden="true"></span> Loading Blueprints…</div>
</div>`;
}

export function renderBlueprintsRoute(page) {
  page.innerHTML = loadingMarkup();
  refreshRelatedWork().finally(() => {
    if (PageState.route === 'blueprints' && page.isConnected) renderBlueprintsList(page);
  });
}

function blueprintCard(record, state, workIndex) {
  const body = record.blueprint || {};
  const line = `Product/Service used: ${record.product_service_name || 'Not recorded'} · Format: ${record.format_name || 'Tessary recommended'} · ${formatShortDateTime(record.created_at)}`;
  return `<article class="card bp-card">
  <h3>${escapeHtml(body.title || 'Blueprint')}</h3>
  <p class="muted">${escapeHtml(line)}</p>
  ${blueprintRelatedWork(record, state.videos, state.productionGuides, workIndex)}
  <div class="page-actions">
    <button type="button" class="btn btn-primary" data-bp-view="${escapeHtml(record.blueprint_id)}">View Blueprint</button>
    <button type="button" class="btn btn-danger" data-bp-delete="${escapeHtml(record.blueprint_id)}">Delete</button>
  </div>
</article>`;
}

export function renderBlueprintsList(page, state = PageState) {
  const sorted = sortBlueprints(state.blueprints, state.blueprintSort);
  const workIndex = blueprintWorkIndex(state.videos, state.productionGuides);
  page.innerHTML = `<div class="blueprints-page">
  <div class="eyebrow">Production plans</div>
  <h1 class="page-title">Blueprints</h1>
  <p class="muted">Each Blueprint is a separate production plan. One Tessary can produce many Blueprints for different Products/Services, Formats, presenters or creative directions. Nothing is overwritten.</p>
  <label class="field bp-sort"><span>Sort by</span><select class="input" data-bp-sort>
    <option value="newest"${state.blueprintSort !== 'oldest' ? ' selected' : ''}>Newest to Oldest</option>
    <option value="oldest"${state.blueprintSort === 'oldest' ? ' selected' : ''}>Oldest to Newest</option>
  </select></label>
  <div data-pending-scripts></div>
  <div class="bp-list">${sorted.length > 0 ? sorted.map((record) => blueprintCard(record, state, workIndex)).join('') : '<p class="muted">No Blueprints generated yet.</p>'}</div>
</div>`;
  page.querySelector('[data-bp-sort]').addEventListener('change', (event) => {
    state.blueprintSort = event.target.value === 'oldest' ? 'oldest' : 'newest';
    renderBlueprintsList(page, state);
  });
  for (const button of page.querySelectorAll('[data-bp-view]')) {
    button.addEventListener('click', () => {
      state.blueprintId = button.getAttribute('data-bp-view');
      showRoute('blueprint_view');
    });
  }
  for (const button of page.querySelectorAll('[data-bp-delete]')) {
    button.addEventListener('click', async () => {
      if (!globalThis.confirm('Delete this local Blueprint?')) return;
      try {
        await deleteBlueprint(button.getAttribute('data-bp-delete'));
        state.blueprints = await listBlueprints();
        if (state.route === 'blueprints') renderBlueprintsRoute(page);
      } catch (error) {
        console.error('Blueprint delete failed', error);
      }
    });
  }
  renderPendingScriptReviews(page.querySelector('[data-pending-scripts]'), () => {
    if (state.route === 'blueprints' && page.isConnected) renderBlueprintsList(page, state);
  });
}
