// Local preparation against scripted tool answers: the order of the runs, the frame retries,
// the saved record, and what a failed preparation or retry leaves behind.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge, captureConsole } from './fake-bridge.js';
import { PageState, resetPageState } from '../../src/common/state.js';
import { importAndPrepareVideo, prepareLocalVideo } from '../../src/library/prepare-video.js';
import { retryPreparation } from '../../src/library/retry-preparation.js';

const PROBE_10S = JSON.stringify({
  format: { duration: '10.0', size: '2048' },
  streams: [{ codec_type: 'video', codec_name: 'h264', width: 360, height: 640, avg_frame_rate: '30/1' }],
});

// A tool double: ffprobe answers `probe`, the cut run prints `cuts`, and a frame written at a
// time listed in `badTimes` fails; frames at `emptyTimes` are written empty.
function tools({ probe = { code: 0, stdout: PROBE_10S, stderr: '' }, cuts = 'pts_time:4.0\n', badTimes = [], emptyTimes = [] } = {}) {
  const written = new Map();
  const runs = [];
  const handlers = {
    'plugin:shell|execute': ({ program, args }) => {
      runs.push([program, ...args]);
      if (program === 'binaries/ffprobe') return probe;
      if (args.includes('select=gt(scene\\,0.10),showinfo')) return { code: 0, stdout: '', stderr: cuts };
      const seconds = Number(args[args.indexOf('-ss') + 1]);
      if (badTimes.includes(seconds)) return { code: 1, stdout: '', stderr: `cannot seek to ${seconds}` };
      written.set(args.at(-1), emptyTimes.includes(seconds) ? 0 : 500);
      return { code: 0, stdout: '', stderr: '' };
    },
    verify_local_file: ({ path }) => ({ exists: written.has(path), size: written.get(path) ?? 0 }),
    reset_evidence_directory: 'C:\\acct\\evidence\\v1\\',
    save_local_video: { ok: true },
  };
  return { handlers, runs };
}

const VIDEO = { video_id: 'v1', stored_path: '/acct/videos/v1.mp4', status: 'preparing', display_name: 'Clip', frames: [] };

test('prepareLocalVideo runs probe, cuts and one frame per shot, retrying earlier times', async (t) => {
  captureConsole(t);
  const { handlers, runs } = tools({ badTimes: [2], emptyTimes: [7] });
  const bridge = installFakeBridge(handlers);
  const progress = [];
  const record = await prepareLocalVideo(VIDEO, (text, percent) => progress.push([text, percent]));

  assert.deepEqual(record.frames, [
    { time_seconds: 1.5, path: 'C:/acct/evidence/v1/frame_01.jpg' },
    { time_seconds: 6.5, path: 'C:/acct/evidence/v1/frame_02.jpg' },
  ]);
  assert.deepEqual(record.shot_boundaries, [0, 4]);
  assert.equal(record.thumbnail_path, 'C:/acct/evidence/v1/frame_01.jpg');
  assert.equal(record.status, 'ready');
  assert.equal(record.analysis_error, null);
  assert.equal(record.duration_seconds, 10);
  assert.equal(record.fps, 30);
  assert.match(record.prepared_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.deepEqual(runs.map((run) => run[0] === 'binaries/ffmpeg' && run.includes('-ss') ? run[run.indexOf('-ss') + 1] : run[0]),
    ['binaries/ffprobe', 'binaries/ffmpeg', '2', '1.5', '7', '6.5']);
  assert.deepEqual(runs[0], ['binaries/ffprobe', '-v', 'error', '-print_format', 'json', '-show_format', '-show_streams', '/acct/videos/v1.mp4']);
  assert.deepEqual(runs[1], ['binaries/ffmpeg', '-hide_banner', '-loglevel', 'info', '-i', '/acct/videos/v1.mp4', '-vf',
    'select=gt(scene\\,0.10),showinfo', '-an', '-f', 'null', '-']);
  const saved = bridge.calls.filter((call) => call.cmd === 'save_local_video');
  assert.equal(saved.length, 1);
  assert.deepEqual(saved[0].args.video, record);
  assert.deepEqual(progress, [
    ['Detecting candidate shot boundaries…', 38], ['Extracting one evidence frame per candidate shot…', 45],
    ['Extracting frame 1 of 2…', 68], ['Extracting frame 2 of 2…', 90], ['Saving local video record…', 96],
  ]);
});

test('extraction stops at a sample no time can give, keeping earlier frames; none at all fails', async (t) => {
  const logs = captureConsole(t);
  installFakeBridge(tools({ cuts: 'pts_time:4.0\n', badTimes: [7, 6.5, 5.5] }).handlers);
  const record = await prepareLocalVideo(VIDEO, null);
  assert.deepEqual(record.frames.map((frame) => frame.time_seconds), [2]);
  assert.ok(logs.some((line) => line.startsWith('Skipping unavailable evidence frame 2') && line.includes('cannot seek to 5.5')), logs.join('\n'));

  installFakeBridge(tools({ cuts: '', badTimes: [0.5, 0] , probe: { code: 0, stdout: JSON.stringify({ format: { duration: '3' }, streams: [] }), stderr: '' } }).handlers);
  await assert.rejects(prepareLocalVideo(VIDEO, null), { message: 'FFmpeg could not extract any representative frames from this video.' });
});

test('importAndPrepareVideo leaves a failed preparation "prepare_failed" with its text', async () => {
  const imported = { ...VIDEO, video_id: 'v9', original_filename: 'a.mp4' };
  const cases = [
    { name: 'ffprobe fails silently', probe: { code: 1, stdout: '', stderr: '' }, text: 'Error: ffprobe failed' },
    { name: 'ffprobe says why', probe: { code: 1, stdout: '', stderr: 'moov atom not found\n' }, text: 'Error: moov atom not found' },
  ];
  for (const { name, probe, text } of cases) {
    const { handlers } = tools({ probe });
    const bridge = installFakeBridge({ ...handlers, import_local_video: imported });
    await assert.rejects(importAndPrepareVideo('/home/me/a.mp4', 'https://x/v', null, 'Title'), (error) => String(error) === text, name);
    assert.deepEqual(bridge.calls[0], { cmd: 'import_local_video', args: { sourcePath: '/home/me/a.mp4', sourceUrl: 'https://x/v', sourceTitle: 'Title' } });
    const saved = bridge.calls.filter((call) => call.cmd === 'save_local_video').map((call) => call.args.video);
    assert.deepEqual(saved, [{ ...imported, status: 'prepare_failed', analysis_error: text, prepared_at: null }], name);
  }
  const bridge = installFakeBridge({ import_local_video: () => { throw 'Unsupported video type.'; } });
  await assert.rejects(importAndPrepareVideo('/x.avi', null, null, null), (error) => error === 'Unsupported video type.');
  assert.deepEqual(bridge.commands(), ['import_local_video']);
});

test('a failed retry keeps the earlier frames only while the evidence folder was not emptied', async (t) => {
  captureConsole(t);
  const earlier = { ...VIDEO, status: 'prepare_failed', frames: [{ time_seconds: 1, path: '/e/frame_01.jpg' }], thumbnail_path: '/e/frame_01.jpg', prepared_at: '2024-01-01T00:00:00Z' };
  const cases = [
    { name: 'before the folder is emptied', tools: { probe: { code: 1, stdout: '', stderr: 'bad file' } },
      frames: earlier.frames, thumbnail: '/e/frame_01.jpg', error: 'Error: bad file' },
    { name: 'after the folder is emptied', tools: { cuts: '', badTimes: [0.5, 0, 2], probe: { code: 0, stdout: JSON.stringify({ format: { duration: '3' } }), stderr: '' } },
      frames: [], thumbnail: null, error: 'Error: FFmpeg could not extract any representative frames from this video.' },
  ];
  for (const item of cases) {
    resetPageState();
    PageState.videos = [structuredClone(earlier)];
    const bridge = installFakeBridge(tools(item.tools).handlers);
    await retryPreparation('v1');
    const saved = bridge.calls.filter((call) => call.cmd === 'save_local_video').map((call) => call.args.video);
    assert.equal(saved.length, 2, item.name);
    assert.deepEqual([saved[0].status, saved[0].frames, saved[0].thumbnail_path, saved[0].prepared_at], ['preparing', [], null, null]);
    assert.deepEqual(saved[1], { ...earlier, status: 'prepare_failed', analysis_error: item.error, frames: item.frames, thumbnail_path: item.thumbnail }, item.name);
    assert.deepEqual(PageState.videos[0], saved[1]);
  }
});
