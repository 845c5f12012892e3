// Every companion-tool command line of the library, import, analysis and Tessary views,
// argument by argument. The tools run through the shell's runner, never a shell.

export const FFPROBE = 'binaries/ffprobe';
export const FFMPEG = 'binaries/ffmpeg';
export const YT_DLP = 'binaries/yt-dlp';

// A number in its shortest decimal form: 0, 1.5, 12.345.
export function secondsText(seconds) {
  const value = Number(seconds);
  return Object.is(value, -0) ? '0' : String(value);
}

export function metadataArgs(videoPath) {
  return ['-v', 'error', '-print_format', 'json', '-show_format', '-show_streams', videoPath];
}

export function sceneCutArgs(storedPath) {
  return ['-hide_banner', '-loglevel', 'info', '-i', storedPath, '-vf', 'select=gt(scene\\,0.10),showinfo', '-an', '-f', 'null', '-'];
}

export function evidenceFrameArgs(storedPath, seconds, framePath) {
  return [
    '-hide_banner', '-loglevel', 'error', '-y', '-ss', secondsText(seconds), '-i', storedPath, '-frames:v', '1',
    '-vf', 'scale=min(768\\,iw):-2:flags=lanczos,format=yuvj420p', '-pix_fmt', 'yuvj420p', '-q:v', '3', framePath,
  ];
}

export function speechTrackArgs(storedPath, audioPath) {
  return ['-hide_banner', '-loglevel', 'error', '-y', '-i', storedPath, '-vn', '-ac', '1', '-ar', '16000', '-c:a', 'pcm_s16le', audioPath];
}

export function shotReviewFrameArgs(storedPath, seconds, framePath) {
  return [
    '-hide_banner', '-loglevel', 'error', '-y', '-ss', secondsText(seconds), '-i', storedPath, '-frames:v', '1',
    '-vf', 'scale=min(768\\,iw):-2:flags=lanczos', '-q:v', '3', framePath,
  ];
}

export function webProbeArgs(url, denoPath) {
  return [
    '--no-playlist', '--skip-download', '--js-runtimes', `deno:${denoPath}`, '--remote-components', 'ejs:npm',
    '--print', 'KV_PRE:%(duration)j\t%(title)j', url,
  ];
}

export function webDownloadArgs(url, denoPath, outputTemplate) {
  return [
    '--no-playlist', '--js-runtimes', `deno:${denoPath}`, '--remote-components', 'ejs:npm',
    '--merge-output-format', 'mp4', '--print', 'after_move:KV_META:%(title)j\t%(filepath)j',
    '-o', outputTemplate, url,
  ];
}
