// The library's rows as markup: videos and the inbox entries not yet imported, filtered and
// sorted as the view asks. Everything that grows with the library is worked out once here.

import { escapeHtml } from '../common/escape.js';
import { formatDuration } from '../common/format.js';
import { creditErrorHtml } from '../common/status.js';
import { formatStoredTime, parseStoredTime, videoAddedAt } from './stored-time.js';
import { IN_PROGRESS_STATUSES, inboxStatusBadge, videoStatusBadge } from './video-status.js';
import { findImportedVideoByUrl, importedSourceIndex } from './import-rules.js';
import { tessaryRelatedWork } from './work-panels.js';
import { tessaryWorkIndex } from './work-model.js';


// Inbox entries whose address is not in the library yet.
export function newInboxEntries(inbox, videos, index = null) {
  const items = Array.isArray(inbox) ? inbox : [];
  // Without inbox entries the library's addresses need no normal forms.
  if (items.length === 0) return [];
  const sources = index ?? importedSourceIndex(videos);
  return items.filter((item) => item && !findImportedVideoByUrl(item.source_url, videos, sources));
}

// [{kind: "video"|"inbox", item}] for the filter and sort of the state.
export function libraryEntries(state) {
  const videos = (Array.isArray(state.videos) ? state.videos : []).filter(Boolean);
  const inbox = newInboxEntries(state.videoInbox, videos);
  let entries = [
    ...videos.map((item) => ({ kind: 'video', item, time: parseStoredTime(videoAddedAt(item)) })),
    ...inbox.map((item) => ({ kind: 'inbox', item, time: parseStoredTime(item.created_at) })),
  ];
  if (state.libraryFilter === 'new') entries = entries.filter((entry) => entry.kind === 'inbox' || entry.item.status !== 'tessary_ready');
  else if (state.libraryFilter === 'analyzed') entries = entries.filter((entry) => entry.kind === 'video' && entry.item.status === 'tessary_ready');
  const direction = state.librarySort === 'oldest' ? 1 : -1;
  // Array.prototype.sort is stable: equal dates keep list order, videos before inbox entries.
  entries.sort((a, b) => direction * (a.time - b.time));
  return { entries, newCount: inbox.length, workIndex: tessaryWorkIndex(state.blueprints, state.productionGuides) };
}

function badge(label, className) {
  return `<span class="badge${className ? ` ${className}` : ''}">${escapeHtml(label)}</span>`;
}

function actionButton(action, videoId, label, extra = '') {
  return `<button type="button" class="btn ${extra}" data-video-action="${action}" data-video-id="${escapeHtml(videoId)}">${label}</button>`;
}

function primaryAction(video) {
  const id = video.video_id;
  if (video.status === 'tessary_ready' && video.tessary) return actionButton('view', id, 'View Tessary', 'btn-primary');
  if (video.status === 'ready') return actionButton('analyze', id, 'Analyze', 'btn-primary');
  if (video.status === 'analysis_failed') return actionButton('retry-analysis', id, 'Retry analysis', 'btn-primary');
  if (video.status === 'prepare_failed') return actionButton('retry-preparation', id, 'Retry preparation', 'btn-primary');
  if (IN_PROGRESS_STATUSES.has(video.status)) return '<button type="button" class="btn btn-primary" disabled><span class="spinner"></span>Analyzing…</button>';
  if (video.status === 'preparing') return '<button type="button" class="btn btn-primary" disabled><span class="spinner"></span>Preparing…</button>';
  return '<button type="button" class="btn btn-primary" disabled>Not ready</button>';
}

function dimension(value) {
  return value ? escapeHtml(value) : '?';
}

export function videoRowHtml(video, state, workIndex = null) {
  const id = video.video_id;
  const status = videoStatusBadge(video.status);
  const frames = Array.isArray(video.frames) ? video.frames.length : 0;
  const badges = [badge(status.label, status.className)];
  if (video.source_url) badges.push(badge('URL import', ''));
  if (video.analysis_payment_source) badges.push(badge(video.analysis_payment_source === 'user_api_key' ? 'Your API key' : 'Kelvaro AI', ''));
  const source = video.source_url
    ? `<div class="video-source">Source: <button type="button" class="video-source-link" data-source-url="${escapeHtml(video.source_url)}" title="${escapeHtml(video.source_url)}">${escapeHtml(video.source_url)}</button></div>`
    : '';
  const error = video.analysis_error ? `<div class="inline-error">${creditErrorHtml(video.analysis_error)}</div>` : '';
  const work = video.status === 'tessary_ready' && video.tessary
    ? `<div class="video-work" data-tessary-work="${escapeHtml(id)}">${tessaryRelatedWork(id, state.blueprints, state.productionGuides, false, workIndex)}</div>`
    : '';
  return `<article class="video-row" data-video-row="${escapeHtml(id)}">
  <div class="thumb video-thumb-frame"><img class="video-thumb" data-thumb="${escapeHtml(id)}" alt=""></div>
  <div class="video-main">
    <div class="video-name">${escapeHtml(video.display_name || video.original_filename)}</div>
    <div class="video-meta muted">${escapeHtml(video.original_filename)} · ${escapeHtml(formatDuration(video.duration_seconds))} · ${dimension(video.width)}×${dimension(video.height)} · ${frames} frames</div>
    <div class="video-meta muted">Date Added: ${escapeHtml(formatStoredTime(videoAddedAt(video)))}</div>
    ${source}
    <div class="video-badges">${badges.join('')}</div>
    ${error}
    ${work}
  </div>
  <div class="row-actions video-actions">
    ${primaryAction(video)}
    ${video.tessary ? actionButton('reanalyze', id, 'Reanalyze') : ''}
    ${actionButton('rename', id, 'Rename')}
    ${actionButton('delete', id, 'Delete', 'btn-danger')}
  </div>
</article>`;
}

function inboxTitle(entry) {
  const title = String(entry.title || entry.source_url || 'Video from your account');
  return title.length > 74 ? `${title.slice(0, 71).replace(/\s+$/, '')}…` : title;
}

export function inboxRowHtml(entry) {
  const status = inboxStatusBadge(entry.status);
  const canAnalyze = entry.status === 'pending' || entry.status === 'failed';
  const id = escapeHtml(entry.inbox_uuid);
  return `<article class="video-row inbox-library-row" data-inbox-row="${id}">
  <div class="thumb inbox-thumb">INBOX</div>
  <div class="video-main">
    <div class="video-name">${escapeHtml(inboxTitle(entry))}</div>
    <div class="video-meta muted">${escapeHtml(entry.platform || 'Video')} · Date Added: ${escapeHtml(formatStoredTime(entry.created_at))}</div>
    <div class="video-source">Source: <span class="inbox-source">${escapeHtml(entry.source_url)}</span></div>
    <div class="video-badges">${badge(status.label, status.className)}${badge('Video Inbox', 'inbox-badge')}</div>
    ${entry.error_code ? `<div class="inline-error">${creditErrorHtml(entry.error_code)}</div>` : ''}
  </div>
  <div class="row-actions video-actions">
    <button type="button" class="btn btn-primary" data-inbox-action="analyze" data-inbox-id="${id}"${canAnalyze ? '' : ' disabled'}>${entry.status === 'failed' ? 'Retry' : 'Analyze'}</button>
    <button type="button" class="btn" data-inbox-action="remove" data-inbox-id="${id}">Remove</button>
  </div>
</article>`;
}

