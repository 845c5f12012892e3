// The library's exact ffprobe, ffmpeg and yt-dlp lines through the real tools laid beside the
// program and the real native side (kelvaro-ipc), on clips made here with lavfi sources. The web
// import goes through the companion yt-dlp launcher and the system's yt-dlp (its generic
// extractor) against a loopback HTTP server.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { BIN, installNativeBridge, privateAccount, run } from './native-bridge.js';
import { invoke } from '../../src/api/native.js';
import {
  extractShotReviewFrame, extractSpeechAudio, importAndPrepareVideo, readProbeDuration,
} from '../../src/library/prepare-video.js';
import { downloadWebVideo, probeWebVideo } from '../../src/library/downloader.js';
import { readMediaMetadata } from '../../src/library/media-metadata.js';
import { metadataArgs } from '../../src/library/tool-lines.js';

let account;
let clips;

async function ffmpeg(args) {
  const result = await run(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', ...args]);
  assert.equal(result.code, 0, result.stderr);
}

async function metadata(path) {
  const result = await run(join(BIN, 'ffprobe'), metadataArgs(path));
  return readMediaMetadata(result.stdout);
}

const colour = (name, seconds) => ['-f', 'lavfi', '-i', `color=c=${name}:s=320x568:d=${seconds}:r=25`];

before(async () => {
  account = privateAccount();
  const dir = account.root;
  clips = {
    cuts: join(dir, 'three shots.mp4'),
    silent: join(dir, 'silent.mp4'),
    shortVideo: join(dir, 'short picture.mp4'),
    wide: join(dir, 'wide.mov'),
  };
  // Three hard cuts at 2 s and 4 s, with a tone.
  await ffmpeg([...colour('black', 2), ...colour('white', 2), ...colour('red', 2), '-f', 'lavfi', '-i', 'sine=f=440:d=6',
    '-filter_complex', '[0][1][2]concat=n=3:v=1:a=0[v]', '-map', '[v]', '-map', '3', '-c:v', 'libx264', '-pix_fmt', 'yuv420p',
    '-c:a', 'aac', '-shortest', clips.cuts]);
  // One hard cut, no audio stream at all.
  await ffmpeg([...colour('white', 3), ...colour('black', 3), '-filter_complex', '[0][1]concat=n=2:v=1:a=0[v]', '-map', '[v]',
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', clips.silent]);
  // One shot whose picture ends 0.6 s before its sound: the last spread sample has no frame.
  await ffmpeg([...colour('yellow', 5), '-f', 'lavfi', '-i', 'sine=f=220:d=5.6', '-map', '0', '-map', '1', '-c:v', 'libx264',
    '-pix_fmt', 'yuv420p', '-c:a', 'aac', clips.shortVideo]);
  // A picture wider than the evidence frames.
  await ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=s=1280x720:d=2:r=25', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', clips.wide]);
  installNativeBridge(account.env);
});

after(() => {
  if (account) rmSync(account.root, { recursive: true, force: true });
});

async function fileSize(path) {
  try {
    return statSync(path).size;
  } catch {
    return 0;
  }
}

test('a clip with hard cuts prepares into its cut list, one frame per shot and a ready record', async () => {
  const progress = [];
  const record = await importAndPrepareVideo(clips.cuts, null, (text, percent) => progress.push([text, percent]), null);
  assert.equal(record.status, 'ready');
  assert.equal(record.analysis_error, null);
  assert.equal(record.shot_boundaries.length, 3, JSON.stringify(record.shot_boundaries));
  assert.equal(record.shot_boundaries[0], 0);
  assert.ok(Math.abs(record.shot_boundaries[1] - 2) < 0.1 && Math.abs(record.shot_boundaries[2] - 4) < 0.1, JSON.stringify(record.shot_boundaries));
  assert.equal(record.frames.length, 3);
  for (const [index, frame] of record.frames.entries()) {
    assert.ok(frame.path.startsWith(account.account), frame.path);
    assert.ok(frame.path.endsWith(`/frame_0${index + 1}.jpg`), frame.path);
    assert.ok((await fileSize(frame.path)) > 0, frame.path);
  }
  assert.equal(record.thumbnail_path, record.frames[0].path);
  assert.deepEqual([record.width, record.height, record.codec, record.fps], [320, 568, 'h264', 25]);
  assert.ok(Math.abs(record.duration_seconds - 6) < 0.1);
  assert.deepEqual(progress[0], ['Reading video metadata…', 30]);
  assert.deepEqual(progress.at(-1), ['Saving local video record…', 96]);
  const stored = (await invoke('list_local_videos', {})).find((video) => video.video_id === record.video_id);
  assert.equal(stored.status, 'ready');
  assert.deepEqual(stored.frames, record.frames);
  assert.deepEqual(stored.shot_boundaries, record.shot_boundaries);
  // The evidence frames are what ffmpeg's line gives: full JPEG pictures of the shot.
  const first = await metadata(record.frames[0].path);
  assert.deepEqual([first.width, first.height, first.codec], [320, 568, 'mjpeg']);
});

test('a sample past the end of the picture is retried earlier, and evidence frames are at most 768 px wide', async () => {
  const record = await importAndPrepareVideo(clips.shortVideo, null, null, null);
  assert.equal(record.shot_boundaries.length, 1);
  const times = record.frames.map((frame) => frame.time_seconds);
  // 5.6 s gives two spread samples, 0 and 5.25 s; the picture ends at 5 s, so 4.75 s is taken.
  assert.deepEqual(times, [0, 4.75]);

  const wide = await importAndPrepareVideo(clips.wide, null, null, null);
  const frame = await metadata(wide.frames[0].path);
  assert.deepEqual([frame.width, frame.height], [768, 432]);
  const review = wide.frames[0].path.replace(/frame_01\.jpg$/, 'shot_review_001.jpg');
  assert.equal(await extractShotReviewFrame(wide, 1.5, review), 0);
  assert.deepEqual([(await metadata(review)).width, (await metadata(review)).height], [768, 432]);
});

test('the speech track: 16 kHz mono PCM from a clip with sound; a silent clip fails the run', async () => {
  const withSound = await importAndPrepareVideo(clips.cuts, null, null, null);
  const folder = await invoke('ensure_evidence_directory', { videoId: withSound.video_id });
  const audio = `${folder.replace(/\/$/, '')}/analysis_audio.wav`;
  assert.equal(await extractSpeechAudio(withSound, audio), 0);
  const probe = JSON.parse((await run(join(BIN, 'ffprobe'), metadataArgs(audio))).stdout);
  assert.deepEqual([probe.streams[0].codec_name, probe.streams[0].sample_rate, probe.streams[0].channels], ['pcm_s16le', '16000', 1]);

  const silent = await importAndPrepareVideo(clips.silent, null, null, null);
  assert.equal(silent.shot_boundaries.length, 2);
  const silentFolder = await invoke('ensure_evidence_directory', { videoId: silent.video_id });
  assert.notEqual(await extractSpeechAudio(silent, `${silentFolder}/analysis_audio.wav`), 0);
  assert.equal(await readProbeDuration(clips.silent) > 5.9, true);
});

test('a web address downloads through the companion launcher and the system yt-dlp into a prepared record', async () => {
  const body = readFileSync(clips.cuts);
  const server = createServer((request, response) => {
    if (request.url !== '/videos/three-shots.mp4') {
      response.writeHead(404).end();
      return;
    }
    const range = /bytes=(\d+)-(\d*)/.exec(request.headers.range || '');
    if (range) {
      const start = Number(range[1]);
      const end = range[2] ? Number(range[2]) : body.length - 1;
      response.writeHead(206, { 'content-type': 'video/mp4', 'content-length': end - start + 1, 'content-range': `bytes ${start}-${end}/${body.length}`, 'accept-ranges': 'bytes' });
      response.end(request.method === 'HEAD' ? undefined : body.subarray(start, end + 1));
      return;
    }
    response.writeHead(200, { 'content-type': 'video/mp4', 'content-length': body.length, 'accept-ranges': 'bytes' });
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  await new Promise((resolveListen) => server.listen(0, '127.0.0.1', resolveListen));
  const url = `http://127.0.0.1:${server.address().port}/videos/three-shots.mp4`;
  try {
    const deno = await invoke('bundled_deno_path', {});
    const probe = await probeWebVideo(url, deno);
    assert.deepEqual(probe, { duration: 0, title: 'three-shots' });
    const download = await downloadWebVideo(url, deno, 'blocked');
    assert.equal(download.title, 'three-shots');
    assert.match(download.path, new RegExp(`^${account.account}/downloads/[0-9a-f-]{36}/source_video\\.mp4$`));
    assert.ok(readFileSync(download.path).equals(body));
    const record = await importAndPrepareVideo(download.path, url, null, download.title);
    assert.deepEqual([record.status, record.source_url, record.display_name, record.frames.length], ['ready', url, 'three-shots', 3]);
    const missing = `http://127.0.0.1:${server.address().port}/videos/none.mp4`;
    await assert.rejects(downloadWebVideo(missing, deno, 'blocked'), { message: 'Kelvaro could not download this video. Check the URL and try again.' });
  } finally {
    await new Promise((resolveClose) => server.close(resolveClose));
  }
});
