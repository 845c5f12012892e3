// The related-work panels: markup only. Their buttons carry data-work-tessary,
// data-work-blueprint and data-work-guide, which the router's one click handler follows.

import { escapeHtml } from '../common/escape.js';
import { formatStoredDate } from './stored-time.js';
import {
  blueprintsById, countPhrase, distinctGuides, guideGroups, recordSources, resolveGuideBlueprint, tessaryWork, workPlatformLabel,
} from './work-model.js';

function blueprintTitle(record) {
  const body = record && record.blueprint && typeof record.blueprint === 'object' ? record.blueprint : null;
  return (body && body.title) || 'Blueprint';
}

function guideName(guide) {
  return guide.name || guide.blueprint_title || 'Production Guide';
}

function guideGroupLine({ latest, versions }) {
  return `<div class="work-guide">
  <span class="work-guide-platform">${escapeHtml(workPlatformLabel(latest))} · ${versions} version${versions === 1 ? '' : 's'}</span>
  <span class="work-guide-name">${escapeHtml(guideName(latest))}</span>
  <button type="button" class="btn btn-compact" data-work-guide="${escapeHtml(latest.production_guide_id)}">Open Latest</button>
</div>`;
}

function blueprintBlock({ record, available, groups }) {
  const small = [record.product_service_name || '', formatStoredDate(record.created_at)].filter(Boolean).join(' · ');
  const action = available
    ? `<button type="button" class="btn btn-compact" data-work-blueprint="${escapeHtml(record.blueprint_id)}">Open Blueprint</button>`
    : '<span class="work-unavailable">Blueprint unavailable on this computer</span>';
  const guides = groups.length > 0 ? groups.map(guideGroupLine).join('') : '<div class="work-empty">No Production Guides yet.</div>';
  return `<div class="work-blueprint">
  <div class="work-row">
    <div class="work-main"><span class="work-kind">Blueprint</span><strong class="work-title">${escapeHtml(blueprintTitle(record))}</strong><small class="work-meta">${escapeHtml(small)}</small></div>
    ${action}
  </div>
  <div class="work-guides">${guides}</div>
</div>`;
}

function compactPanel(summary, body) {
  return `<details class="work-related work-inline"><summary>${escapeHtml(summary)}</summary><div class="work-related-body">${body}</div></details>`;
}

const DETAIL_HEADING = '<h2 class="section-title">Created from this Tessary</h2>';

// `index` (from tessaryWorkIndex) lets a list of panels share one pass over the lists.
export function tessaryRelatedWork(videoId, blueprints, guides, detailed = false, index = null) {
  const work = index ? index(videoId) : tessaryWork(videoId, blueprints, guides);
  if (work.rows.length === 0) {
    return detailed
      ? `<section class="work-related card">${DETAIL_HEADING}<p class="muted">No Blueprints or Production Guides created yet.</p></section>`
      : '';
  }
  const summary = `${countPhrase(work.blueprintCount, 'Blueprint')} · ${countPhrase(work.guideCount, 'Production Guide')}`;
  const blocks = work.rows.map(blueprintBlock).join('');
  if (detailed) return `<section class="work-related card">${DETAIL_HEADING}<div class="work-counts">${escapeHtml(summary)}</div>${blocks}</section>`;
  return compactPanel(summary, blocks);
}

function findVideo(videos, id) {
  return (Array.isArray(videos) ? videos : []).find((video) => video && video.video_id === id);
}

// The guides of each Blueprint and the videos by id, worked out once for a list of panels, so
// a list of many Blueprints costs one pass over the guides and videos rather than one per card.
export function blueprintWorkIndex(videos, guides) {
  const guidesByBlueprint = new Map();
  for (const guide of distinctGuides(guides)) {
    const own = guidesByBlueprint.get(guide.blueprint_id);
    if (own) own.push(guide);
    else guidesByBlueprint.set(guide.blueprint_id, [guide]);
  }
  return { guidesOf: (blueprintId) => guidesByBlueprint.get(blueprintId) || [], videoOf: videoLookup(videos) };
}

// The first video of each id, as findVideo answers it.
function videoLookup(videos) {
  const videosById = new Map();
  for (const video of Array.isArray(videos) ? videos : []) {
    if (video && !videosById.has(video.video_id)) videosById.set(video.video_id, video);
  }
  return (id) => videosById.get(id);
}

// The Blueprints and videos by id, worked out once for a list of guide panels.
export function guideWorkIndex(blueprints, videos) {
  return { blueprints: blueprintsById(blueprints), videoOf: videoLookup(videos) };
}

// Each source with its name and whether its Tessary can be opened here.
function sourceEntries(record, videos, index = null) {
  const sources = recordSources(record);
  if (sources.ids.length === 0) return sources.names.map((name) => ({ id: null, name: String(name ?? ''), openable: false }));
  return sources.ids.map((id, position) => {
    const video = index ? index.videoOf(id) : findVideo(videos, id);
    const name = (video && (video.display_name || video.original_filename)) || sources.names[sources.positions[position]] || 'Source Tessary';
    return { id, name: String(name), openable: Boolean(video && video.tessary) };
  });
}

function sourceBlocks(record, videos, index = null) {
  return sourceEntries(record, videos, index).map((entry) => {
    const action = entry.openable
      ? `<button type="button" class="btn btn-compact" data-work-tessary="${escapeHtml(entry.id)}">Open Tessary</button>`
      : '<span class="work-unavailable">Tessary unavailable on this computer</span>';
    return `<div class="work-source work-row">
  <div class="work-main"><span class="work-kind">Source Tessary</span><strong class="work-title">${escapeHtml(entry.name)}</strong></div>
  ${action}
</div>`;
  }).join('');
}

// `index` (from blueprintWorkIndex) lets a list of panels share one pass over the lists.
export function blueprintRelatedWork(blueprint, videos, guides, index = null) {
  const own = index
    ? (blueprint ? index.guidesOf(blueprint.blueprint_id) : [])
    : distinctGuides(guides).filter((guide) => blueprint && guide.blueprint_id === blueprint.blueprint_id);
  const groups = guideGroups(own);
  let body = sourceBlocks(blueprint, videos, index);
  if (groups.length > 0) {
    body += `<div class="work-association"><div class="work-association-title">Production Guides</div>${groups.map(guideGroupLine).join('')}</div>`;
  }
  if (body === '') return '';
  const summary = `${countPhrase(recordSources(blueprint).count, 'Tessary')} · ${countPhrase(groups.length, 'Production Guide')}`;
  return compactPanel(summary, body);
}

// `index` (from guideWorkIndex) lets a list of panels share one pass over the lists.
export function guideRelatedWork(guide, blueprints, videos, index = null) {
  const blueprint = resolveGuideBlueprint(guide, blueprints, index && index.blueprints);
  let body = blueprint ? sourceBlocks(blueprint, videos, index) : '';
  if (guide.blueprint_id) {
    const available = index
      ? index.blueprints.has(guide.blueprint_id)
      : (Array.isArray(blueprints) ? blueprints : []).some((item) => item && item.blueprint_id === guide.blueprint_id);
    const title = (blueprint && blueprint.blueprint && blueprint.blueprint.title) || guide.blueprint_title || 'Blueprint';
    const product = (blueprint && blueprint.product_service_name) || guide.product_service_name || '';
    const action = available
      ? `<button type="button" class="btn btn-compact" data-work-blueprint="${escapeHtml(guide.blueprint_id)}">Open Blueprint</button>`
      : '<span class="work-unavailable">Blueprint unavailable on this computer</span>';
    body += `<div class="work-blueprint"><div class="work-row">
  <div class="work-main"><span class="work-kind">Blueprint</span><strong class="work-title">${escapeHtml(title)}</strong><small class="work-meta">${escapeHtml(product)}</small></div>
  ${action}
</div></div>`;
  }
  if (body === '') return '';
  const summary = `${countPhrase(blueprint ? recordSources(blueprint).count : 0, 'Tessary')} · ${countPhrase(guide.blueprint_id ? 1 : 0, 'Blueprint')}`;
  return compactPanel(summary, body);
}

export function sourceTessaryLinks(record, videos) {
  const sources = recordSources(record);
  if (sources.ids.length === 0 && sources.names.length === 0) return '';
  const entries = sourceEntries(record, videos).map((entry) => {
    if (entry.id === null) return `<span class="work-unavailable" title="Source Tessary link was not saved">${escapeHtml(entry.name)}</span>`;
    if (entry.openable) return `<button type="button" class="work-link" data-work-tessary="${escapeHtml(entry.id)}">${escapeHtml(entry.name)}</button>`;
    return `<span class="work-unavailable" title="Source Tessary is unavailable on this computer">${escapeHtml(entry.name)}</span>`;
  });
  const label = sources.count === 1 ? 'Tessary used' : 'Tessarys used';
  return `<div class="work-source-links"><span class="work-source-label">${label}</span>${entries.join('')}</div>`;
}
