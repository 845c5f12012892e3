// Parsing and ordering of the companion-tool runs of the library: metadata, cuts, samples,
// downloader output and errors, and which addresses may reach the downloader at all.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge, captureConsole } from './fake-bridge.js';
import { readMediaMetadata } from '../../src/library/media-metadata.js';
import { cutList, detectedSceneTimes, frameCandidates, sampleTimes, spreadSampleTimes } from '../../src/library/shot-cuts.js';
import {
  downloaderError, downloaderOutputTemplate, downloadWebVideo, probeWebVideo, readDownloaderResult, readProbeResult,
} from '../../src/library/downloader.js';
import { evidenceFrameArgs, secondsText, webDownloadArgs, webProbeArgs } from '../../src/library/tool-lines.js';
import { durationLimitMessage, findImportedVideoByUrl } from '../../src/library/import-rules.js';

const probe = (format, streams) => JSON.stringify({ format, streams });

test('readMediaMetadata reads the six fields from ffprobe JSON', () => {
  const video = { codec_type: 'video', codec_name: 'h264', width: 1080, height: 1920, avg_frame_rate: '30000/1001', duration: '9.5' };
  const cases = [
    { name: 'full', text: probe({ duration: '10.000000', size: '12345' }, [{ codec_type: 'audio' }, video]),
      expected: { duration_seconds: 10, width: 1080, height: 1920, codec: 'h264', fps: 30000 / 1001, file_size_bytes: 12345 } },
    { name: 'stream duration when the format has none', text: probe({}, [video]),
      expected: { duration_seconds: 9.5, width: 1080, height: 1920, codec: 'h264', fps: 30000 / 1001, file_size_bytes: 0 } },
    { name: 'no video stream', text: probe({ duration: 'N/A' }, [{ codec_type: 'audio', duration: '3' }]),
      expected: { duration_seconds: 0, width: 0, height: 0, codec: null, fps: null, file_size_bytes: 0 } },
    { name: '0/0 average rate wins over r_frame_rate', text: probe({}, [{ codec_type: 'video', avg_frame_rate: '0/0', r_frame_rate: '25/1' }]),
      expected: { duration_seconds: 0, width: 0, height: 0, codec: null, fps: null, file_size_bytes: 0 } },
    { name: 'r_frame_rate when the average is absent', text: probe({}, [{ codec_type: 'video', r_frame_rate: '25/1' }]),
      expected: { duration_seconds: 0, width: 0, height: 0, codec: null, fps: 25, file_size_bytes: 0 } },
    { name: 'zero denominator gives the numerator', text: probe({}, [{ codec_type: 'video', avg_frame_rate: '24/0' }]),
      expected: { duration_seconds: 0, width: 0, height: 0, codec: null, fps: 24, file_size_bytes: 0 } },
    { name: 'a plain rate', text: probe({}, [{ codec_type: 'video', avg_frame_rate: '12.5' }]),
      expected: { duration_seconds: 0, width: 0, height: 0, codec: null, fps: 12.5, file_size_bytes: 0 } },
  ];
  for (const { name, text, expected } of cases) assert.deepEqual(readMediaMetadata(text), expected, name);
  assert.throws(() => readMediaMetadata('not json'), SyntaxError);
});

test('the cut list drops times near either end and within the margin of the previous detection', () => {
  const cases = [
    { detected: [0.10, 0.50, 0.58, 9.95], duration: 10, cuts: [0, 0.5] },
    { detected: [], duration: 10, cuts: [0] },
    { detected: [4], duration: 10, cuts: [0, 4] },
    { detected: [3, 3.1, 3.3, 6], duration: 10, cuts: [0, 3, 3.3, 6] },
  ];
  for (const { detected, duration, cuts } of cases) assert.deepEqual(cutList(detected, duration), cuts, JSON.stringify(detected));
  const stderr = '[Parsed_showinfo_1 @ 0x1] n:0 pts:512 pts_time:2.002 duration:1\n[Parsed_showinfo_1] n:1 pts_time:4.5 pos:9\n';
  assert.deepEqual(detectedSceneTimes(stderr), [2.002, 4.5]);
});

test('sample times: shot middles, or spread times for a single shot', () => {
  const spread = [
    { duration: 0, times: [0] }, { duration: 3, times: [0.5] }, { duration: 2, times: [0.4] },
    { duration: 7, times: [0, 6.65] }, { duration: 'x', times: [0] },
  ];
  for (const { duration, times } of spread) {
    const got = spreadSampleTimes(duration, 12);
    assert.equal(got.length, times.length, String(duration));
    got.forEach((value, index) => assert.ok(Math.abs(value - times[index]) < 1e-9, `${duration}: ${got}`));
  }
  const thirty = spreadSampleTimes(30, 12);
  assert.equal(thirty.length, 6);
  assert.equal(thirty[0], 0);
  assert.ok(Math.abs(thirty[5] - 29.25) < 1e-9);
  assert.equal(spreadSampleTimes(56, 12).length, 12);
  assert.equal(spreadSampleTimes(500, 12).length, 12);
  assert.deepEqual(sampleTimes([0, 4], 10), [2, 7]);
  assert.deepEqual(sampleTimes([0, 1.2345], 3.3333), [0.617, 2.284]);
  assert.deepEqual(frameCandidates(4), [4, 3.5, 2.5]);
  assert.deepEqual(frameCandidates(0.4), [0.4, 0]);
  assert.deepEqual(frameCandidates(0), [0]);
});

test('seconds are written in their shortest decimal form', () => {
  for (const [value, text] of [[0, '0'], [-0, '0'], [1.5, '1.5'], [12.345, '12.345'], [7, '7']]) assert.equal(secondsText(value), text);
  assert.deepEqual(evidenceFrameArgs('/v.mp4', 1.5, '/e/frame_01.jpg').slice(4, 6), ['-ss', '1.5']);
  assert.equal(evidenceFrameArgs('/v.mp4', 0, '/f')[11], 'scale=min(768\\,iw):-2:flags=lanczos,format=yuvj420p');
});

test('downloaderError maps yt-dlp errors in order', () => {
  const blocked = 'BLOCKED';
  const cases = [
    ['HTTP Error 403: Forbidden', blocked],
    ['ERROR: forbidden by the site', blocked],
    ['ERROR: Unsupported URL: https://x', 'Kelvaro does not support downloads from this website. Try a YouTube, TikTok, Instagram, Facebook, or other supported video URL.'],
    ['deno crashed. Unsupported URL', "Kelvaro's downloader runtime is unavailable. Reinstall or update Kelvaro."],
    ['yt-dlp: error: no such option: --js-runtimes', "Kelvaro's downloader runtime is unavailable. Reinstall or update Kelvaro."],
    ['Temporary failure in name resolution', 'Kelvaro does not support downloads from this website. Try a YouTube, TikTok, Instagram, Facebook, or other supported video URL.'],
    ['ERROR: something else', 'Kelvaro could not download this video. Check the URL and try again.'],
    ['', 'Kelvaro could not download this video. Check the URL and try again.'],
  ];
  for (const [stderr, expected] of cases) assert.equal(downloaderError(stderr, blocked), expected, stderr);
});

test('downloader output: the probe line and the last usable KV_META line', (t) => {
  const logs = captureConsole(t);
  assert.deepEqual(readProbeResult('noise\nKV_PRE:12.5\t"  A title "\r\n'), { duration: 12.5, title: 'A title' });
  assert.deepEqual(readProbeResult('KV_PRE:1\t"first"\nKV_PRE:null\tnull\n'), { duration: 0, title: null });
  assert.deepEqual(readProbeResult('KV_PRE:7'), { duration: 0, title: null });
  assert.deepEqual(readProbeResult('KV_PRE:x\t"t"'), { duration: 0, title: 't' });
  assert.deepEqual(readProbeResult(''), { duration: 0, title: null });

  const cases = [
    ['KV_META:"T"\t"/d/source_video.mp4"\n', { title: 'T', path: '/d/source_video.mp4' }],
    ['KV_META:"T"\tnull\n', { title: null, path: '' }],
    ['[download] done\n/d/source_video.mp4\n', { title: null, path: '/d/source_video.mp4' }],
    ['KV_META:"A"\t"/d/a.mp4"\nKV_META:broken\t"/d/b.mp4"\n', { title: 'A', path: '/d/a.mp4' }],
    ['KV_META:no tab\nlast line', { title: null, path: 'last line' }],
    ['', { title: null, path: '' }],
  ];
  for (const [stdout, expected] of cases) assert.deepEqual(readDownloaderResult(stdout), expected, stdout);
  assert.ok(logs.includes('Could not parse downloader metadata'));
  assert.equal(downloaderOutputTemplate('C:\\data\\dl\\'), 'C:/data/dl/source_video.%(ext)s');
  assert.equal(downloaderOutputTemplate('/data/dl'), '/data/dl/source_video.%(ext)s');
});

test('only absolute http(s) addresses reach the downloader', async () => {
  const unsupported = 'Error: Kelvaro does not support downloads from this website. Try a YouTube, TikTok, Instagram, Facebook, or other supported video URL.';
  const cases = [
    ['--exec=x', false], [' -o', false], ['ftp://h/v', false], ['javascript:x', false], ['example.com/v', false],
    ['', false], ['https://', false], ['https://x/v', true], ['HTTP://X/v', true], ['  https://x/v  ', true],
  ];
  for (const [url, runs] of cases) {
    const bridge = installFakeBridge({
      bundled_deno_path: '/app/deno',
      create_download_workspace: '/data/dl/1',
      'plugin:shell|execute': { code: 0, stdout: 'KV_PRE:3\t"t"\nKV_META:"t"\t"/data/dl/1/source_video.mp4"\n', stderr: '' },
    });
    let probeError = null;
    let downloadError = null;
    await probeWebVideo(url, '/app/deno').catch((error) => { probeError = String(error); });
    await downloadWebVideo(url, '/app/deno', 'blocked').catch((error) => { downloadError = String(error); });
    const runs_ = bridge.calls.filter((call) => call.cmd === 'plugin:shell|execute');
    if (runs) {
      assert.equal(probeError, null, url);
      assert.equal(runs_.length, 2, url);
      assert.equal(runs_[0].args.args.at(-1), url.trim());
      assert.deepEqual(runs_[0].args.args, webProbeArgs(url.trim(), '/app/deno'));
      assert.deepEqual(runs_[1].args.args, webDownloadArgs(url.trim(), '/app/deno', '/data/dl/1/source_video.%(ext)s'));
      assert.equal(runs_[0].args.program, 'binaries/yt-dlp');
    } else {
      assert.deepEqual(bridge.commands(), [], url);
      assert.equal(probeError, unsupported, url);
      assert.equal(downloadError, unsupported, url);
    }
  }
});

test('a failed probe or download carries the mapped text', async () => {
  installFakeBridge({
    create_download_workspace: '/data/dl/2',
    'plugin:shell|execute': { code: 1, stdout: '', stderr: 'ERROR: HTTP Error 403: Forbidden' },
  });
  await assert.rejects(probeWebVideo('https://x/v', '/d'), { message: 'The video host blocked this request. Try again shortly or update Kelvaro.' });
  await assert.rejects(downloadWebVideo('https://x/v', '/d', 'mine'), { message: 'mine', stderr: 'ERROR: HTTP Error 403: Forbidden' });
  installFakeBridge({});
  await assert.rejects(probeWebVideo('https://x/v', '/d'), { message: 'Kelvaro could not download this video. Check the URL and try again.' });
});

test('duplicate helpers: the duration message and addresses that count as already imported', () => {
  assert.equal(durationLimitMessage(301.4), 'This video is 301 seconds long, the maximum video size is 300 seconds. Please add a shorter length video.');
  assert.equal(durationLimitMessage('x'), 'This video is 0 seconds long, the maximum video size is 300 seconds. Please add a shorter length video.');
  const videos = [{ video_id: 'a', source_url: 'https://www.tiktok.com/@me/video/1?b=2&a=1' }, { video_id: 'b', source_url: null }];
  for (const url of [
    'https://tiktok.com/@me/video/1?a=1&b=2', 'https://WWW.TikTok.com/@me/video/1/?a=1&b=2&utm_source=x#frag',
    'https://tiktok.com/@me/video/1?fbclid=1&a=1&b=2&si=z',
  ]) assert.equal(findImportedVideoByUrl(url, videos)?.video_id, 'a', url);
  assert.equal(findImportedVideoByUrl('https://tiktok.com/@me/video/2', videos), null);
  assert.equal(findImportedVideoByUrl('', videos), null);
});
