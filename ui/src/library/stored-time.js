// Stored times as the records carry them: RFC 3339 text, or older "YYYY-MM-DD HH:MM:SS"
// text without a zone, which is UTC.

const ZONED = /(?:Z|[+-]\d{2}:\d{2})$/;

// Milliseconds since 1970, or 0 for an empty or unreadable text.
export function parseStoredTime(text) {
  if (text === null || text === undefined) return 0;
  const value = String(text);
  if (value === '') return 0;
  let iso;
  if (ZONED.test(value)) iso = value;
  else if (value.includes('T')) iso = `${value}Z`;
  else iso = `${value.replace(' ', 'T')}Z`;
  const ms = Date.parse(iso);
  return Number.isFinite(ms) ? ms : 0;
}

// The local date and time of a stored time, or "Not recorded".
export function formatStoredTime(text) {
  const ms = parseStoredTime(text);
  return ms ? new Date(ms).toLocaleString() : 'Not recorded';
}

// The local date alone, or the empty text when the time is unreadable.
export function formatStoredDate(text) {
  const ms = parseStoredTime(text);
  return ms ? new Date(ms).toLocaleDateString() : '';
}

// When a video came into the library.
export function videoAddedAt(video) {
  if (!video) return null;
  return video.imported_at || video.prepared_at || null;
}
