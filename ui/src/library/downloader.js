// Web addresses through the downloader (yt-dlp): probe for length and title, download into a
// fresh workspace, and turn its output and errors into the page's values and texts.

import { createDownloadWorkspace } from '../api/library.js';
import { YT_DLP, webDownloadArgs, webProbeArgs } from './tool-lines.js';
import { runToolSettled } from './tool-run.js';
import { UNSUPPORTED_WEBSITE_TEXT, requireDownloadableAddress } from './web-address.js';

export const PROBE_BLOCKED_TEXT = 'The video host blocked this request. Try again shortly or update Kelvaro.';
const RUNTIME_TEXT = "Kelvaro's downloader runtime is unavailable. Reinstall or update Kelvaro.";
const GENERIC_TEXT = 'Kelvaro could not download this video. Check the URL and try again.';
const UNSUPPORTED_SIGNS = [
  'Unsupported URL', 'No suitable extractor', 'is not a valid URL', 'Invalid URL', 'Unable to extract',
  'not supported', 'Failed to resolve', 'getaddrinfo failed', 'NameResolutionError',
  'nodename nor servname provided', 'Temporary failure in name resolution', 'Could not resolve host',
].map((sign) => sign.toLowerCase());

// Output lines: split at LF or CR LF, trimmed, empty ones dropped.
export function outputLines(text) {
  return String(text ?? '').split(/\r?\n/).map((line) => line.trim()).filter((line) => line !== '');
}

function trimmedTextOrNull(value) {
  if (value === null || value === undefined) return null;
  const text = String(value).trim();
  return text === '' ? null : text;
}

export function downloaderError(stderr, blockedText) {
  const text = String(stderr ?? '').toLowerCase();
  if (text.includes('403') || text.includes('forbidden')) return blockedText;
  if (text.includes('javascript runtime') || text.includes('js-runtimes') || text.includes('deno')) return RUNTIME_TEXT;
  if (UNSUPPORTED_SIGNS.some((sign) => text.includes(sign))) return UNSUPPORTED_WEBSITE_TEXT;
  return GENERIC_TEXT;
}

export function downloaderOutputTemplate(folder) {
  const base = String(folder ?? '').replace(/\\/g, '/').replace(/\/$/, '');
  return `${base}/source_video.%(ext)s`;
}

// The probe's last "KV_PRE:" line: duration and title.
export function readProbeResult(stdout) {
  const line = outputLines(stdout).filter((item) => item.startsWith('KV_PRE:')).at(-1);
  if (!line) return { duration: 0, title: null };
  const rest = line.slice(7);
  const tab = rest.indexOf('\t');
  if (tab < 0) return { duration: 0, title: null };
  let duration = 0;
  try {
    const value = JSON.parse(rest.slice(0, tab));
    const number = value === null ? 0 : Number(value);
    duration = Number.isFinite(number) ? number : 0;
  } catch {
    duration = 0;
  }
  let title = null;
  try {
    title = trimmedTextOrNull(JSON.parse(rest.slice(tab + 1)));
  } catch {
    title = null;
  }
  return { duration, title };
}

// The downloaded file and its title from the "KV_META:" lines, the last usable one winning.
export function readDownloaderResult(stdout) {
  const lines = outputLines(stdout);
  for (let index = lines.length - 1; index >= 0; index -= 1) {
    const line = lines[index];
    if (!line.startsWith('KV_META:')) continue;
    const rest = line.slice(8);
    const tab = rest.indexOf('\t');
    if (tab < 0) continue;
    let title;
    let path;
    try {
      title = JSON.parse(rest.slice(0, tab));
      path = JSON.parse(rest.slice(tab + 1));
    } catch {
      console.error('Could not parse downloader metadata');
      continue;
    }
    if (path !== null && path !== undefined && path !== '') return { title: trimmedTextOrNull(title), path: String(path) };
  }
  const last = lines.at(-1) ?? '';
  return { title: null, path: last.startsWith('KV_META:') ? '' : last };
}

function downloaderFailure(stderr, blockedText) {
  const error = new Error(downloaderError(stderr, blockedText));
  error.stderr = stderr;
  return error;
}

export async function probeWebVideo(url, denoPath) {
  const address = requireDownloadableAddress(url);
  const run = await runToolSettled(YT_DLP, webProbeArgs(address, denoPath));
  if (run.code !== 0) throw downloaderFailure(run.stderr, PROBE_BLOCKED_TEXT);
  return readProbeResult(run.stdout);
}

// {title, path}; the caller refuses an empty path with its own text.
export async function downloadWebVideo(url, denoPath, blockedText) {
  const address = requireDownloadableAddress(url);
  const folder = await createDownloadWorkspace();
  const run = await runToolSettled(YT_DLP, webDownloadArgs(address, denoPath, downloaderOutputTemplate(folder)));
  if (run.code !== 0) throw downloaderFailure(run.stderr, blockedText);
  return readDownloaderResult(run.stdout);
}
