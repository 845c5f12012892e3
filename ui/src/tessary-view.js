// The Tessary screen (route "tessary"): the analysis of one library video beside its source
// frames, with its scene list editor, the two downloads and the way on to a Blueprint.

import { startBlueprintSetup } from './blueprints/blueprint-setup.js';
import { PageState } from './common/state.js';
import { escapeHtml } from './common/escape.js';
import { formatDuration } from './common/format.js';
import { showStatus } from './common/status.js';
import { showRoute } from './common/navigation.js';
import { makeCardsCollapsible } from './common/collapsible-cards.js';
import { asArray, finiteNumber, isEmptyValue, isPlainObject } from './tessary/value-readers.js';
import {
  JUMPS, analysisColumns, card, closingSections, hookSection, structureSection, transcriptSection,
} from './tessary/tessary-sections.js';
import { renderSceneListEditor, wireSceneListEditor } from './tessary/scene-list-editor.js';
import { productionSceneList } from './tessary/scene-list.js';
import { loadSourceFrames } from './tessary/source-frames.js';
import { exportTessaryJson, exportTessaryZip } from './tessary/tessary-export.js';
import { startVideoAnalysis } from './library/analysis-flow.js';
import { tessaryRelatedWork } from './library/work-panels.js';
import { refreshRelatedWork, rerenderRelatedWork } from './library/related-work-refresh.js';
import { errorMessage } from './common/error-text.js';

const objectOf = (value) => (isPlainObject(value) ? value : {});

function chips(video, tessary) {
  const meta = objectOf(tessary.source_video_metadata);
  const duration = finiteNumber(meta.duration_seconds) ?? finiteNumber(video.duration_seconds);
  const width = finiteNumber(meta.width) ?? finiteNumber(video.width);
  const height = finiteNumber(meta.height) ?? finiteNumber(video.height);
  const scenes = productionSceneList(video).length;
  const frames = asArray(video.frames).length;
  const segments = asArray(tessary.transcript_segments).length;
  return [
    duration !== null ? `${formatDuration(duration)} duration` : '',
    width !== null && height !== null ? `${width}×${height}` : '',
    scenes ? `${scenes} scene sections` : '',
    frames ? `${frames} source frames` : '',
    segments ? `${segments} transcript segments` : '',
  ].filter(Boolean).map((text) => `<span class="tessary-chip">${escapeHtml(text)}</span>`).join('');
}

function hero(tessary) {
  const format = objectOf(tessary.primary_format);
  const summary = isEmptyValue(tessary.summary) ? 'No executive analysis returned.' : String(tessary.summary);
  const name = isEmptyValue(format.format_name) ? 'Unclassified' : String(format.format_name);
  const confidence = finiteNumber(format.confidence) !== null && typeof format.confidence === 'number'
    ? `${Math.round(format.confidence * 100)}% confidence` : 'Confidence unavailable';
  const reason = isEmptyValue(format.reason) ? '' : `<small class="tessary-format-reason">${escapeHtml(format.reason)}</small>`;
  return `<div class="tessary-hero card">
  <div class="tessary-hero-summary"><div class="metric-label">Summary</div><p class="tessary-summary">${escapeHtml(summary)}</p></div>
  <div class="tessary-hero-format"><div class="metric-label">Primary Format</div><div class="tessary-format-name">${escapeHtml(name)}</div>
    <div class="tessary-confidence">${escapeHtml(confidence)}</div>${reason}</div>
</div>`;
}

export function tessaryMarkup(video) {
  const tessary = objectOf(video.tessary);
  const name = video.display_name || video.original_filename || '';
  const id = video.video_id;
  return `<div class="tessary-page">
  <div class="tessary-topbar">
    <div class="tessary-heading">
      <div class="eyebrow">Tessary</div>
      <h1 class="page-title">${escapeHtml(name)}</h1>
      <div class="tessary-chips">${chips(video, tessary)}</div>
    </div>
    <div class="row-actions tessary-actions">
      <button type="button" class="btn" data-tessary-back>Back to library</button>
      <button type="button" class="btn" data-tessary-reanalyze>Reanalyze</button>
      <button type="button" class="btn" data-tessary-download>Download Tessary</button>
      <button type="button" class="btn" data-tessary-json>Download JSON</button>
      <button type="button" class="btn btn-primary" data-tessary-blueprint>Create Blueprint</button>
    </div>
  </div>
  <div id="tessary-download-status" class="status hidden"></div>
  ${hero(tessary)}
  <nav class="tessary-jumps" aria-label="Tessary sections">${JUMPS.map(([key, label]) => `<button type="button" class="btn btn-compact" data-jump="${key}">${escapeHtml(label)}</button>`).join('')}</nav>
  ${transcriptSection(tessary)}
  ${hookSection(id, tessary)}
  ${card('shots', 'Production Scene List', renderSceneListEditor(video))}
  ${structureSection(id, tessary)}
  ${analysisColumns(id, tessary)}
  ${closingSections(tessary)}
  <div data-tessary-work="${escapeHtml(id)}" data-work-detail="true">${tessaryRelatedWork(id, PageState.blueprints, PageState.productionGuides, true)}</div>
</div>`;
}

async function runExport(page, button, exporter, video, savedText) {
  button.disabled = true;
  try {
    const path = await exporter(video);
    if (path) showStatus('#tessary-download-status', savedText(path), 'success', page.ownerDocument);
  } catch (error) {
    showStatus('#tessary-download-status', errorMessage(error), 'error', page.ownerDocument);
  } finally {
    button.disabled = false;
  }
}

function stillShowing(videoId) {
  return PageState.route === 'tessary' && PageState.tessaryVideoId === videoId;
}

// After a saved edit: the screen again, with the message under the edited row's controls.
function showSavedShot(page, state, video, message, index) {
  if (!stillShowing(video.video_id)) return;
  renderTessaryView(page, state);
  const rows = page.querySelectorAll('[data-shot-index]');
  const row = rows[Math.min(index, rows.length - 1)];
  if (row) {
    const notice = page.ownerDocument.createElement('div');
    notice.className = 'status success shot-map-notice';
    notice.setAttribute('role', 'status');
    notice.textContent = message;
    (row.querySelector('.shot-map-controls') || row).appendChild(notice);
    row.closest('[data-collapsible]')?.kvExpand?.();
    row.scrollIntoView({ block: 'center' });
  }
  showStatus('#tessary-shot-status', message, 'success', page.ownerDocument);
}

export function renderTessaryView(page, state = PageState) {
  const video = state.videos.find((item) => item && item.video_id === state.tessaryVideoId);
  if (!video || !video.tessary) return;
  page.innerHTML = tessaryMarkup(video);
  const view = page.querySelector('.tessary-page');
  makeCardsCollapsible(view, `tessary:${video.video_id}`);

  for (const jump of view.querySelectorAll('[data-jump]')) {
    jump.addEventListener('click', () => {
      const target = page.ownerDocument.getElementById(`tessary-${jump.getAttribute('data-jump')}`);
      target?.scrollIntoView({ behavior: 'smooth', block: 'start' });
    });
  }
  view.querySelector('[data-tessary-back]').addEventListener('click', () => {
    state.tessaryVideoId = null;
    showRoute('library');
  });
  view.querySelector('[data-tessary-reanalyze]').addEventListener('click', () => {
    showRoute('library');
    startVideoAnalysis(video.video_id, true);
  });
  view.querySelector('[data-tessary-blueprint]').addEventListener('click', () => startBlueprintSetup('single_tessary', [video]));
  view.querySelector('[data-tessary-download]').addEventListener('click', (event) => runExport(
    page, event.currentTarget, exportTessaryZip, video, (path) => `Tessary ZIP saved to ${path}.`));
  view.querySelector('[data-tessary-json]').addEventListener('click', (event) => runExport(
    page, event.currentTarget, exportTessaryJson, video, (path) => `Tessary JSON saved to ${path}.`));

  const shots = view.querySelector('#tessary-shots');
  if (shots) {
    wireSceneListEditor(shots, video, (message, index) => showSavedShot(page, state, video, message, index));
  }
  page.ownerDocument.defaultView?.scrollTo({ top: 0, left: 0 });
  page.closest('.content')?.scrollTo({ top: 0, left: 0 });
  loadSourceFrames(view);
  refreshRelatedWork(state).then(() => {
    if (stillShowing(video.video_id)) rerenderRelatedWork(state);
  });
}
