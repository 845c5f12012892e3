// Status lines and the display of credit shortages. Every screen has its own status
// element (class "status hidden" at first); a selector that matches nothing is ignored.

import { escapeHtml } from './escape.js';

const CREDIT_MARKER = /(?:Error:\s*)?KV_INSUFFICIENT_CREDITS::([\s\S]*)/;
// The plan form's own shortfall text is a plan shortage too.
const PLAN_SHORTAGE = /(?:This plan|The selected work) needs about\s*\d+ credits/;

export const BUY_CREDITS_BUTTON =
  '<button type="button" class="inline-commerce-link" data-commerce-link="credits">Buy Credits</button>';

// The user-facing message of a credit-shortage text, or null when the text carries no marker.
export function parseCreditError(text) {
  const match = CREDIT_MARKER.exec(String(text ?? ''));
  return match ? match[1].trim() : null;
}

function withBuyCredits(text) {
  return `${escapeHtml(text)} ${BUY_CREDITS_BUTTON}`;
}

export function creditErrorHtml(text) {
  const message = parseCreditError(text);
  return message === null ? escapeHtml(text) : withBuyCredits(message);
}

// The markup a status line shows for a text of a kind, or null when it shows plain text.
export function statusMarkup(text, kind) {
  const value = String(text ?? '');
  const message = parseCreditError(value);
  if (message !== null) return withBuyCredits(message);
  if (kind === 'error' && PLAN_SHORTAGE.test(value)) return withBuyCredits(value);
  return null;
}

export function showStatus(selector, text, kind = '', root = globalThis.document) {
  const element = root && root.querySelector(selector);
  if (!element) return;
  element.className = `status ${kind || ''}`;
  const markup = statusMarkup(text, kind);
  if (markup !== null) element.innerHTML = markup;
  else element.textContent = String(text ?? '');
  element.classList.remove('hidden');
}

export function hideStatus(selector, root = globalThis.document) {
  const element = root && root.querySelector(selector);
  if (!element) return;
  element.classList.add('hidden');
  element.textContent = '';
}

