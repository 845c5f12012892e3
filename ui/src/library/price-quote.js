// The price of an analysis as the confirm box states it, read from the quote answer.

import { formatDuration } from '../common/format.js';

const CREDIT_KEYS = ['credits_required', 'required_credits', 'credits', 'credit_charge', 'reserved_credits', 'credits_to_reserve'];
const SOURCE_KEYS = ['payment_source', 'payment_method', 'source'];
const TIER_KEYS = ['pricing_key', 'price_key', 'operation_pricing_key', 'tier_key'];

export const NO_EXACT_PRICE_TEXT =
  'Kelvaro returned a price quote without an exact credit requirement. Analysis was not authorized.';

// The first accepted value: the object's own keys in the listed order, then depth-first
// through its object and list members in their order.
function findValue(value, keys, accept) {
  if (!value || typeof value !== 'object') return undefined;
  if (!Array.isArray(value)) {
    for (const key of keys) {
      if (!Object.prototype.hasOwnProperty.call(value, key)) continue;
      const hit = accept(value[key]);
      if (hit !== undefined) return hit;
    }
  }
  for (const member of Object.values(value)) {
    const hit = findValue(member, keys, accept);
    if (hit !== undefined) return hit;
  }
  return undefined;
}

function finiteNumber(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value !== 'string' || value.trim() === '') return undefined;
  const number = Number(value);
  return Number.isFinite(number) ? number : undefined;
}

function nonBlankText(value) {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : undefined;
}

export function readQuote(answer) {
  const quote = answer && typeof answer.quote === 'object' && answer.quote !== null ? answer.quote : answer;
  return {
    credits: findValue(quote, CREDIT_KEYS, finiteNumber),
    paymentSource: findValue(quote, SOURCE_KEYS, nonBlankText),
    tier: findValue(quote, TIER_KEYS, nonBlankText),
  };
}

// Throws when the quote names neither a free source nor an exact figure.
export function chargeLine(quote) {
  if (quote.paymentSource === 'user_api_key') return 'Your API key will be used. Kelvaro credit charge: 0 credits.';
  if (quote.paymentSource === 'free_allowance') return 'This will use your free analysis allowance. Kelvaro credit charge: 0 credits.';
  if (quote.credits !== undefined) return `Required Kelvaro credits: ${quote.credits}.`;
  throw new Error(NO_EXACT_PRICE_TEXT);
}

export function analysisConfirmText(video, answer) {
  const quote = readQuote(answer);
  const name = (video && (video.display_name || video.original_filename)) || 'this video';
  const seconds = answer && answer.duration_seconds !== undefined && answer.duration_seconds !== null
    ? answer.duration_seconds
    : video && video.duration_seconds;
  const lines = [`Analyze “${name}”?`, '', `Video duration: ${formatDuration(seconds)}.`, chargeLine(quote)];
  if (quote.tier) lines.push(`Pricing tier: ${quote.tier}.`);
  lines.push('', 'Continue?');
  return lines.join('\n');
}

// How the queued message names the payer.
export function paymentSourceText(authorizeAnswer) {
  const authorization = authorizeAnswer && authorizeAnswer.authorization;
  const source = authorization && typeof authorization === 'object' ? authorization.payment_source : null;
  if (source === 'user_api_key') return 'your API key';
  if (source === 'free_allowance') return 'your free analysis allowance';
  return 'Kelvaro credits';
}
