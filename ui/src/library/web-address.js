// What the downloader may be handed: an absolute http(s) address with a host. Anything else
// (notably text starting with "-", which the downloader would read as an option such as
// --exec) never reaches a tool run.

export const UNSUPPORTED_WEBSITE_TEXT =
  'Kelvaro does not support downloads from this website. Try a YouTube, TikTok, Instagram, Facebook, or other supported video URL.';

export function isDownloadableAddress(text) {
  const trimmed = String(text ?? '').trim();
  if (trimmed === '' || trimmed.startsWith('-')) return false;
  let url;
  try {
    url = new URL(trimmed);
  } catch {
    return false;
  }
  return (url.protocol === 'http:' || url.protocol === 'https:') && url.hostname !== '';
}

// The trimmed address, or the refusal the downloader itself gives such input.
export function requireDownloadableAddress(text) {
  if (!isDownloadableAddress(text)) throw new Error(UNSUPPORTED_WEBSITE_TEXT);
  return String(text).trim();
}
