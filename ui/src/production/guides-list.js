// The Production Guides list (route "production_guides"): the guides grouped so that each
// Blueprint and destination is listed once, represented by its newest version.

import { PageState } from '../common/state.js';
import { listBlueprints } from '../api/blueprints.js';
import { listProductionGuides, renameProductionGuide } from '../api/guides.js';
import { escapeHtml } from '../common/escape.js';
import { showRoute } from '../common/navigation.js';
import { parseStoredTime } from '../library/stored-time.js';
import { formatShortDateTime } from '../tessary/value-readers.js';
import { guideRelatedWork, guideWorkIndex } from '../library/work-panels.js';
import { guideDestinationLabel, guideDisplayName } from '../guides/guide-lookups.js';
import { saveProductionGuide } from '../guides/guide-record.js';
import { loadGuideMediaState } from '../guides/guide-media-state.js';
import { showGuideVersions } from '../blueprints/guide-versions-dialog.js';

const keyPart = (value) => (value === null || value === undefined ? '' : String(value));

export function guideGroupKey(guide) {
  return `${keyPart(guide.blueprint_id)}::${keyPart(guide.guide_type)}::${keyPart(guide.platform_key)}`;
}

/** Groups of guides, each newest first, ordered by their newest guide's time (newest or oldest
 * first); equal times keep the order of first occurrence. */
export function groupProductionGuides(guides, sort = 'newest') {
  const groups = new Map();
  (Array.isArray(guides) ? guides : []).filter(Boolean).forEach((guide, index) => {
    const key = guideGroupKey(guide);
    if (!groups.has(key)) groups.set(key, { key, index, guides: [] });
    groups.get(key).guides.push({ guide, index, time: parseStoredTime(guide.created_at) });
  });
  const direction = sort === 'oldest' ? 1 : -1;
  return [...groups.values()]
    .map((group) => {
      const ordered = group.guides.sort((a, b) => (a.time === b.time ? a.index - b.index : b.time - a.time));
      return { key: group.key, index: group.index, time: ordered[0].time, guides: ordered.map((item) => item.guide) };
    })
    .sort((a, b) => (a.time === b.time ? a.index - b.index : (a.time - b.time) * direction))
    .map(({ key, guides: list }) => ({ key, latest: list[0], guides: list }));
}

function toolbar(line, sortControl) {
  return `<div class="page-header guides-toolbar">
  <div><h1 class="page-title">Production Guides</h1><p class="muted">${escapeHtml(line)}</p></div>
  ${sortControl}
</div>`;
}

export function showProductionGuidesList(page, state = PageState) {
  page.innerHTML = `<div class="guides-page">
  ${toolbar('Reopen the simplified guides you created from your Blueprints.', '')}
  <div class="card guides-loading"><span class="kv-spinner" aria-hidden="true"></span> Loading Production Guides…</div>
</div>`;
  return (async () => {
    try {
      state.productionGuides = await listProductionGuides({ sync: true });
    } catch (error) {
      console.warn('Could not load Production Guides', error);
      state.productionGuides = [];
      if (state.route === 'production_guides') renderProductionGuideGroups(page, state);
      return;
    }
    try {
      state.blueprints = await listBlueprints();
    } catch {
      // The Blueprints last read stay.
    }
    if (state.route === 'production_guides') renderProductionGuideGroups(page, state);
  })();
}

function groupCard(group, state, position, workIndex) {
  const guide = group.latest;
  const count = group.guides.length;
  const versions = `${count} version${count === 1 ? '' : 's'}`;
  const created = formatShortDateTime(guide.created_at);
  return `<article class="card production-guide-list-card" data-guide-group="${position}">
  <span class="badge guide-destination">${escapeHtml(guideDestinationLabel(guide))}</span>
  <h3>${escapeHtml(guideDisplayName(guide))}</h3>
  <p class="muted"><strong>Product/Service:</strong> ${escapeHtml(guide.product_service_name || 'Not recorded')} · ${escapeHtml(created)} · <strong>${escapeHtml(versions)}</strong></p>
  ${guideRelatedWork(guide, state.blueprints, state.videos, workIndex)}
  <div class="page-actions">
    <button type="button" class="btn btn-primary" data-guide-open="${position}">Open Latest</button>
    <button type="button" class="btn" data-guide-versions="${position}">${escapeHtml(`Versions (${count})`)}</button>
    <button type="button" class="btn" data-guide-rename="${position}">Edit Latest Name</button>
  </div>
</article>`;
}

const EMPTY = `<div class="card production-guides-empty">
  <div class="guides-empty-mark" aria-hidden="true">PG</div>
  <h3>No Production Guides yet</h3>
  <p class="muted">Create a Production Guide from a Blueprint. Your guides will appear here so you can reopen them later.</p>
  <button type="button" class="btn btn-primary" data-guides-blueprints>View Blueprints</button>
</div>`;

async function renameLatest(group, page, state) {
  const guide = group.latest;
  const answer = globalThis.prompt('Production Guide name:', guideDisplayName(guide));
  const name = answer === null || answer === undefined ? '' : String(answer).trim();
  if (name === '') return;
  try {
    if (guide.platform_key === 'heygen') {
      // The name travels with the guide's media state, which the save sends first; the state
      // is loaded before the name is set, since loading it sets the service's name.
      await loadGuideMediaState(guide);
      guide.name = name;
      await saveProductionGuide(guide);
    } else {
      await renameProductionGuide(guide.production_guide_id, name);
    }
  } catch (error) {
    console.warn('Production Guide rename refused', error);
  }
  try {
    state.productionGuides = await listProductionGuides();
  } catch {
    // The list keeps its last reading.
  }
  if (state.route === 'production_guides') renderProductionGuideGroups(page, state);
}

// The group's Blueprint: the listed one, else the copy the first of its guides keeps.
function openVersions(group, state) {
  const id = group.latest.blueprint_id;
  const listed = (Array.isArray(state.blueprints) ? state.blueprints : []).find((item) => item && item.blueprint_id === id);
  const first = (Array.isArray(state.productionGuides) ? state.productionGuides : []).find((guide) => guide && guide.blueprint_id === id);
  const record = listed || (first && first._blueprint_record);
  if (!record) return;
  showGuideVersions(record, group.latest.guide_type === 'self_shoot' ? 'self_shoot' : group.latest.platform_key);
}

export function renderProductionGuideGroups(page, state = PageState) {
  const groups = groupProductionGuides(state.productionGuides, state.productionGuideSort);
  const workIndex = guideWorkIndex(state.blueprints, state.videos);
  const sort = state.productionGuideSort === 'oldest' ? 'oldest' : 'newest';
  const sortControl = `<label class="field guides-sort"><span>Sort by</span><select class="input" id="production-guide-sort">
    <option value="newest"${sort === 'newest' ? ' selected' : ''}>Newest to Oldest</option>
    <option value="oldest"${sort === 'oldest' ? ' selected' : ''}>Oldest to Newest</option>
  </select></label>`;
  page.innerHTML = `<div class="guides-page">
  ${toolbar('Each Blueprint + destination keeps its full version history.', sortControl)}
  <div class="guides-list">${groups.length > 0 ? groups.map((group, position) => groupCard(group, state, position, workIndex)).join('') : EMPTY}</div>
</div>`;
  page.querySelector('#production-guide-sort').addEventListener('change', (event) => {
    state.productionGuideSort = event.target.value === 'oldest' ? 'oldest' : 'newest';
    renderProductionGuideGroups(page, state);
  });
  page.querySelector('[data-guides-blueprints]')?.addEventListener('click', () => showRoute('blueprints'));
  for (const button of page.querySelectorAll('[data-guide-open]')) {
    button.addEventListener('click', () => {
      state.productionGuideId = groups[Number(button.getAttribute('data-guide-open'))].latest.production_guide_id;
      showRoute('production_guide_view');
    });
  }
  for (const button of page.querySelectorAll('[data-guide-versions]')) {
    button.addEventListener('click', () => openVersions(groups[Number(button.getAttribute('data-guide-versions'))], state));
  }
  for (const button of page.querySelectorAll('[data-guide-rename]')) {
    button.addEventListener('click', () => renameLatest(groups[Number(button.getAttribute('data-guide-rename'))], page, state));
  }
}
