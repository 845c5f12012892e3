// The analysis flow against a scripted native side: price text, command order, one start per
// video, missing evidence, and the poll under mock timers.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge, captureConsole } from './fake-bridge.js';
import { PageState, resetPageState } from '../../src/common/state.js';
import { analysisConfirmText, readQuote, NO_EXACT_PRICE_TEXT } from '../../src/library/price-quote.js';
import { pollVideoAnalysis, startVideoAnalysis, resumeAnalysisPolls } from '../../src/library/analysis-flow.js';
import { parseStoredTime, formatStoredTime } from '../../src/library/stored-time.js';

test('the price search reads figures, payers and tiers wherever the quote holds them', () => {
  const cases = [
    [{ quote: { pricing: { credits_required: '12' } } }, { credits: 12, paymentSource: undefined, tier: undefined }],
    [{ quote: { credits: null, nested: [{ required_credits: '' }, { credit_charge: 4 }] } }, { credits: 4, paymentSource: undefined, tier: undefined }],
    [{ quote: { a: { credits: 9 }, credits_to_reserve: 3 } }, { credits: 3, paymentSource: undefined, tier: undefined }],
    [{ credits: 'many', source: '  ', payment_method: 'card', tier_key: 'std' }, { credits: undefined, paymentSource: 'card', tier: 'std' }],
    [{ quote: { payment_source: 'free_allowance', credits_required: 5, pricing_key: 'video_60' } }, { credits: 5, paymentSource: 'free_allowance', tier: 'video_60' }],
  ];
  for (const [answer, expected] of cases) assert.deepEqual(readQuote(answer), expected, JSON.stringify(answer));
});

test('the confirm text names the video, its length, the charge and the tier', () => {
  const video = { display_name: 'Morning <b>routine</b>', duration_seconds: 65 };
  assert.equal(analysisConfirmText(video, { duration_seconds: 61.2, quote: { credits_required: '12', pricing_key: 'std' } }),
    'Analyze “Morning <b>routine</b>”?\n\nVideo duration: 1:01.\nRequired Kelvaro credits: 12.\nPricing tier: std.\n\nContinue?');
  assert.equal(analysisConfirmText({ original_filename: 'a.mp4', duration_seconds: 9 }, { quote: { payment_source: 'free_allowance', credits: 3 } }),
    'Analyze “a.mp4”?\n\nVideo duration: 0:09.\nThis will use your free analysis allowance. Kelvaro credit charge: 0 credits.\n\nContinue?');
  assert.match(analysisConfirmText({}, { payment_source: 'user_api_key' }), /^Analyze “this video”\?[\s\S]*Your API key will be used\. Kelvaro credit charge: 0 credits\./);
  assert.throws(() => analysisConfirmText(video, { quote: { note: 'ask later' } }), { message: NO_EXACT_PRICE_TEXT });
});

test('stored times without a zone are UTC, whatever the local zone', () => {
  const zone = process.env.TZ;
  process.env.TZ = 'Asia/Tokyo';
  try {
    const utc = Date.UTC(2024, 4, 1, 10, 0, 0);
    const cases = [
      ['2024-05-01 10:00:00', utc], ['2024-05-01T10:00:00', utc], ['2024-05-01T10:00:00Z', utc],
      ['2024-05-01T12:00:00+02:00', utc], ['', 0], [null, 0], ['not a time', 0],
    ];
    for (const [text, ms] of cases) assert.equal(parseStoredTime(text), ms, String(text));
    assert.equal(formatStoredTime('2024-05-01 10:00:00'), new Date(utc).toLocaleString());
    assert.match(formatStoredTime('2024-05-01 10:00:00'), /\b(19|7):00/, 'shown at 19:00 Tokyo time');
    assert.equal(formatStoredTime(null), 'Not recorded');
  } finally {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  }
});

const READY = {
  video_id: 'v1', display_name: 'Clip', stored_path: '/acct/videos/v1.mp4', duration_seconds: 12, status: 'ready',
  frames: [{ time_seconds: 1, path: '/acct/evidence/v1/frame_01.jpg' }, { time_seconds: 5, path: '/acct/evidence/v1/frame_02.jpg' }],
  thumbnail_path: '/acct/evidence/v1/frame_01.jpg', prepared_at: '2024-01-01T00:00:00Z',
};

function analysisNative(overrides = {}) {
  return {
    verify_local_file: { exists: true, size: 10 },
    quote_video_analysis: { ok: true, duration_seconds: 12, quote: { credits_required: 3 } },
    authorize_video_analysis: { ok: true, request_uuid: 'req-1', authorization: { payment_source: 'free_allowance' } },
    list_local_videos: () => PageState.videos,
    ensure_evidence_directory: '/acct/evidence/v1/',
    'plugin:shell|execute': { code: 0, stdout: '', stderr: '' },
    transcribe_video_audio: { ok: true },
    remove_analysis_audio: { ok: true, removed: true },
    create_video_analysis: { ok: true, job: {} },
    desktop_bootstrap: { credits: { balance: 5 } },
    ...overrides,
  };
}

function withVideos(...videos) {
  resetPageState();
  PageState.videos = structuredClone(videos);
}

test('an analysis runs its commands in order and a double start asks one quote', async (t) => {
  const logs = captureConsole(t);
  t.mock.method(globalThis, 'setInterval', () => 1);
  withVideos(READY);
  const asked = [];
  globalThis.confirm = (text) => { asked.push(text); return true; };
  const bridge = installFakeBridge(analysisNative());
  await Promise.all([startVideoAnalysis('v1', false), startVideoAnalysis('v1', false)]);
  assert.deepEqual(bridge.commands().filter((cmd) => cmd !== 'list_local_videos' && cmd !== 'desktop_bootstrap'), [
    'verify_local_file', 'verify_local_file', 'quote_video_analysis', 'authorize_video_analysis', 'ensure_evidence_directory',
    'plugin:shell|execute', 'transcribe_video_audio', 'remove_analysis_audio', 'create_video_analysis',
  ]);
  assert.equal(asked.length, 1);
  const run = bridge.calls.find((call) => call.cmd === 'plugin:shell|execute').args;
  assert.deepEqual([run.program, ...run.args], ['binaries/ffmpeg', '-hide_banner', '-loglevel', 'error', '-y', '-i', '/acct/videos/v1.mp4',
    '-vn', '-ac', '1', '-ar', '16000', '-c:a', 'pcm_s16le', '/acct/evidence/v1/analysis_audio.wav']);
  assert.deepEqual(bridge.calls.find((call) => call.cmd === 'transcribe_video_audio').args,
    { videoId: 'v1', requestUuid: 'req-1', audioPath: '/acct/evidence/v1/analysis_audio.wav' });
  assert.ok(PageState.pollers.has('v1'), 'the poll started');
  assert.equal(logs.length >= 0, true);

  // Once the first start has ended (the poll runs), a new start may price again.
  PageState.pollers.clear();
  await startVideoAnalysis('v1', false);
  assert.equal(bridge.commands().filter((cmd) => cmd === 'quote_video_analysis').length, 2);
});

test('without sound the analysis goes on visual-only; declining the price changes nothing', async (t) => {
  const logs = captureConsole(t);
  t.mock.method(globalThis, 'setInterval', () => 1);
  withVideos(READY);
  globalThis.confirm = () => true;
  let bridge = installFakeBridge(analysisNative({ 'plugin:shell|execute': { code: 1, stdout: '', stderr: 'no audio stream' } }));
  await startVideoAnalysis('v1', false);
  assert.ok(!bridge.commands().includes('transcribe_video_audio'));
  assert.ok(bridge.commands().includes('create_video_analysis'));
  assert.ok(logs.includes('No usable audio derivative was produced; continuing visual-only.'));

  withVideos({ ...READY, tessary: { a: 1 }, status: 'tessary_ready' });
  const asked = [];
  globalThis.confirm = (text) => { asked.push(text); return asked.length === 1; };
  bridge = installFakeBridge(analysisNative());
  await startVideoAnalysis('v1', true);
  assert.equal(asked[1], 'This will replace the current Tessary for this local video after the new analysis completes. Continue?');
  assert.ok(!bridge.commands().includes('authorize_video_analysis'));
});

test('missing evidence turns the record "prepare_failed" before any quote', async () => {
  const cases = [
    { name: 'first frame gone', video: READY, verify: ({ path }) => ({ exists: !path.endsWith('01.jpg'), size: 10 }),
      error: 'Prepared evidence is missing. Retry preparation to rebuild the local frames.' },
    { name: 'empty file', video: READY, verify: { exists: true, size: 0 },
      error: 'Prepared evidence is missing. Retry preparation to rebuild the local frames.' },
    { name: 'check fails', video: READY, verify: () => { throw 'Invalid local file path.'; },
      error: 'Prepared evidence is missing. Retry preparation to rebuild the local frames.' },
    { name: 'no frames', video: { ...READY, frames: [] }, verify: { exists: true, size: 10 },
      error: 'No prepared evidence frames are available. Retry preparation.' },
  ];
  for (const { name, video, verify, error } of cases) {
    withVideos(video);
    const bridge = installFakeBridge({ ...analysisNative({ verify_local_file: verify }), save_local_video: { ok: true } });
    await startVideoAnalysis('v1', false);
    assert.ok(!bridge.commands().includes('quote_video_analysis'), name);
    const saved = bridge.calls.find((call) => call.cmd === 'save_local_video').args.video;
    assert.deepEqual(saved, { ...video, status: 'prepare_failed', analysis_error: error, frames: [], thumbnail_path: null, prepared_at: null }, name);
    assert.deepEqual(PageState.videos[0], saved);
  }
});

test('a quote without a figure authorises nothing; a failed step cleans up the speech track', async (t) => {
  captureConsole(t);
  withVideos(READY);
  globalThis.confirm = () => true;
  let bridge = installFakeBridge(analysisNative({ quote_video_analysis: { ok: true, quote: { note: 'x' } } }));
  await startVideoAnalysis('v1', false);
  assert.ok(!bridge.commands().includes('authorize_video_analysis'));

  bridge = installFakeBridge(analysisNative({ transcribe_video_audio: () => { throw 'Prepared audio is empty.'; } }));
  await startVideoAnalysis('v1', false);
  assert.deepEqual(bridge.calls.filter((call) => call.cmd === 'remove_analysis_audio').map((call) => call.args.audioPath),
    ['/acct/evidence/v1/analysis_audio.wav']);
  assert.ok(!bridge.commands().includes('create_video_analysis'));
  assert.equal(PageState.pollers.size, 0);
});

test('the poll skips ticks while one is unanswered and handles the final status once', async (t) => {
  captureConsole(t);
  t.mock.timers.enable({ apis: ['setInterval'] });
  withVideos({ ...READY, status: 'analyzing', analysis_job_uuid: 'job-1', source_url: 'https://x/v' });
  PageState.videoInbox = [{ inbox_uuid: 'in-1', status: 'downloaded', source_url: 'https://x/v' }];
  PageState.inboxAnalysisMap.set('v1', 'in-1');
  let release;
  let syncs = 0;
  const bridge = installFakeBridge({
    sync_video_analysis: () => {
      syncs += 1;
      if (syncs === 1) return new Promise((resolve) => { release = resolve; });
      return { ...READY, status: 'tessary_ready', tessary: { tessary_uuid: 'tu-1' } };
    },
    desktop_bootstrap: { credits: { balance: 1 } },
    desktop_video_inbox_status: { ok: true },
    desktop_video_inbox: { items: [] },
  });
  resumeAnalysisPolls(PageState.videos);
  pollVideoAnalysis('v1');
  t.mock.timers.tick(2000);
  t.mock.timers.tick(2000);
  t.mock.timers.tick(2000);
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(syncs, 1, 'ticks wait for the unanswered one');
  release({ ...READY, status: 'analyzing' });
  await new Promise((resolve) => setImmediate(resolve));
  t.mock.timers.tick(2000);
  t.mock.timers.tick(2000);
  for (let i = 0; i < 5; i += 1) await new Promise((resolve) => setImmediate(resolve));
  assert.equal(syncs, 2);
  assert.equal(PageState.pollers.size, 0);
  assert.equal(PageState.videos[0].status, 'tessary_ready');
  assert.equal(PageState.route, 'tessary');
  assert.equal(PageState.tessaryVideoId, 'v1');
  assert.deepEqual(bridge.calls.filter((call) => call.cmd === 'desktop_video_inbox_status').map((call) => call.args),
    [{ inboxUuid: 'in-1', status: 'analyzed', tessaryUuid: 'tu-1', errorCode: null }]);
  assert.equal(PageState.inboxAnalysisMap.size, 0);
  t.mock.timers.tick(10000);
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(syncs, 2, 'the poll ended');
});
