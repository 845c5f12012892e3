// The product's own web host, fixed when the page is built (build.mjs --web-host).
// Download links of updates are accepted only on this host or its www form.

/* global __KELVARO_WEB_HOST__ */
export const WEB_HOST = typeof __KELVARO_WEB_HOST__ === 'string' ? __KELVARO_WEB_HOST__ : 'kelvaro.ai';

export const APPROVED_DOWNLOAD_HOSTS = Object.freeze([WEB_HOST, `www.${WEB_HOST}`]);
