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
  const params = [...url.searchParams.entries()].filter(([name]) => !TRACKING_PARAMETERS.has(name.toLowerCase()));
  // Array.prototype.sort is stable, so equal names keep their relative order.
  params.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  const path = url.pathname.replace(/\/+$/, '') || '/';
  const port = url.port ? `:${url.port}` : '';
  const query = params.length > 0 ? `?${new URLSearchParams(params).toString()}` : '';
  return `${url.protocol.toLowerCase()}//${host}${port}${path}${query}`;
}
