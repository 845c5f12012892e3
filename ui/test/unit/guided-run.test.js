// The guided plan run and the resume of a pending Blueprint job under the mocked clock: each
// poll waits before it asks, stops at its limit, and a run whose progress page is no longer on
// screen reports its failure in an alert, in the failure's text form.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge } from './fake-bridge.js';
import { drive, flush } from './mock-clock.js';
import { PageState, resetPageState } from '../../src/common/state.js';
import { runGuidedPlan } from '../../src/guided/guided-run.js';
import { planOptions } from '../../src/guided/plan-form.js';
import { resumeBlueprintJob } from '../../src/blueprints/blueprint-jobs.js';

const SOURCE_URL = 'https://video.example/watch?v=9';
// As the library stores them: a prepared video, and the same video once its analysis is done.
const PREPARED = {
  video_id: 'v9', original_filename: 'source_video.mp4', stored_filename: 'v9.mp4', display_name: 'Source video', stored_path: '/data/videos/v9.mp4',
  source_url: SOURCE_URL, imported_at: '2026-12-01T10:00:00Z', status: 'ready', duration_seconds: 42, width: 360, height: 640, codec: 'h264', fps: 25,
  file_size_bytes: 1000, content_sha256: 'ab', frames: [{ time_seconds: 1, path: '/data/evidence/v9/frame_01.jpg' }], thumbnail_path: '/data/evidence/v9/frame_01.jpg',
  prepared_at: '2026-12-01T10:00:05Z', shot_boundaries: [0, 42],
};
const ANALYSED = { ...PREPARED, status: 'tessary_ready', analysis_job_uuid: 'analysis-job-1', analyzed_at: '2026-12-01T10:05:00Z', tessary: { primary_format: { format_name: 'UGC' }, shot_map: [] } };

// The progress page is not on screen (another page replaced it): updates are skipped and the
// failure goes to an alert.
function offScreen(t) {
  const alerts = [];
  globalThis.document = { getElementById: () => null, querySelector: () => null };
  globalThis.alert = (text) => alerts.push(text);
  t.after(() => {
    delete globalThis.document;
    delete globalThis.alert;
  });
  return alerts;
}

function runNative(overrides = {}) {
  return installFakeBridge({
    quote_video_analysis: { ok: true, duration_seconds: 42, quote: { credits: 3 } },
    authorize_video_analysis: { ok: true, request_uuid: 'analysis-req', authorization: { payment_source: 'platform_credits' } },
    ensure_evidence_directory: '/data/evidence/v9/',
    // A source without sound: the speech track cannot be made and transcription is skipped.
    'plugin:shell|execute': { code: 1, stdout: '', stderr: 'Output file does not contain any stream' },
    remove_analysis_audio: { ok: true, removed: false },
    create_video_analysis: { ok: true, job: { job_uuid: 'analysis-job-1', status: 'queued' } },
    sync_video_analysis: { ...PREPARED, status: 'analyzing', analysis_job_uuid: 'analysis-job-1' },
    desktop_products: { products_services: [] },
    desktop_formats: { formats: [{ id: 4, name: 'ugc' }] },
    authorize_blueprint_generation: { ok: true, request_uuid: 'bp-req' },
    create_blueprint_job: { ok: true, job: { job_uuid: 'bp-job', status: 'queued' } },
    blueprint_job_status: { ok: true, job: { job_uuid: 'bp-job', status: 'processing', error_message: null } },
    blueprint_job_result: { ok: true, blueprint: { title: 'Plan', scenes: [] } },
    list_local_blueprints: [],
    save_local_blueprint: { ok: true },
    quote_video_plan: { ok: true, covered: true, required_credits: 20, balance_credits: 100 },
    authorize_production_guide: { ok: true, request_uuid: 'g-req' },
    create_production_guide_job: { ok: true, job: { job_uuid: 'g-job', status: 'queued' } },
    production_guide_job_status: { ok: true, job: { job_uuid: 'g-job', status: 'processing', error_message: null } },
    ...overrides,
  });
}

const runInput = (extra) => ({
  platform: 'self_shoot', options: planOptions('self_shoot'), sourceVideoId: null, url: null, localPath: null, productId: 'none', productName: 'your product', ...extra,
});

// The first check of a poll comes only after its wait.
async function assertWaitsBeforeFirstCheck(t, bridge, command, ms) {
  const checks = () => bridge.commands().filter((cmd) => cmd === command).length;
  await flush();
  assert.equal(checks(), 0, `${command} before the wait`);
  t.mock.timers.tick(ms - 1);
  await flush();
  assert.equal(checks(), 0, `${command} 1 ms before the wait ends`);
  t.mock.timers.tick(1);
  await flush();
  assert.equal(checks(), 1, `${command} once the wait ends`);
}

// How far a case's run gets before its poll starts, with the earlier polls answered at once.
const pollCases = [
  {
    name: 'the analysis asks 240 times, 2 s apart',
    library: [PREPARED],
    input: { url: SOURCE_URL },
    command: 'sync_video_analysis',
    limit: 240,
    waitMs: 2000,
    text: 'Error: Video analysis timed out.',
  },
  {
    name: 'the Blueprint job is checked 900 times, 2 s apart',
    library: [ANALYSED],
    input: { sourceVideoId: 'v9' },
    command: 'blueprint_job_status',
    limit: 900,
    waitMs: 2000,
    text: 'Error: Blueprint generation timed out.',
  },
  {
    name: 'the guide job is checked 180 times, 1.5 s apart',
    library: [ANALYSED],
    input: { sourceVideoId: 'v9' },
    overrides: { blueprint_job_status: { ok: true, job: { job_uuid: 'bp-job', status: 'completed', error_message: null } } },
    before: ['blueprint_job_status', 2000],
    command: 'production_guide_job_status',
    limit: 180,
    waitMs: 1500,
    text: 'Error: Production Guide generation timed out.',
  },
];

for (const item of pollCases) {
  test(`${item.name}, then stops with its time-out`, async (t) => {
    resetPageState();
    PageState.videos = structuredClone(item.library);
    const alerts = offScreen(t);
    t.mock.timers.enable({ apis: ['setTimeout'] });
    const bridge = runNative(item.overrides);
    const run = runGuidedPlan(runInput(item.input));
    if (item.before) {
      await flush();
      t.mock.timers.tick(item.before[1]);
    }
    await assertWaitsBeforeFirstCheck(t, bridge, item.command, item.waitMs);
    const outcome = await drive(t, run, item.limit + 20);
    assert.deepEqual(outcome, { value: undefined }, 'the run ends by itself');
    assert.equal(bridge.commands().filter((cmd) => cmd === item.command).length, item.limit);
    assert.deepEqual(alerts, [item.text]);
  });
}

test('the analysis inside the run skips transcription without sound, cleans up, and goes on once the Tessary is ready', async (t) => {
  resetPageState();
  PageState.videos = [structuredClone(PREPARED)];
  const alerts = offScreen(t);
  t.mock.timers.enable({ apis: ['setTimeout'] });
  let syncs = 0;
  const bridge = runNative({
    sync_video_analysis: () => { syncs += 1; return syncs < 3 ? { ...PREPARED, status: 'analyzing' } : ANALYSED; },
    blueprint_job_status: { ok: true, job: { job_uuid: 'bp-job', status: 'failed', error_message: 'The writer is unavailable.' } },
  });
  const outcome = await drive(t, runGuidedPlan(runInput({ url: SOURCE_URL })));
  assert.deepEqual(outcome, { value: undefined });
  const commands = bridge.commands();
  assert.deepEqual(commands.slice(0, commands.indexOf('desktop_products')), [
    'quote_video_analysis', 'authorize_video_analysis', 'ensure_evidence_directory', 'plugin:shell|execute', 'remove_analysis_audio',
    'create_video_analysis', 'sync_video_analysis', 'sync_video_analysis', 'sync_video_analysis',
  ]);
  const [audio] = bridge.calls.filter((call) => call.cmd === 'plugin:shell|execute');
  assert.deepEqual(audio.args.args, ['-hide_banner', '-loglevel', 'error', '-y', '-i', '/data/videos/v9.mp4', '-vn', '-ac', '1', '-ar', '16000', '-c:a', 'pcm_s16le', '/data/evidence/v9/analysis_audio.wav']);
  assert.deepEqual(bridge.calls.find((call) => call.cmd === 'remove_analysis_audio').args, { audioPath: '/data/evidence/v9/analysis_audio.wav' });
  assert.equal(PageState.videos[0].status, 'tessary_ready', 'the synced record replaces the library entry');
  assert.equal(bridge.calls.find((call) => call.cmd === 'create_blueprint_job').args.formatId, 4);
  // The job's own failure text is an error of the run: its text form.
  assert.deepEqual(alerts, ['Error: The writer is unavailable.']);
});

test('a command that fails inside the run is reported as it came, without a prefix', async (t) => {
  resetPageState();
  PageState.videos = [structuredClone(ANALYSED)];
  const alerts = offScreen(t);
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const bridge = runNative({ authorize_blueprint_generation: () => { throw 'KV_INSUFFICIENT_CREDITS::You need 40 more credits.'; } });
  const outcome = await drive(t, runGuidedPlan(runInput({ sourceVideoId: 'v9' })));
  assert.deepEqual(outcome, { value: undefined });
  assert.equal(bridge.commands().includes('create_blueprint_job'), false);
  assert.deepEqual(alerts, ['KV_INSUFFICIENT_CREDITS::You need 40 more credits.']);
});

// The processing page of a resumed job, reduced to what the resume writes: its status line.
function processingPage(t) {
  const shown = [];
  const line = {
    set textContent(text) { shown.push(text); },
    get textContent() { return shown.at(-1); },
  };
  const page = { innerHTML: '', querySelector: () => null };
  globalThis.document = {
    getElementById: (id) => (id === 'page' ? page : null),
    querySelector: (selector) => (selector === '[data-bp-processing-status]' ? line : null),
  };
  t.after(() => { delete globalThis.document; });
  return { shown, page };
}

const CONTEXT = {
  source_type: 'single_tessary', source_video: { video_id: 'v9', display_name: 'Source video', original_filename: 'source_video.mp4' },
  comparison_id: null, product_service_id: 7, product_name: 'Mug', format: { id: 4, name: 'UGC' },
};

test('a resumed job is checked 900 times, 2 s apart, each status on the line, then the resume gives up with its text', async (t) => {
  resetPageState();
  const { shown, page } = processingPage(t);
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const statuses = ['queued', 'processing', 'writing'];
  let checks = 0;
  const bridge = installFakeBridge({
    script_review_request: { job_status: 'processing', context: CONTEXT, review: null },
    blueprint_job_status: () => {
      checks += 1;
      return { ok: true, job: { job_uuid: 'bp-job', status: statuses[Math.min(checks, statuses.length) - 1], error_message: null } };
    },
  });
  const run = resumeBlueprintJob('bp-job');
  await assertWaitsBeforeFirstCheck(t, bridge, 'blueprint_job_status', 2000);
  assert.match(page.innerHTML, /Adapting the Tessary to your selected Product\/Service\./);
  t.mock.timers.tick(2000);
  await flush();
  t.mock.timers.tick(2000);
  await flush();
  assert.deepEqual(shown.slice(0, 4), [
    'Your script is confirmed. Preparing scenes and production directions…',
    'Waiting for Blueprint worker…',
    'Preparing scenes and production directions from your confirmed script…',
    'writing',
  ]);
  const outcome = await drive(t, run, 920);
  assert.equal(checks, 900);
  assert.equal(outcome.error.message, 'Scene planning is still running. Return to Blueprints to continue.');
});

test('a resumed job that completes is saved with its context and opened; one that fails gives its text', async (t) => {
  const cases = [
    { status: { status: 'completed' }, opened: true },
    { status: { status: 'failed', error_message: null }, error: 'Scene planning failed.' },
    { status: { status: 'failed', error_message: 'Scenes could not be planned.' }, error: 'Scenes could not be planned.' },
  ];
  for (const item of cases) {
    resetPageState();
    const saved = [];
    const { shown } = processingPage(t);
    t.mock.timers.reset();
    t.mock.timers.enable({ apis: ['setTimeout'] });
    const jobUuid = `bp-job-${item.status.status}-${item.error ?? ''}`;
    installFakeBridge({
      script_review_request: { job_status: 'processing', context: CONTEXT, review: null },
      blueprint_job_status: { ok: true, job: { job_uuid: jobUuid, ...item.status } },
      blueprint_job_result: { ok: true, blueprint: { title: 'Mug plan', scenes: [] } },
      list_local_blueprints: () => structuredClone(saved),
      save_local_blueprint: ({ blueprint }) => { saved.unshift(blueprint); return { ok: true }; },
    });
    // The opened Blueprint view draws into the page; only the route matters here.
    const outcome = await drive(t, resumeBlueprintJob(jobUuid));
    if (item.opened) {
      assert.equal(shown.at(-1), 'Blueprint ready. Opening your saved plan…');
      assert.equal(saved.length, 1);
      assert.deepEqual([saved[0].job_uuid, saved[0].product_service_id, saved[0].product_service_mode, saved[0].product_service_name, saved[0].format_id, saved[0].format_name, saved[0].source_video_ids],
        [jobUuid, 7, 'selected', 'Mug', 4, 'UGC', ['v9']]);
      assert.deepEqual([PageState.route, PageState.blueprintId], ['blueprint_view', saved[0].blueprint_id]);
    } else {
      assert.equal(outcome.error.message, item.error);
      assert.equal(saved.length, 0);
    }
  }
});
