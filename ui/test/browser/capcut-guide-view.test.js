import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const HOSTILE = '<img src=x onerror="window.__owned=1">Mug';
const scenes = (strategy) => [
  { scene_number: 1, visual_subject_type: 'person', start_seconds: 0, end_seconds: 4, spoken_text: 'Meet the mug.' },
  { scene_number: 2, source_medium: 'product', start_seconds: 4, end_seconds: 7, image_strategy: strategy, visual_direction: 'Pour coffee' },
];
const blueprints = [
  { blueprint_id: 'b1', job_uuid: 'bj1', created_at: '2026-11-30T10:00:00Z', product_service_mode: 'none', blueprint: { title: 'Mug launch', scenes: scenes({ method: 'none' }) } },
];
const asset = (n) => ({ asset_uuid: String(n).repeat(64).slice(0, 64), filename: `take${n}.mp4`, duration_seconds: 65.25, has_audio: true, has_video: true, creator_reference: null });

// Without its Blueprint record no scene workspace covers the view, so the view itself is what
// the user sees; the last case opens a guide with its record.
function capcutGuide(extra = {}) {
  return {
    production_guide_id: 'c1', blueprint_id: 'b-unlisted', blueprint_title: 'Mug launch', name: HOSTILE, guide_type: 'ai_platform', platform_key: 'capcut',
    created_at: '2026-12-01T10:00:00Z', visual_preferences: { footage_mode: 'record_myself' },
    guide: { full_script: 'Meet the mug. </textarea><b id="injected">bold</b>' }, references: {}, ...extra,
  };
}

function account(guide, overrides = {}) {
  const state = { guides: [guide], saved: [] };
  const handlers = signedInAccount({
    list_local_blueprints: blueprints,
    list_local_production_guides: () => state.guides,
    save_local_production_guide: ({ guide: saved }) => {
      state.saved.push(saved);
      state.guides = state.guides.map((item) => (item.production_guide_id === saved.production_guide_id ? saved : item));
      return { ok: true };
    },
    local_image_data_url: 'data:image/png;base64,iVBORw0KGgo=',
    desktop_products: { products_services: [] },
    ...overrides,
  });
  return { state, handlers };
}

async function openCapcut(handlers) {
  const session = await harness.open({ native: new NativeDouble(handlers) });
  await session.page.waitForSelector('.app-shell');
  await session.page.click('.sidebar [data-route="production_guides"]');
  await session.page.click('[data-guide-open]');
  await session.page.waitForSelector('.capcut-workspace');
  return session;
}

// A command answer the test releases when it chooses.
function held() {
  let release;
  let fail;
  const promise = new Promise((resolve, reject) => { release = resolve; fail = reject; });
  return { promise, release, fail };
}

const statusText = (page) => page.textContent('#capcut-status');
const lastSaved = (state) => state.saved[state.saved.length - 1];

const prepared = (extra = {}) => ({
  storage_mode: 'local', assets: [asset(1)], images_ready: true,
  job: { job_uuid: 'j2', status: 'completed', result: { scenes: [
    { scene_number: 1, footage_source: 'record', duration: 2, source_start: 0, narration_text: 'Meet the mug.' },
    { scene_number: 2, placeholder: 'S002_GENERATE.mp4', duration: 3, visual_direction: 'Pour coffee' },
    { scene_number: 3, footage_source: 'record', duration: 2, source_start: 5 },
  ] } },
  ...extra,
});

test('the view shows the guide as text, its timeline, numbered tabs with arrow, Home and End keys, and the inspector', async () => {
  const { state, handlers } = account(capcutGuide({ capcut: prepared() }));
  const { page, context, pageErrors } = await openCapcut(handlers);
  try {
    assert.equal(await page.textContent('.capcut-workspace .eyebrow'), 'CAPCUT · RECORD MYSELF');
    assert.equal(await page.textContent('.capcut-workspace .page-title'), HOSTILE);
    assert.equal(await page.$('#injected'), null);
    assert.equal(await page.evaluate(() => window.__owned), undefined);
    assert.equal(await page.inputValue('textarea[aria-label="Complete video script"]'), 'Meet the mug. </textarea><b id="injected">bold</b>');

    const tabs = await page.$$eval('[role="tab"]', (items) => items.map((tab) => tab.textContent.trim().replace(/\s+/g, ' ')));
    assert.deepEqual(tabs, ['01 Script', '02 Recordings', '03 B-roll', '04 Audio', '05 Prepare & Send']);
    const selected = () => page.$eval('[role="tab"][aria-selected="true"]', (tab) => [tab.id, document.activeElement === tab, document.querySelector(`#${tab.getAttribute('aria-controls')}`).classList.contains('hidden')]);
    assert.deepEqual(await selected(), ['capcut-tab-prepare', false, false], 'a completed job opens on Prepare & Send');
    assert.equal(await page.textContent('#capcut-panel-script [data-capcut-next]'), 'Next: Recordings');

    await page.focus('#capcut-tab-prepare');
    for (const [key, id] of [['Home', 'capcut-tab-script'], ['ArrowRight', 'capcut-tab-recordings'], ['End', 'capcut-tab-prepare'], ['ArrowRight', 'capcut-tab-script'], ['ArrowLeft', 'capcut-tab-prepare']]) {
      await page.keyboard.press(key);
      assert.deepEqual(await selected(), [id, true, false], key);
    }
    assert.equal(await page.$$eval('.capcut-panel:not(.hidden)', (panels) => panels.length), 1);

    await page.click('.cc-timeline-scene[data-cc-scene="2"]');
    await page.waitForSelector('#capcut-scene-inspector:not(.hidden)');
    assert.deepEqual(await page.$$eval('.cc-timeline-scene', (items) => items.map((item) => item.getAttribute('aria-pressed'))), ['false', 'true', 'false']);
    await waitFor(() => lastSaved(state).capcut.selected_scene === 2 && lastSaved(state).capcut.scene_inspector_open === true, 'the selection saved');
    await page.click('[data-cc-inspect-tab]');
    assert.deepEqual(await selected(), ['capcut-tab-broll', false, false]);
    assert.equal(await page.$eval('#cc-broll-2 details', (details) => details.open), true);
    await page.click('[data-cc-close-inspector]');
    await waitFor(() => lastSaved(state).capcut.scene_inspector_open === false, 'the closed inspector saved');
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('a guide without a footage mode says so and cannot choose recordings or prepare', async () => {
  const { state, handlers } = account(capcutGuide({ visual_preferences: {}, guide: { full_script: '' }, capcut: { storage_mode: 'cloud', assets: [asset(1)], last_install: { project_name: 'Kelvaro A' } } }));
  const { page, context } = await openCapcut(handlers);
  try {
    assert.equal(await page.textContent('.cc-no-mode'), 'Regenerate this guide and choose Record Myself or Use AI for All Footage first.');
    assert.deepEqual(state.saved[0].capcut, { storage_mode: 'local', assets: [], job: null, images_ready: false, last_install: { project_name: 'Kelvaro A' } }, 'older CapCut state is replaced, the last install kept');
    assert.equal(await statusText(page), 'Start with the script, then select your completed recording or narration.');
    await page.click('#capcut-tab-recordings');
    assert.equal(await page.isDisabled('#capcut-upload'), true);
    assert.equal(await page.isDisabled('#capcut-prepare'), true);
  } finally {
    await context.close();
  }
});

test('choosing recordings: four are refused, new ones replace a sent project and show their saving progress', async () => {
  const sent = { storage_mode: 'local', assets: [asset(9)], job: { job_uuid: 'j0', status: 'completed' }, images_ready: true, last_install: { project_name: 'Kelvaro OLD', path: '/p/old' }, active_tab: 'recordings' };
  const dialogs = [['/v/a.mp4', '/v/b.mp4', '/v/c.mp4', '/v/d.mp4'], ['/v/take1.mp4', 'C:\\clips\\take 2.mov']];
  const upload = held();
  const { state, handlers } = account(capcutGuide({ capcut: sent }), {
    'plugin:dialog|open': () => dialogs.shift(),
    capcut_upload_recording: async ({ sourcePath }) => {
      if (sourcePath.endsWith('take1.mp4')) await upload.promise;
      return { ok: true, reused: false, asset: { ...asset(sourcePath.length), filename: 'stored.mp4', creator_reference: sourcePath.endsWith('take1.mp4') ? { path: '/frames/one.jpg' } : undefined } };
    },
  });
  const { page, context, native } = await openCapcut(handlers);
  try {
    assert.equal(await page.isEnabled('#capcut-send'), true);
    assert.equal(await page.textContent('#capcut-upload'), 'Change Recordings');
    await page.click('#capcut-upload');
    await page.waitForSelector('.cc-error-box');
    assert.equal(await page.textContent('.cc-error-box h4'), 'The recording could not be imported');
    assert.equal(await page.textContent('.cc-error-box pre'), 'Choose up to three recordings.');
    assert.equal(await page.textContent('[data-capcut-error-next]'), 'Choose Recording');
    assert.deepEqual(native.callsOf('capcut_upload_recording'), []);
    assert.deepEqual(native.callsOf('plugin:dialog|open')[0].options.filters, [{ name: 'Videos', extensions: ['mp4', 'mov', 'm4v', 'webm', 'mkv'] }]);

    await page.click('#capcut-upload');
    await waitFor(async () => (await statusText(page)) === 'Saving recording 1 of 2 on this laptop. Large recordings may take a moment…', 'the first saving line');
    upload.release();
    await page.waitForSelector('.cc-recording + .cc-recording');
    assert.equal(await page.$('.cc-error-box'), null, 'a new action clears the last error');
    assert.deepEqual(await page.$$eval('.cc-recording strong', (items) => items.map((item) => item.textContent)), ['take1.mp4', 'take 2.mov']);
    assert.equal(await page.getAttribute('.cc-recording img', 'alt'), 'Recording 1 reference frame');
    const saved = lastSaved(state);
    assert.deepEqual(saved.capcut.assets.map((item) => [item.filename, item.creator_reference]), [['take1.mp4', { path: '/frames/one.jpg' }], ['take 2.mov', null]]);
    assert.deepEqual([saved.capcut.job, saved.capcut.last_install, saved.capcut.images_ready, saved.capcut.image_skips], [null, null, false, []]);
    assert.deepEqual(saved.workflow_ui, { audio_ready: false, platform_audio_ready: false, audio_method: 'upload' });
    assert.equal(await page.isDisabled('#capcut-send'), true);
    assert.equal(await page.$('.cc-install-success'), null);
    assert.equal(await statusText(page), 'Recording selected. Open Prepare & Send to arrange your scenes.');
  } finally {
    await context.close();
  }
});

test('prepare: a declined price authorises nothing; a start failing after authorisation cancels once and offers Retry Preparation', async () => {
  const start = held();
  const { handlers } = account(capcutGuide({ capcut: { storage_mode: 'local', assets: [asset(1)], job: null, images_ready: false, active_tab: 'prepare' } }), {
    capcut_prep_request: ({ quoteOnly }) => (quoteOnly
      ? { ok: true, quote: { required_credits: 12, quantity: 2 }, duration_seconds: 90, assets: [{ asset_uuid: 'x' }] }
      : start.promise),
    capcut_authorize_prep: { request_uuid: 'auth-1' },
    capcut_cancel_prep: () => { throw 'offline'; },
  });
  const { page, context, native } = await openCapcut(handlers);
  const questions = [];
  const answers = [false, true];
  page.on('dialog', (dialog) => {
    questions.push(dialog.message());
    return answers.shift() ? dialog.accept() : dialog.dismiss();
  });
  try {
    await page.click('#capcut-prepare');
    await waitFor(() => questions.length === 1, 'the price question');
    assert.equal(questions[0], 'Video Prep: 12 credits for 2 started source minute(s). Reference-image generation uses your existing image prices. Continue?');
    await page.waitForSelector('#capcut-prepare:not([disabled])');
    assert.deepEqual(native.callsOf('capcut_authorize_prep'), []);
    assert.equal(await page.$('.cc-error-box'), null);

    await page.click('#capcut-prepare');
    await waitFor(() => native.callsOf('capcut_prep_request').length === 3, 'the start request');
    assert.deepEqual(native.callsOf('capcut_authorize_prep'), [{ durationSeconds: 90, assets: [{ asset_uuid: 'x' }] }]);
    assert.deepEqual(native.callsOf('capcut_prep_request')[2], { productionGuideId: 'c1', assetUuids: [asset(1).asset_uuid], requestUuid: 'auth-1', quoteOnly: false });
    assert.equal(await statusText(page), 'Preparing footage locally…');
    await page.evaluate(() => window.__kelvaroDeliver('capcut-local-progress', { production_guide_id: 'other', message: 'Not this guide' }));
    assert.equal(await statusText(page), 'Preparing footage locally…');
    await page.evaluate(() => window.__kelvaroDeliver('capcut-local-progress', { production_guide_id: 'c1', message: 'Transcribing extracted audio. Your video stays on this laptop…' }));
    assert.equal(await statusText(page), 'Transcribing extracted audio. Your video stays on this laptop…');

    start.fail('The engine stopped unexpectedly.');
    await page.waitForSelector('.cc-error-box');
    assert.deepEqual(native.callsOf('capcut_cancel_prep'), [{ requestUuid: 'auth-1' }]);
    assert.equal(await page.textContent('.cc-error-box h4'), 'Local preparation could not finish');
    assert.equal(await page.textContent('.cc-error-box pre'), 'The engine stopped unexpectedly.');
    assert.equal(await page.textContent('[data-capcut-error-next]'), 'Retry Preparation');

    // Retry presses Prepare again: a new quote, a new question.
    await page.click('[data-capcut-error-next]');
    await waitFor(() => questions.length === 3, 'the retried price question');
    assert.equal(native.callsOf('capcut_cancel_prep').length, 1);
  } finally {
    await context.close();
  }
});

test('a started job is followed through refund_pending until it fails, with the status lines of each step', async () => {
  const statuses = ['refund_pending', 'refund_pending', 'failed'];
  const lines = [];
  const { state, handlers } = account(capcutGuide({ capcut: { storage_mode: 'local', assets: [asset(1)], job: null, images_ready: false, active_tab: 'prepare' } }), {
    capcut_prep_request: ({ quoteOnly }) => (quoteOnly
      ? { ok: true, quote: { required_credits: 0, quantity: 0 }, duration_seconds: 0, assets: [] }
      : { ok: true, job: { job_uuid: 'j1', status: 'processing' } }),
    capcut_authorize_prep: { request_uuid: 'auth-2' },
    capcut_prep_status: () => {
      const status = statuses.shift();
      return { ok: true, job: { job_uuid: 'j1', status, error_message: status === 'failed' ? 'Local preparation was interrupted. Select Prepare again to resume using saved transcripts.' : null } };
    },
  });
  const { page, context, native } = await openCapcut(handlers);
  page.on('dialog', (dialog) => dialog.accept());
  try {
    await page.exposeFunction('__kvLine', (text) => { if (lines[lines.length - 1] !== text) lines.push(text); });
    await page.evaluate(() => {
      const page = document.getElementById('page');
      new MutationObserver(() => { const line = document.getElementById('capcut-status'); if (line) window.__kvLine(line.textContent); })
        .observe(page, { subtree: true, childList: true, characterData: true });
    });
    await page.click('#capcut-prepare');
    await waitFor(() => native.callsOf('capcut_prep_status').length === 3 && page.$('.cc-error-box').then(Boolean), 'the failed job', 15000);
    assert.deepEqual(native.callsOf('capcut_prep_status'), [{ jobUuid: 'j1' }, { jobUuid: 'j1' }, { jobUuid: 'j1' }]);
    assert.ok(lines.includes('Preparation stopped. Confirming your credit refund; keep the app open.'), lines.join(' | '));
    assert.equal(await statusText(page), 'Preparation stopped. Your original recording is unchanged. See the next step below.');
    assert.equal(await page.textContent('.cc-error-box pre'), 'Local preparation was interrupted. Select Prepare again to resume using saved transcripts.');
    assert.equal(await page.textContent('[data-capcut-error-next]'), 'Retry Preparation');
    assert.equal(lastSaved(state).capcut.job.status, 'failed');
    assert.equal(await page.isEnabled('#capcut-prepare'), true);
  } finally {
    await context.close();
  }
});

test('a completed job: an unreadable thumbnail, Send refused while CapCut runs, then a new project; instructions save as text', async () => {
  const sends = ['Close CapCut completely, then click Send to CapCut again.', null];
  const { state, handlers } = account(capcutGuide({ capcut: prepared() }), {
    capcut_send_project: () => {
      const refusal = sends.shift();
      if (refusal) throw refusal;
      return { project_name: 'Kelvaro 0A1B2C3D-<b>', path: '/data/CapCut/Kelvaro 0A1B2C3D' };
    },
    'plugin:dialog|save': (() => { const answers = [null, '/out/Mug launch-CapCut-Instructions.txt']; return () => answers.shift(); })(),
    capcut_save_text: ({ targetPath }) => ({ path: targetPath }),
    capcut_scene_thumbnail: ({ sourceTime }) => {
      if (sourceTime === 1) throw 'Scene preview returned no image.';
      return { data_url: 'data:image/png;base64,iVBORw0KGgo=' };
    },
  });
  const { page, context, native } = await openCapcut(handlers);
  try {
    // An unreadable thumbnail says so and leaves the other scene's picture alone.
    await page.waitForSelector('.cc-timeline .cc-preview-unavailable');
    assert.equal(await page.textContent('.cc-timeline .cc-preview-unavailable'), 'Preview unavailable');
    await waitFor(() => page.$$eval('.cc-timeline-scene img.cc-preview', (images) => images.map((image) => image.getAttribute('src'))).then((sources) => sources[1] === 'data:image/png;base64,iVBORw0KGgo='), 'the other thumbnail');
    assert.deepEqual([...new Set(native.callsOf('capcut_scene_thumbnail').map((args) => args.sourceTime))].sort(), [1, 6]);
    await page.waitForSelector('#capcut-send:not([disabled])');
    assert.equal(await page.textContent('#capcut-prepare'), 'Refresh Prepared Assets');
    assert.match(await statusText(page), /^Audio and video processing complete\. Review Scene Visuals and Timeline for any remaining items\.$/);

    await page.click('#capcut-send');
    await page.waitForSelector('.cc-error-box');
    assert.equal(await page.textContent('.cc-error-box h4'), 'Close CapCut before sending');
    assert.equal(await page.textContent('[data-capcut-error-next]'), 'Retry Send');
    await page.click('[data-capcut-error-next]');
    await page.waitForSelector('.cc-install-success');
    assert.deepEqual(native.callsOf('capcut_send_project'), [{ jobUuid: 'j2', productionGuideId: 'c1' }, { jobUuid: 'j2', productionGuideId: 'c1' }]);
    assert.equal(await page.textContent('.cc-install-success h4'), 'Project sent to CapCut');
    assert.equal(await page.textContent('.cc-install-success strong'), 'Kelvaro 0A1B2C3D-<b>');
    assert.equal(await statusText(page), 'Project sent. Open CapCut and look for Kelvaro 0A1B2C3D-<b>.');
    assert.deepEqual(lastSaved(state).capcut.last_install, { path: '/data/CapCut/Kelvaro 0A1B2C3D', project_name: 'Kelvaro 0A1B2C3D-<b>' });

    await page.click('#capcut-download-instructions');
    await waitFor(() => native.callsOf('plugin:dialog|save').length === 1, 'the cancelled dialog');
    await page.waitForSelector('#capcut-download-instructions:not([disabled])');
    assert.deepEqual(native.callsOf('capcut_save_text'), []);
    await page.click('#capcut-download-instructions');
    await waitFor(() => native.callsOf('capcut_save_text').length === 1, 'the saved instructions');
    const [{ targetPath, text }] = native.callsOf('capcut_save_text');
    assert.equal(targetPath, '/out/Mug launch-CapCut-Instructions.txt');
    assert.equal(native.callsOf('plugin:dialog|save')[0].options.defaultPath, 'Mug launch-CapCut-Instructions.txt');
    assert.match(text, /^CapCut Production Instructions\nMug launch\n/);
    assert.match(text, /Scene 2: S002_GENERATE\.mp4\nDuration: 3\.000 seconds/);
  } finally {
    await context.close();
  }
});

test('failed reference images: the error box leads to the image options, and continuing without them enables Send', async () => {
  const imageError = 'Scene 2: select a suitable authentic product photo from any category.';
  const { state, handlers } = account(capcutGuide({
    capcut: prepared({ images_ready: false, image_error: imageError, image_skips: [{ scene_number: 2, reason: imageError }] }),
  }));
  const { page, context } = await openCapcut(handlers);
  try {
    assert.equal(await page.textContent('.cc-error-box h4'), 'Some reference images could not be prepared');
    assert.equal(await page.isDisabled('#capcut-send'), true);
    await page.click('[data-capcut-error-next]');
    assert.equal(await page.getAttribute('#capcut-tab-broll', 'aria-selected'), 'true');
    assert.equal(await page.textContent('#cc-broll-tools .cc-note'), 'Scenes 2 have no supplied reference. You can still send this project.');
    await page.click('#capcut-continue-images');
    await waitFor(() => lastSaved(state).capcut.images_ready === true, 'the images marked ready');
    const saved = lastSaved(state);
    assert.equal(saved.capcut.image_error, null);
    await page.click('#capcut-tab-prepare');
    await page.waitForSelector('#capcut-send:not([disabled])');
    assert.equal(await page.$('.cc-error-box'), null);
  } finally {
    await context.close();
  }
});

test('with its Blueprint record, a completed job without reference images gets them when the guide opens', async () => {
  const { state, handlers } = account(capcutGuide({ blueprint_id: 'b1', capcut: prepared({ images_ready: false }) }));
  const { page, context, pageErrors } = await openCapcut(handlers);
  try {
    // Nothing in this Blueprint takes a reference image, so the step ends at once.
    await waitFor(() => lastSaved(state).capcut.images_ready === true, 'the reference step saved');
    assert.equal(lastSaved(state).capcut.image_error, null);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('with its Blueprint record the workspace covers the view, owns its moved controls, and Send reuses the prepared job', async () => {
  const { state, handlers } = account(capcutGuide({ blueprint_id: 'b1', capcut: prepared() }), {
    capcut_prep_request: ({ quoteOnly }) => {
      if (!quoteOnly) throw 'A prepared job must not start again.';
      return { job: prepared().job };
    },
    capcut_send_project: { project_name: 'Kelvaro 9F8E7D6C', path: '/data/CapCut/Kelvaro 9F8E7D6C' },
    capcut_scene_thumbnail: { data_url: 'data:image/png;base64,iVBORw0KGgo=' },
  });
  const { page, context, native, pageErrors } = await openCapcut(handlers);
  try {
    await page.waitForSelector('.capcut-workspace .sw-shell');
    // The view itself stays in the page, out of sight, behind the workspace.
    assert.equal(await page.isVisible('.capcut-workspace > .sw-legacy'), false);
    assert.equal(await page.textContent('.sw-shell h1, .sw-shell h2').then((text) => text.trim()), HOSTILE);
    assert.equal(await page.$eval('[data-sw-header] #capcut-guides', (button) => button.closest('.sw-legacy') === null), true);
    assert.equal(await page.$eval('[data-sw-status] #capcut-status', (line) => line.closest('.sw-legacy') === null), true);
    assert.equal(await page.textContent('[data-sw-finish-actions] #capcut-send'), 'Send to CapCut');
    assert.equal(await page.$('[data-sw-finish-actions] #capcut-download-instructions') !== null, true);
    assert.match(await page.textContent('.sw-handoff-summary h3, .sw-handoff-summary h4'), /Your video is ready to send/);

    await page.click('[data-sw-panel="finish"]');
    await page.click('[data-sw-finish-actions] #capcut-send');
    await page.waitForSelector('[data-sw-finish-content] .cc-install-success');
    assert.equal(await page.textContent('[data-sw-finish-content] .cc-install-success h4'), 'Project sent to CapCut');
    assert.equal(await page.textContent('[data-sw-finish-content] .cc-install-success strong'), 'Kelvaro 9F8E7D6C');
    // The quote-only request answers the prepared job: nothing is authorised or prepared again.
    assert.deepEqual(native.callsOf('capcut_prep_request').map((args) => [args.productionGuideId, args.requestUuid, args.quoteOnly]), [['c1', null, true]]);
    assert.deepEqual(native.callsOf('capcut_authorize_prep'), []);
    assert.deepEqual(native.callsOf('capcut_send_project'), [{ jobUuid: 'j2', productionGuideId: 'c1' }]);
    assert.deepEqual(lastSaved(state).capcut.last_install, { path: '/data/CapCut/Kelvaro 9F8E7D6C', project_name: 'Kelvaro 9F8E7D6C' });
    assert.equal(await page.evaluate(() => window.__owned), undefined);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});
