// Pricing planned work before it starts, and reading how long a source video is.

import { PageState } from '../common/state.js';
import { runTool } from '../api/native.js';
import { quoteVideoPlan } from '../api/library.js';
import { bundledDenoPath } from '../api/desktop.js';
import { readMediaMetadata } from './media-metadata.js';
import { findImportedVideoByUrl } from './import-rules.js';
import { probeWebVideo } from './downloader.js';

const number = (value) => {
  const parsed = Number(value);
  return Number.isFinite(parsed) ? parsed : 0;
};

export async function requestPlanQuote(durationSeconds, platformKey, options = {}, {
  sceneCount = 7, includeAnalysis = true, includeBlueprint = true, reuseAvatar = false, includeGuide = true, avatarOptionCount = 0,
} = {}) {
  const sceneReferences = Boolean(options.scenes);
  const quote = await quoteVideoPlan({
    durationSeconds: number(durationSeconds),
    platformKey,
    presenter: options.presenter,
    masterVisual: Boolean(options.master),
    sceneReferences,
    sceneCount: sceneReferences ? sceneCount : 0,
    includeAnalysis,
    includeBlueprint,
    reuseAvatar,
    includeGuide,
    avatarOptionCount,
  });
  if (!quote || quote.ok === false) {
    throw new Error((quote && quote.message) || 'Preparation settings could not be validated. Reopen preparation; this is not a credit shortage.');
  }
  if (quote.covered !== true) {
    throw new Error(`The selected work needs about ${number(quote.required_credits)} credits. Your balance is ${number(quote.balance_credits)}; the shortfall is ${number(quote.shortfall_credits)}. Reused, uploaded, and skipped images do not incur image-generation charges.`);
  }
  return quote;
}

// {url} or {path}: the duration in seconds, 0 when it cannot be read.
export async function readSourceDuration({ url = null, path = null }) {
  if (path) {
    const run = await runTool('binaries/ffprobe', ['-v', 'error', '-print_format', 'json', '-show_format', '-show_streams', path]);
    if (run.code !== 0) throw new Error(run.stderr.trim() || 'Could not read the video duration.');
    return number(readMediaMetadata(run.stdout).duration_seconds);
  }
  const known = findImportedVideoByUrl(url, PageState.videos);
  if (known && known.duration_seconds) return number(known.duration_seconds);
  const deno = await bundledDenoPath();
  const probe = await probeWebVideo(url, deno);
  return number(probe && probe.duration);
}
