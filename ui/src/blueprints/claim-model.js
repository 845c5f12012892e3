// The script review's pure rules: where a flagged claim sits in a passage, which claims
// are highlighted, the texts of the footer and history, and the draft's text export.

import { escapeHtml } from '../common/escape.js';

// The position of the claim's quote in the text: the quote is searched from the start and
// then from one character after each hit, occurrence + 1 times; -1 when any search misses.
export function locateClaim(text, quote, occurrence) {
  const phrase = typeof quote === 'string' ? quote : '';
  if (!phrase) return -1;
  const times = (Number.isInteger(Number(occurrence)) && Number(occurrence) > 0 ? Number(occurrence) : 0) + 1;
  let from = 0;
  let hit = -1;
  for (let index = 0; index < times; index += 1) {
    hit = String(text ?? '').indexOf(phrase, from);
    if (hit < 0) return -1;
    from = hit + 1;
  }
  return hit;
}

// The claims of one passage that are in its current text, by position.
export function locatedClaims(claims, turnId, text) {
  return (Array.isArray(claims) ? claims : [])
    .filter((claim) => claim && claim.turn_id === turnId)
    .map((claim) => ({ claim, start: locateClaim(text, claim.quote, claim.occurrence) }))
    .filter((item) => item.start >= 0)
    .map((item) => ({ ...item, end: item.start + item.claim.quote.length }))
    .sort((a, b) => a.start - b.start);
}

// The marks drawn: a claim that starts before the previous mark ends is left out.
export function highlightRanges(located) {
  const ranges = [];
  for (const item of located) {
    const previous = ranges[ranges.length - 1];
    if (previous && item.start < previous.end) continue;
    ranges.push(item);
  }
  return ranges;
}

export function isCheckedClaim(claim) {
  return claim.status === 'user_verified' || claim.status === 'brand_approved';
}

// The highlight layer of a passage: the text as escaped slices with a mark per range.
export function highlightMarkup(text, ranges, selectedId) {
  const value = String(text ?? '');
  let markup = '';
  let at = 0;
  for (const { claim, start, end } of ranges) {
    markup += escapeHtml(value.slice(at, start));
    const classes = ['sr-mark', isCheckedClaim(claim) ? 'is-checked' : 'is-pending'];
    const selected = claim.id === selectedId;
    if (selected) classes.push('is-selected');
    markup += `<span class="${classes.join(' ')}" role="button" tabindex="0" data-claim-id="${escapeHtml(claim.id)}" aria-pressed="${selected}" aria-label="${escapeHtml(`Review claim (optional): ${claim.quote}`)}">${escapeHtml(value.slice(start, end))}</span>`;
    at = end;
  }
  markup += escapeHtml(value.slice(at));
  // A final line break needs a character after it, or the layer ends a line short.
  if (value.endsWith('\n') || value === '') markup += ' ';
  return markup;
}

// The passage without the claim's quote; runs of spaces become one and the ends are trimmed.
export function removeQuote(text, start, length) {
  const value = String(text ?? '');
  return (value.slice(0, start) + value.slice(start + length)).replace(/ {2,}/g, ' ').trim();
}

export function exportDraftText(draft) {
  const turns = Array.isArray(draft && draft.turns) ? draft.turns : [];
  return turns.map((turn) => `${turn.speaker_id}:\n${turn.text}`).join('\n\n');
}

export function speakerLabel(speakerId) {
  return String(speakerId ?? '').replace(/_/g, ' ');
}

export function historyOptions(history) {
  return (Array.isArray(history) ? history : [])
    .filter((entry) => entry && entry.version !== undefined && entry.version !== null)
    .slice()
    .sort((a, b) => Number(b.version) - Number(a.version))
    .map((entry) => ({ value: String(entry.version), label: `Version ${entry.version} · ${entry.kind} · ${entry.at}` }));
}

export function versionLine(review) {
  const confirmed = review.confirmed_version !== null && review.confirmed_version !== undefined
    ? `Confirmed ${review.confirmed_version}` : 'Not confirmed';
  const production = review.production_version !== null && review.production_version !== undefined
    ? ` · In production ${review.production_version}` : '';
  return `Draft ${review.revision} · ${confirmed}${production}`;
}

export function confirmLabel(jobStatus) {
  return jobStatus === 'awaiting_script' ? 'Confirm script and continue' : 'Confirm revised script';
}

// The apply button's label, or null while it stays hidden.
export function applyLabel(answer) {
  if (!answer || answer.job_status === 'awaiting_script' || !answer.impact) return null;
  if (answer.impact.error) return 'Revision needs attention';
  const scenes = Array.isArray(answer.impact.affected_scenes) ? answer.impact.affected_scenes : [];
  return `Review ${scenes.length} affected scenes`;
}

export function applyQuestion(scenes) {
  const list = Array.isArray(scenes) && scenes.length > 0 ? scenes.join(', ') : '(no wording changes)';
  return `Apply this confirmed revision to scenes ${list}? Their speech and instructions need review. Existing recordings and unaffected scenes will be preserved.`;
}

export function claimStatusText(claim) {
  switch (claim.status) {
    case 'brand_approved': return 'Brand approval recorded';
    case 'user_verified': return 'User verified with a source';
    case 'kept': return 'Kept · not verified';
    default: return 'Not verified';
  }
}

// Every action but "get" names the review revisions it was made against.
export function actionPayload(action, review, payload = {}) {
  if (action === 'get') return {};
  const revision = review ? review.revision : undefined;
  const stateRevision = review && review.state_revision !== undefined && review.state_revision !== null
    ? review.state_revision : revision;
  return { ...payload, expected_revision: revision, expected_state_revision: stateRevision };
}

// Only http and https addresses become links; anything else (javascript:, data:, bad text)
// shows no link at all.
export function sourceLink(url) {
  try {
    const parsed = new URL(String(url ?? ''));
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.href : null;
  } catch {
    return null;
  }
}
