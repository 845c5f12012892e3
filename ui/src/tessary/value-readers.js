// Readers of free-form analysis JSON (Tessaries, Blueprints): times, labels and the
// structured-value rendering. Every value and every key enters markup escaped.

import { escapeHtml } from '../common/escape.js';

export function asArray(value) {
  return Array.isArray(value) ? value : [];
}

export function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// A number from a JSON value, or null when it is missing or not a finite number.
export function finiteNumber(value) {
  if (value === null || value === undefined || typeof value === 'boolean') return null;
  if (typeof value === 'string' && value.trim() === '') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}

// Minutes, a colon, two-digit seconds, a point and tenths (65.04 reads 1:05.0).
export function formatSceneTime(seconds) {
  const value = finiteNumber(seconds);
  if (value === null) return '—';
  const tenths = Math.round(Math.max(0, value) * 10);
  const minutes = Math.floor(tenths / 600);
  const wholeSeconds = Math.floor((tenths % 600) / 10);
  return `${minutes}:${String(wholeSeconds).padStart(2, '0')}.${tenths % 10}`;
}

// "<start>" or "<start> – <end>" in scene time; empty when there is no start.
export function timeRangeText(start, end) {
  if (finiteNumber(start) === null) return '';
  if (finiteNumber(end) === null) return formatSceneTime(start);
  return `${formatSceneTime(start)} – ${formatSceneTime(end)}`;
}

export function timePill(start, end) {
  const text = timeRangeText(start, end);
  return text ? `<span class="tessary-time-pill">${escapeHtml(text)}</span>` : '';
}

// call_to_action reads Call To Action.
export function humaniseKey(key) {
  return String(key ?? '')
    .replace(/_/g, ' ')
    .split(' ')
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(' ');
}

export function formatCount(number) {
  const value = Number(number);
  return Number.isInteger(value) ? String(value) : value.toFixed(1);
}

// The local short form of a stored time; a text that does not read as a time stands as it is.
export function formatShortDateTime(text) {
  if (text === null || text === undefined || text === '') return '';
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return String(text);
  return date.toLocaleString(undefined, {
    year: 'numeric', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit',
  });
}

// Null, blank text and empty lists count as absent in the analysis sections.
export function isEmptyValue(value) {
  if (value === null || value === undefined) return true;
  if (typeof value === 'string') return value.trim() === '';
  if (Array.isArray(value)) return value.length === 0;
  return false;
}

function plainText(value) {
  if (typeof value === 'number') return Number.isInteger(value) ? String(value) : value.toFixed(2);
  if (typeof value === 'boolean') return value ? 'Yes' : 'No';
  if (Array.isArray(value)) return value.map(plainText).join(', ');
  if (isPlainObject(value)) return JSON.stringify(value);
  return String(value);
}

// "<Key>: <value>" for each non-empty member, joined with " · ".
export function memberSummary(object) {
  return Object.entries(object)
    .filter(([, value]) => !isEmptyValue(value))
    .map(([key, value]) => `${humaniseKey(key)}: ${plainText(value)}`)
    .join(' · ');
}

function notEstablished() {
  return '<span class="structured-empty">Not established</span>';
}

function listItem(item) {
  if (item === null || item === undefined) return notEstablished();
  if (!isPlainObject(item)) return escapeHtml(plainText(item));
  const time = item.time_seconds === null || item.time_seconds === undefined ? '' : timePill(item.time_seconds);
  if ('description' in item && 'time_seconds' in item) return `${time}${escapeHtml(plainText(item.description ?? ''))}`;
  if ('observation' in item) return `${time}${escapeHtml(plainText(item.observation ?? ''))}`;
  if ('text' in item) return escapeHtml(plainText(item.text ?? ''));
  return escapeHtml(memberSummary(item));
}

export function renderStructuredValue(value) {
  if (value === null || value === undefined) return notEstablished();
  if (typeof value === 'string') return value.trim() === '' ? notEstablished() : escapeHtml(value);
  if (typeof value === 'boolean') return value ? 'Yes' : 'No';
  if (typeof value === 'number') return escapeHtml(plainText(value));
  if (Array.isArray(value)) {
    if (value.length === 0) return '<span class="structured-empty">None identified</span>';
    return `<ul class="structured-list">${value.map((item) => `<li>${listItem(item)}</li>`).join('')}</ul>`;
  }
  if (isPlainObject(value)) return renderFieldTable(value);
  return escapeHtml(String(value));
}

// One row per evidence item: its time, its kind and what was seen.
export function renderEvidenceRows(evidence) {
  return asArray(evidence)
    .map((item) => {
      const entry = isPlainObject(item) ? item : { text: item };
      const kind = isEmptyValue(entry.evidence_type) ? 'Evidence' : humaniseKey(entry.evidence_type);
      const said = entry.observation ?? entry.text ?? '';
      return `<div class="evidence-row"><span class="evidence-time">${escapeHtml(formatSceneTime(entry.time_seconds))}</span>`
        + `<span class="evidence-type">${escapeHtml(kind)}</span>`
        + `<span class="evidence-text">${escapeHtml(plainText(said))}</span></div>`;
    })
    .join('');
}

export function renderFieldTable(object) {
  const source = isPlainObject(object) ? object : {};
  const rows = Object.entries(source)
    .filter(([key]) => key !== 'evidence')
    .map(([key, value]) => `<div class="structured-row"><div class="structured-key">${escapeHtml(humaniseKey(key))}</div>`
      + `<div class="structured-value">${renderStructuredValue(value)}</div></div>`)
    .join('');
  const evidence = renderEvidenceRows(source.evidence);
  const body = rows || `<div class="structured-row">${notEstablished()}</div>`;
  return `<div class="structured-table">${body}${evidence ? `<div class="evidence-list">${evidence}</div>` : ''}</div>`;
}

// A labelled detail cell; nothing for an absent value.
export function renderDetail(label, value) {
  if (isEmptyValue(value)) return '';
  return `<div class="tessary-detail"><div class="tessary-detail-label">${escapeHtml(label)}</div>`
    + `<div class="tessary-detail-value">${renderStructuredValue(value)}</div></div>`;
}
