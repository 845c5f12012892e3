// The normal form of a video's source address, so that one video reached through
// different links (tracking parameters, www, trailing slashes) is recognised as one.

const TRACKING_PARAMETERS = new Set([
  'utm_source', 'utm_medium', 'utm_campaign', 'utm_term', 'utm_content',
  'fbclid', 'gclid', 'igshid', 'si', 'feature', '_r', '_t',
]);

export function normaliseSourceUrl(text) {
  const trimmed = String(text ?? '').trim();
  let url;
  try {
    url = new URL(trimmed);
  } catch {
    const withoutFragment = trimmed.split('#')[0];
    return withoutFragment.replace(/\/+$/, '').toLowerCase();
  }
  const host = url.hostname.toLowerCase().replace(/^www\./, '');
  // A query of plain name=value pairs reads and writes back unchanged, so it is split here
  // rather than through URLSearchParams, which costs most of the work in a large library.
  const search = url.search;
  const plain = search === '' || PLAIN_QUERY.test(search);
  const pairs = plain ? plainPairs(search) : [...url.searchParams.entries()];
  const params = pairs.filter(([name]) => !TRACKING_PARAMETERS.has(name.toLowerCase()));
  // Array.prototype.sort is stable, so equal names keep their relative order.
  params.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  const path = url.pathname.replace(/\/+$/, '') || '/';
  const port = url.port ? `:${url.port}` : '';
  let query = '';
  if (params.length > 0) query = `?${plain ? params.map(([name, value]) => `${name}=${value}`).join('&') : new URLSearchParams(params).toString()}`;
  return `${url.protocol.toLowerCase()}//${host}${port}${path}${query}`;
}

// Names and values of characters that form encoding neither escapes nor decodes.
const PLAIN_QUERY = /^\?[A-Za-z0-9*._-]+=[A-Za-z0-9*._-]*(?:&[A-Za-z0-9*._-]+=[A-Za-z0-9*._-]*)*$/;

function plainPairs(search) {
  if (search === '') return [];
  return search.slice(1).split('&').map((pair) => {
    const at = pair.indexOf('=');
    return [pair.slice(0, at), pair.slice(at + 1)];
  });
}
