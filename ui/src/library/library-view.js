// The Video Library screen: videos on this computer and new Video Inbox entries.

import { PageState } from '../common/state.js';
import { openSourceUrl, openVideoLibrary, thumbnailDataUrl } from '../api/desktop.js';
import { escapeHtml, imageDataUrl } from '../common/escape.js';
import { showStatus } from '../common/status.js';
import { syncVideoInbox } from './video-inbox.js';
import { showRoute } from '../common/navigation.js';
import { nextPaint } from '../common/after-paint.js';
import { rerenderLibraryIfShown } from './library-refresh.js';
import { libraryEntries, inboxRowHtml, videoRowHtml } from './library-rows.js';
import { startVideoAnalysis } from './analysis-flow.js';
import { retryPreparation } from './retry-preparation.js';
import { deleteVideo, renameVideo } from './video-actions.js';
import { analyzeInboxVideo, removeInboxVideo } from './inbox-analysis.js';
import { openTessary } from './open-tessary.js';
import { showThumbnail } from './thumbnail-picture.js';
import { reloadVideos } from './library-videos.js';
import { refreshRelatedWork, rerenderRelatedWork } from './related-work-refresh.js';

const STATUS = '#library-status';
const FILTERS = [['all', 'All Videos'], ['new', 'New'], ['analyzed', 'Analyzed']];

function filterTabs(state, newCount) {
  return FILTERS.map(([value, label]) => {
    const text = value === 'new' && newCount > 0 ? `${label} (${newCount})` : label;
    const active = state.libraryFilter === value ? ' active' : '';
    return `<button type="button" class="library-tab${active}" data-library-filter="${value}">${escapeHtml(text)}</button>`;
  }).join('');
}

// Rows per slice: a large library is put into the page a slice per task, so no task (nor the
// frame that lays the slice out) holds the window for long. The first slice, shown at once, only
// needs to fill a tall window.
const FIRST_SLICE = 12;
const ROWS_PER_SLICE = 30;

function rowHtml(entry, state, workIndex) {
  return entry.kind === 'video' ? videoRowHtml(entry.item, state, workIndex) : inboxRowHtml(entry.item);
}

// The screen without its rows, and the rows' entries to put into `.video-list`.
export function libraryMarkup(state) {
  const { entries, newCount, workIndex } = libraryEntries(state);
  const sort = state.librarySort === 'oldest' ? 'oldest' : 'newest';
  const markup = `<section class="library-view">
  <div class="toolbar">
    <div>
      <h1 class="page-title">Video Library</h1>
      <p class="muted">Videos on this computer and new Video Inbox entries in one place. Analysis sends sampled evidence to Kelvaro.</p>
    </div>
    <div class="row-actions">
      <button type="button" class="btn" id="library-refresh">Refresh</button>
      <button type="button" class="btn" id="library-open-folder">Open Folder</button>
      <button type="button" class="btn btn-primary" id="library-import">Import videos</button>
    </div>
  </div>
  <div class="library-controls">
    <div class="library-tabs">${filterTabs(state, newCount)}</div>
    <label class="library-sort">Sort by
      <select class="input" id="library-sort">
        <option value="newest"${sort === 'newest' ? ' selected' : ''}>Date Added — Newest</option>
        <option value="oldest"${sort === 'oldest' ? ' selected' : ''}>Date Added — Oldest</option>
      </select>
    </label>
  </div>
  <div id="library-status" class="status hidden"></div>
  <div class="video-list">${entries.length === 0 ? '<div class="empty">No videos match this filter.</div>' : ''}</div>
</section>`;
  return { markup, entries, workIndex };
}

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

// The page's first date formatting loads the locale's data, a one-time cost of the size of a
// long task; the first render puts its rows a task after the screen, so that cost is not added
// to the click's own task.
let rowsRenderedBefore = false;

// Fills the list slice by slice; stops when a later render has replaced it. Answers whether
// every row is in the page.
async function fillRows(list, entries, state, workIndex) {
  const firstRender = !rowsRenderedBefore && entries.length > 0;
  for (let start = 0; start < entries.length;) {
    // Between slices the page paints: WebKit runs queued timers back to back before it renders,
    // so a bare task would let several slices into one frame.
    if (start > 0) await nextPaint(window);
    else if (firstRender) await nextTask();
    if (!list.isConnected) return false;
    const end = start + (start === 0 ? FIRST_SLICE : ROWS_PER_SLICE);
    const slice = entries.slice(start, end).map((entry) => rowHtml(entry, state, workIndex)).join('');
    start = end;
    list.insertAdjacentHTML('beforeend', slice);
    rowsRenderedBefore = true;
  }
  list.setAttribute('data-rows-complete', 'true');
  return true;
}

// Thumbnails one after another, in page order; a failure moves on to the next.
export async function loadLibraryThumbnails(root = document) {
  for (const image of [...root.querySelectorAll('img[data-thumb]')]) {
    // A later render replaced this one: its own loader fills the new images.
    if (!image.isConnected) continue;
    try {
      const answer = await thumbnailDataUrl(image.getAttribute('data-thumb'));
      const source = imageDataUrl(answer);
      if (source) await showThumbnail(image, source);
    } catch (error) {
      console.error('Thumbnail load failed', error);
    }
  }
}

async function refreshLibrary() {
  showStatus(STATUS, 'Refreshing…');
  await reloadVideos();
  await syncVideoInbox(PageState);
  rerenderLibraryIfShown();
}

function onVideoAction(action, videoId) {
  switch (action) {
    case 'view': openTessary(videoId); break;
    case 'analyze':
    case 'retry-analysis': startVideoAnalysis(videoId, false); break;
    case 'reanalyze': startVideoAnalysis(videoId, true); break;
    case 'retry-preparation': retryPreparation(videoId); break;
    case 'rename': renameVideo(videoId); break;
    case 'delete': deleteVideo(videoId); break;
    default: break;
  }
}

function bind(view, state) {
  view.querySelector('#library-import').addEventListener('click', () => showRoute('import'));
  view.querySelector('#library-open-folder').addEventListener('click', () => {
    openVideoLibrary().catch((error) => showStatus(STATUS, String(error), 'error'));
  });
  view.querySelector('#library-refresh').addEventListener('click', () => refreshLibrary());
  view.querySelector('#library-sort').addEventListener('change', (event) => {
    state.librarySort = event.target.value === 'oldest' ? 'oldest' : 'newest';
    renderLibraryView();
  });
  view.addEventListener('click', (event) => {
    const target = event.target;
    const filter = target.closest('[data-library-filter]');
    if (filter) {
      state.libraryFilter = filter.getAttribute('data-library-filter');
      renderLibraryView();
      return;
    }
    const source = target.closest('[data-source-url]');
    if (source) {
      openSourceUrl(source.getAttribute('data-source-url'))
        .catch((error) => showStatus(STATUS, String(error), 'error'));
      return;
    }
    const action = target.closest('[data-video-action]');
    if (action) {
      onVideoAction(action.getAttribute('data-video-action'), action.getAttribute('data-video-id'));
      return;
    }
    const inbox = target.closest('[data-inbox-action]');
    if (inbox) {
      const id = inbox.getAttribute('data-inbox-id');
      if (inbox.getAttribute('data-inbox-action') === 'analyze') analyzeInboxVideo(id);
      else removeInboxVideo(id);
    }
  });
}

// The router's screen for route "library"; also re-renders the library after changes.
export function renderLibraryView(page = document.getElementById('page'), state = PageState) {
  if (!page) return;
  const { markup, entries, workIndex } = libraryMarkup(state);
  page.innerHTML = markup;
  bind(page.querySelector('.library-view'), state);
  fillRows(page.querySelector('.video-list'), entries, state, workIndex)
    .then((complete) => (complete ? loadLibraryThumbnails(page).then(() => refreshRelatedWork(state)) : undefined))
    .then(() => (state.route === 'library' ? rerenderRelatedWork(state) : undefined))
    .catch((error) => console.error('Could not refresh related work', error));
}
