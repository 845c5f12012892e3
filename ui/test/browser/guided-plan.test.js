import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const HOSTILE = '<img src=x onerror="window.__pwned=1">';
const analysedVideo = {
  video_id: 'v1', original_filename: 'ref.mp4', display_name: HOSTILE, stored_path: '/s/v1.mp4', status: 'tessary_ready',
  source_url: 'https://video.example/watch?v=1', duration_seconds: 42, frames: [], shot_boundaries: [0, 5],
  tessary: { primary_format: { format_name: 'UGC' } },
};
const longVideo = { ...analysedVideo, video_id: 'v2', source_url: 'https://video.example/long', duration_seconds: 180.5, display_name: 'Long' };

function planAccount(overrides = {}) {
  const state = { blueprints: [], guides: [], reviewStatus: 'awaiting_script', blueprintPolls: 0 };
  const handlers = signedInAccount({
    list_local_videos: [analysedVideo, longVideo],
    desktop_products: { products_services: [{ id: 7, name: 'Mug', company_name: 'Acme', images: [] }] },
    desktop_formats: { formats: [{ id: 2, name: 'ugc' }] },
    quote_video_plan: (args) => ({ ok: true, covered: true, required_credits: args.includeAnalysis ? 90 : 40, balance_credits: 240 }),
    authorize_blueprint_generation: { request_uuid: 'bp-req' },
    create_blueprint_job: { job: { job_uuid: 'bp-job' } },
    blueprint_job_status: () => {
      state.blueprintPolls += 1;
      return { job: { status: state.blueprintPolls === 1 ? state.reviewStatus : 'completed' } };
    },
    script_review_request: ({ action }) => {
      if (action === 'confirm') { state.reviewStatus = 'processing'; return { review: { draft: { turns: [] }, revision: 2 }, job_status: 'queued' }; }
      if (action === 'list') return { jobs: [] };
      return { review: { draft: { turns: [{ id: 't1', speaker_id: 'host', text: 'Hello.' }] }, revision: 1, claims: [], sources: [], history: [] }, job_status: 'awaiting_script' };
    },
    blueprint_job_result: { blueprint: { title: 'Mug plan', scenes: [] } },
    list_local_blueprints: () => state.blueprints,
    save_local_blueprint: ({ blueprint }) => { state.blueprints.unshift(blueprint); return { ok: true }; },
    authorize_production_guide: { request_uuid: 'g-req' },
    create_production_guide_job: { job: { job_uuid: 'g-job' } },
    production_guide_job_status: { job: { status: 'completed' } },
    production_guide_job_result: { production_guide_id: 'guide-1', guide: { scenes: [] } },
    // As the store does: a known id is replaced in place, a new one goes first.
    save_local_production_guide: ({ guide }) => {
      const at = state.guides.findIndex((item) => item.production_guide_id === guide.production_guide_id);
      if (at >= 0) state.guides[at] = guide; else state.guides.unshift(guide);
      return { ok: true };
    },
    list_local_production_guides: () => state.guides,
    ...overrides,
  });
  return { handlers, state };
}

async function openForm(handlers) {
  const session = await harness.open({ native: new NativeDouble(handlers) });
  await session.page.waitForSelector('[data-reverse-form].reverse-compact');
  return session;
}

const next = (page) => page.click('[data-reverse-next]');

async function answer(page, { source, product = 'none' }) {
  await next(page);
  await next(page);
  if (source.existing) {
    await page.click('[data-reverse-source="existing"]');
    await page.selectOption('[data-reverse-existing]', source.existing);
  } else if (source.upload) {
    await page.click('[data-reverse-source="upload"]');
    await page.waitForSelector('[data-reverse-remove]');
  } else {
    await page.click('[data-reverse-source="url"]');
    await page.fill('[data-reverse-url]', source.url);
  }
  await next(page);
  if (product === 'none') await page.click('[data-reverse-product-method="none"]');
  else {
    await page.click('[data-reverse-product-method="existing"]');
    await waitFor(() => page.locator('[data-reverse-product] option[value="7"]').count().then((n) => n === 1), 'products');
    await page.selectOption('[data-reverse-product]', String(product));
  }
  await next(page);
}

test('the wizard checks each step, refuses what Start cannot take, and prices without analysis for a saved Tessary', async () => {
  const { handlers } = planAccount();
  const { page, native, context } = await openForm(handlers);
  try {
    assert.equal(await page.textContent('[data-reverse-progress]'), 'Step 1 of 4');
    assert.equal(await page.locator('.coming-soon').isDisabled(), true);
    assert.equal(await page.locator('[data-reverse-back]').isHidden(), true);
    await next(page);
    await page.click('[data-reverse-editor="self_shoot"]');
    assert.equal(await page.textContent('[data-reverse-progress]'), 'Step 2 of 4', 'a destination change keeps the step');
    await next(page);
    await page.click('[data-reverse-source="url"]');
    await page.fill('[data-reverse-url]', 'https://a.example/1 https://a.example/2');
    assert.equal(await page.locator('[data-reverse-next]').isDisabled(), true, 'one address at a time');
    await page.fill('[data-reverse-url]', 'https://video.example/long');
    await next(page);
    assert.equal(await page.textContent('[data-reverse-next]'), 'Review');
    assert.equal(await page.locator('[data-reverse-next]').isDisabled(), true, 'no product yet');
    await page.click('[data-reverse-product-method="existing"]');
    await waitFor(() => page.locator('[data-reverse-product] option[value="7"]').count().then((n) => n === 1), 'products');
    await page.selectOption('[data-reverse-product]', '7');
    await next(page);
    assert.equal(await page.textContent('[data-reverse-progress]'), 'Review your answers');
    const rows = await page.$$eval('.reverse-summary-row strong', (items) => items.map((item) => item.textContent));
    assert.deepEqual(rows, ['Record Myself', 'Another editor', 'https://video.example/long', 'Mug — Acme']);

    await page.click('[data-reverse-start]');
    await waitFor(() => page.textContent('#reverse-status').then((t) => t === 'Create Production Guide requires a video with a known duration of 180 seconds or less.'), 'duration refused');
    assert.equal(native.callsOf('quote_video_plan').length, 0);

    await page.click('[data-reverse-edit="2"]');
    await page.click('[data-reverse-source="existing"]');
    await page.selectOption('[data-reverse-existing]', 'v1');
    assert.equal(await page.textContent('[data-reverse-next]'), 'Save and return to summary');
    await next(page);
    await page.click('[data-reverse-start]');
    await page.waitForSelector('.sw-choice-overlay');
    const body = await page.textContent('.sw-choice-body');
    assert.match(body, /^40 credits estimated for adapting your saved Tessary and creating the guide\./);
    const [quote] = native.callsOf('quote_video_plan');
    assert.deepEqual(quote, { durationSeconds: 42, platformKey: 'self_shoot', presenter: 'no_avatar', masterVisual: false, sceneReferences: false, sceneCount: 0, includeAnalysis: false, includeBlueprint: true, reuseAvatar: false, includeGuide: true, avatarOptionCount: 0 });
    await page.click('.sw-choice-overlay >> text=Cancel');
    assert.equal(await page.textContent('[data-reverse-progress]'), 'Review your answers');
    await waitFor(() => page.locator('[data-reverse-start]').isEnabled(), 'Start enabled again');
    assert.equal(await page.locator('#reverse-status').isHidden(), true, 'nothing is being checked any more');
    assert.equal(native.callsOf('authorize_blueprint_generation').length, 0);

    native.set({ quote_video_plan: { ok: true, covered: false, required_credits: 300, balance_credits: 20, shortfall_credits: 280 } });
    await page.click('[data-reverse-start]');
    await waitFor(() => page.textContent('#reverse-status').then((t) => t.startsWith('The selected work needs about 300 credits. Your balance is 20; the shortfall is 280.')), 'shortfall');
    assert.equal(await page.locator('#reverse-status [data-commerce-link="credits"]').count(), 1, 'Buy Credits for the plan shortfall');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  } finally {
    await context.close();
  }
});

test('a run from a saved Tessary confirms the script and opens the saved guide; closing the review pauses into the list', async () => {
  const { handlers, state } = planAccount();
  const { page, native, context } = await openForm(handlers);
  try {
    await answer(page, { source: { existing: 'v1' }, product: 7 });
    await page.click('[data-reverse-start]');
    await page.click('.sw-choice-overlay >> text=Submit and start');
    await page.waitForSelector('[data-guided-run]');
    assert.match(await page.textContent('[data-guided-run] .page-title'), /^Preparing your CapCut Production Guide$/);
    await page.waitForSelector('.sr-overlay', { timeout: 15000 });
    await page.click('[data-sr-confirm]');
    await waitFor(() => state.guides.length === 1, 'guide saved', 20000);
    await page.waitForSelector('#page .capcut-workspace');
    const [blueprint] = state.blueprints;
    assert.equal(blueprint.product_service_id, 7);
    assert.equal(blueprint.product_service_name, 'Mug');
    assert.equal(blueprint.format_id, 2);
    assert.equal(blueprint.format_name, 'ugc');
    const [created] = native.callsOf('create_blueprint_job');
    assert.deepEqual(Object.keys(created.source), ['product_service_mode', 'capcut_footage_mode', 'avatar_selection', 'video', 'tessary']);
    assert.equal(native.callsOf('authorize_video_analysis').length, 0, 'a saved Tessary is not analysed again');
    const guide = state.guides[0];
    assert.equal(guide.production_guide_id, 'guide-1');
    assert.equal(guide.platform_key, 'capcut');
    assert.equal(guide.platform_name, 'CapCut');
    assert.equal(guide.guide_type, 'ai_platform');
    assert.equal(guide.version_number, 1);
    assert.equal(guide._blueprint_record.blueprint_id, blueprint.blueprint_id);
    const [guideJob] = native.callsOf('create_production_guide_job');
    assert.deepEqual(guideJob.blueprint._production_guide_visual_preferences, { footage_mode: 'record_myself', presenter: 'self', master_visual: false, scene_references: true, avatar_source: 'regenerate' });

    // A second run closes the review: the run pauses into the Blueprint list.
    state.blueprintPolls = 0;
    state.reviewStatus = 'awaiting_script';
    await page.click('.sidebar [data-route="home"]');
    await page.waitForSelector('[data-reverse-form]');
    await answer(page, { source: { existing: 'v1' } });
    await page.click('[data-reverse-start]');
    await page.click('.sw-choice-overlay >> text=Submit and start');
    await page.waitForSelector('.sr-overlay', { timeout: 15000 });
    await page.click('[data-sr-close]');
    await page.waitForSelector('.blueprints-page [data-pending-scripts]', { state: 'attached' });
    assert.equal(native.callsOf('create_production_guide_job').length, 1);
  } finally {
    await context.close();
  }
});

test('re-choosing "Add Product Manually" keeps the product it saved and opens no editor', async () => {
  let products = [{ id: 7, name: 'Mug', company_name: 'Acme', images: [] }];
  const { handlers } = planAccount({
    desktop_products: () => ({ products_services: products }),
    // As the service answers a create: the saved product with its new id.
    desktop_product_mutation: ({ action, payload }) => {
      assert.equal(action, 'create');
      const saved = { ...payload, id: 8, images: [] };
      products = [...products, saved];
      return { ok: true, product_service: saved };
    },
  });
  const { page, native, context } = await openForm(handlers);
  try {
    await next(page);
    await next(page);
    await page.click('[data-reverse-source="existing"]');
    await page.selectOption('[data-reverse-existing]', 'v1');
    await next(page);
    await page.click('[data-reverse-product-method="manual"]');
    const editor = page.locator('.kv-product-import-overlay.desktop-product-editor');
    await editor.waitFor();
    await page.fill('#kv-product-name', 'Kettle');
    await page.click('[data-product-submit]');
    await waitFor(() => page.textContent('#reverse-status').then((t) => t === 'Kettle saved and selected.'), 'saved and selected');
    assert.equal(await page.inputValue('[data-reverse-product]'), '8');
    const listings = native.callsOf('desktop_products').length;

    await page.click('[data-reverse-product-method="manual"]');
    assert.equal(await editor.count(), 0, 'no second editor');
    assert.equal(await page.inputValue('[data-reverse-product]'), '8');
    assert.equal(await page.textContent('[data-reverse-note]'), 'Add your product here. Photos can be added later.');
    assert.equal(await page.locator('[data-reverse-next]').isEnabled(), true);
    assert.equal(native.callsOf('desktop_product_mutation').length, 1);
    assert.equal(native.callsOf('desktop_products').length, listings);
  } finally {
    await context.close();
  }
});

// The library and the companion tools as the native side answers them. ffprobe's JSON is read for
// the length of each path (`seconds`); ffmpeg's scene search finds no cut and every frame is
// taken; the speech track fails (no sound). yt-dlp answers its probe with `probeSeconds` (one
// value per probe, the last one repeated) and its download with `download`.
function libraryAndTools({ seconds, probeSeconds = [60], download = { code: 0, file: '/tmp/kv-dl/source_video.mp4', title: 'Downloaded clip' } }) {
  const library = [analysedVideo, longVideo];
  const probes = [...probeSeconds];
  let imports = 0;
  const probeJson = (length) => JSON.stringify({
    streams: [{ index: 0, codec_name: 'h264', codec_type: 'video', width: 360, height: 640, r_frame_rate: '25/1', avg_frame_rate: '25/1', duration: length.toFixed(6) }],
    format: { filename: 'clip.mp4', nb_streams: 1, format_name: 'mov,mp4,m4a,3gp,3g2,mj2', duration: length.toFixed(6), size: '183204' },
  });
  const tool = ({ program, args }) => {
    const ok = (stdout = '', stderr = '') => ({ code: 0, signal: null, stdout, stderr });
    if (program === 'binaries/ffprobe') return ok(probeJson(seconds(args.at(-1))));
    if (program === 'binaries/ffmpeg') return args.includes('-vn') ? { code: 1, signal: null, stdout: '', stderr: 'Output file does not contain any stream' } : ok();
    if (args.includes('--skip-download')) {
      const length = probes.length > 1 ? probes.shift() : probes[0];
      return ok(`KV_PRE:${length}\t"Probed clip"\n`);
    }
    if (download.code !== 0) return { code: download.code, signal: null, stdout: '', stderr: download.stderr };
    return ok(`[download] Destination: ${download.file}\nKV_META:${JSON.stringify(download.title)}\t${JSON.stringify(download.file)}\n`);
  };
  return {
    library,
    handlers: {
      list_local_videos: () => library,
      find_local_video_by_sha256: { duplicate: false, existing: null, sha256: 'c0ffee' },
      'plugin:shell|execute': tool,
      bundled_deno_path: '/opt/kelvaro/deno',
      create_download_workspace: '/tmp/kv-dl/',
      // As the library does: a copy under the account's folder, named from the file unless a title is given.
      import_local_video: ({ sourcePath, sourceUrl, sourceTitle }) => {
        imports += 1;
        const file = sourcePath.split('/').pop();
        const video = {
          video_id: `imported-${imports}`, original_filename: file, stored_filename: `vid_imported${imports}.mp4`,
          display_name: sourceTitle || file.replace(/\.[^.]+$/, ''), stored_path: `/data/videos/2026-12-01/vid_imported${imports}.mp4`,
          source_url: sourceUrl, imported_at: '2026-12-01T10:00:00Z', status: 'preparing', duration_seconds: null, width: null, height: null,
          codec: null, fps: null, file_size_bytes: null, content_sha256: 'c0ffee', frames: [], thumbnail_path: null, prepared_at: null,
          shot_boundaries: [], analysis_request_uuid: null, analysis_job_uuid: null, analysis_pricing_duration_seconds: null,
          analysis_payment_source: null, analysis_error: null, analyzed_at: null,
        };
        library.unshift(video);
        return video;
      },
      reset_evidence_directory: ({ videoId }) => `/data/evidence/${videoId}`,
      verify_local_file: { exists: true, size: 5120 },
      save_local_video: ({ video }) => {
        const at = library.findIndex((item) => item.video_id === video.video_id);
        library[at] = video;
        return { ok: true };
      },
    },
  };
}

async function submitStart(page) {
  await page.click('[data-reverse-start]');
  await page.click('.sw-choice-overlay >> text=Submit and start');
}

const errorBox = '[data-guided-run] [data-guided-error]';
const boxShows = (page, text) => waitFor(() => page.evaluate((selector) => {
  const box = document.querySelector(selector);
  return box && !box.classList.contains('hidden') ? box.textContent : null;
}, errorBox).then((shown) => shown === text), `the error box to read ${text}`);

test('a chosen file: a duplicate is asked about first, the file is imported and prepared, and its length is checked again after the import', async () => {
  const chosen = '/home/ana/Videos/clip.mp4';
  // The copy reads longer than the file did at Start: the file was replaced in the meantime.
  const tools = libraryAndTools({ seconds: (path) => (path === chosen ? 60 : 200.4) });
  const { handlers } = planAccount({
    ...tools.handlers,
    'plugin:dialog|open': chosen,
    find_local_video_by_sha256: { duplicate: true, existing: { display_name: 'Ref', has_tessary: true, original_filename: 'ref.mp4', status: 'tessary_ready', video_id: 'v1' }, sha256: 'c0ffee' },
  });
  const { page, native, context } = await openForm(handlers);
  try {
    await answer(page, { source: { upload: true } });
    await submitStart(page);
    await page.waitForSelector('.duplicate-video-modal');
    assert.match(await page.textContent('.duplicate-video-modal'), /clip\.mp4 matches an existing video/);
    await page.click('[data-duplicate-choice="cancel"]');
    await waitFor(() => page.locator('[data-reverse-start]').isEnabled(), 'Start enabled again');
    assert.equal(await page.textContent('[data-reverse-progress]'), 'Review your answers', 'the form is left as it was');
    assert.equal(await page.locator('[data-guided-run]').count(), 0);
    assert.deepEqual(native.callsOf('find_local_video_by_sha256'), [{ sourcePath: chosen }]);
    assert.equal(native.callsOf('import_local_video').length, 0);

    await submitStart(page);
    await page.click('[data-duplicate-choice="analyze"]');
    await boxShows(page, 'Error: This video is 200 seconds long. Create Production Guide supports videos up to 180 seconds.');
    assert.deepEqual(native.callsOf('import_local_video'), [{ sourcePath: chosen, sourceUrl: null, sourceTitle: null }]);
    assert.equal(await page.textContent('[data-guided-run] [data-guided-text]'), 'Preparing your selected local video.', 'the stage stays where it failed');
    assert.equal(await page.getAttribute('[data-guided-stage="0"]', 'class'), 'active');
    const [copy] = tools.library;
    assert.deepEqual([copy.video_id, copy.status, copy.duration_seconds], ['imported-1', 'ready', 200.4], 'the prepared copy stays in the library');
    assert.ok(native.commands().lastIndexOf('list_local_videos') > native.commands().indexOf('save_local_video'), 'the library is read again');
    assert.equal(native.callsOf('quote_video_analysis').length, 0);

    await page.click('[data-guided-return]');
    await page.waitForSelector('[data-reverse-form]');
    assert.equal(await page.textContent('[data-reverse-progress]'), 'Step 1 of 4', 'a fresh form');
  } finally {
    await context.close();
  }
});

test('a web address: a saved one is reused, a long one stops before its download, and download failures show in the error box', async () => {
  const tools = libraryAndTools({ seconds: () => 200, probeSeconds: [60, 200, 60] });
  const { handlers } = planAccount({
    ...tools.handlers,
    blueprint_job_status: { job: { job_uuid: 'bp-job', status: 'failed', error_message: null } },
  });
  const { page, native, context } = await openForm(handlers);
  const alerts = [];
  page.on('dialog', (dialog) => { alerts.push(dialog.message()); dialog.dismiss(); });
  const again = async () => {
    await page.click('[data-guided-return]');
    await page.waitForSelector('[data-reverse-form]');
  };
  try {
    // The analysed library video of this address: no download, no analysis.
    await answer(page, { source: { url: 'https://video.example/watch?v=1' } });
    await submitStart(page);
    await boxShows(page, 'Error: Blueprint generation failed.');
    assert.deepEqual([native.callsOf('bundled_deno_path').length, native.callsOf('create_download_workspace').length, native.callsOf('quote_video_analysis').length], [0, 0, 0]);
    assert.equal(native.callsOf('create_blueprint_job')[0].source.video.video_id, 'v1');

    // The host reports a longer video by the time the run asks: nothing is downloaded.
    await again();
    await answer(page, { source: { url: 'https://video.example/new' } });
    await submitStart(page);
    await boxShows(page, 'Error: This video is 200 seconds long. Create Production Guide supports videos up to 180 seconds.');
    assert.equal(native.callsOf('create_download_workspace').length, 0);
    assert.equal(await page.textContent('[data-guided-run] [data-guided-live]'), 'Checking video length…');

    // A refused download, then a command's own failure, each as its text form.
    const failures = [
      [{ code: 1, stderr: 'ERROR: [generic] Unable to download webpage: HTTP Error 403: Forbidden' }, null, 'Error: The video host blocked this download. Kelvaro could not retrieve this video.'],
      [{ code: 0, file: '', title: 'Clip' }, null, 'Error: Downloader did not return a file path.'],
      [{ code: 0, file: '/tmp/kv-dl/source_video.mp4', title: 'Clip' }, () => { throw 'No space left on device (os error 28)'; }, 'No space left on device (os error 28)'],
    ];
    for (const [download, workspace, text] of failures) {
      native.set({
        'plugin:shell|execute': libraryAndTools({ seconds: () => 60, download }).handlers['plugin:shell|execute'],
        create_download_workspace: workspace ?? '/tmp/kv-dl/',
      });
      await again();
      await answer(page, { source: { url: 'https://video.example/new' } });
      await submitStart(page);
      await boxShows(page, text);
    }
    assert.equal(native.callsOf('import_local_video').length, 0);

    // A download that reads longer once imported stays in the library.
    native.set({ 'plugin:shell|execute': libraryAndTools({ seconds: (path) => (path.startsWith('/data/') ? 200 : 60), download: { code: 0, file: '/tmp/kv-dl/source_video.mp4', title: 'Downloaded clip' } }).handlers['plugin:shell|execute'], create_download_workspace: '/tmp/kv-dl/' });
    await again();
    await answer(page, { source: { url: 'https://video.example/new' } });
    const runs = native.callsOf('plugin:shell|execute').length;
    await submitStart(page);
    await boxShows(page, 'Error: This video is 200 seconds long. Create Production Guide supports videos up to 180 seconds.');
    const download = native.callsOf('plugin:shell|execute').slice(runs).find((call) => call.program === 'binaries/yt-dlp' && !call.args.includes('--skip-download'));
    assert.deepEqual(download.args, ['--no-playlist', '--js-runtimes', 'deno:/opt/kelvaro/deno', '--remote-components', 'ejs:npm', '--merge-output-format', 'mp4',
      '--print', 'after_move:KV_META:%(title)j\t%(filepath)j', '-o', '/tmp/kv-dl/source_video.%(ext)s', 'https://video.example/new']);
    assert.deepEqual(native.callsOf('import_local_video'), [{ sourcePath: '/tmp/kv-dl/source_video.mp4', sourceUrl: 'https://video.example/new', sourceTitle: 'Downloaded clip' }]);
    assert.equal(await page.textContent('[data-guided-run] [data-guided-text]'), 'Downloading locally and preparing evidence.');
    assert.deepEqual([tools.library[0].source_url, tools.library[0].display_name, tools.library[0].status], ['https://video.example/new', 'Downloaded clip', 'ready']);

    // Leaving the progress page: the run goes on, and its failure comes as an alert.
    let answerStatus;
    const held = new Promise((resolve) => { answerStatus = resolve; });
    native.set({
      'plugin:shell|execute': tools.handlers['plugin:shell|execute'],
      blueprint_job_status: async () => { await held; return { job: { job_uuid: 'bp-job', status: 'failed', error_message: null } }; },
    });
    await again();
    await answer(page, { source: { url: 'https://video.example/watch?v=1' } });
    await submitStart(page);
    await page.waitForSelector('[data-guided-run]');
    await again();
    answerStatus();
    await waitFor(() => alerts.length === 1, 'the alert');
    assert.deepEqual(alerts, ['Error: Blueprint generation failed.']);
    assert.equal(await page.textContent('[data-reverse-progress]'), 'Step 1 of 4', 'the form stays');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  } finally {
    await context.close();
  }
});
