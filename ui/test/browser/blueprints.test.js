import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor, watchText } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const HOSTILE = '<img src=x onerror="window.__pwned=1">';
const tessaryVideo = {
  video_id: 'v1', original_filename: 'ref.mp4', display_name: HOSTILE, stored_path: '/s/v1.mp4', status: 'tessary_ready',
  duration_seconds: 12, frames: [], shot_boundaries: [0, 6],
  tessary: { primary_format: { format_name: 'Talking head' }, avatar_details: { age_range: HOSTILE }, shot_map: [] },
};
const body = (title = 'Q3: Launch/Plan?') => ({
  title,
  target_duration_seconds: 30,
  review_notes: [HOSTILE],
  selected_format: { format_name: 'UGC', adaptation_reason: 'Fits' },
  creative_direction: { tone: HOSTILE },
  cast: [{ character_id: 'host', role: 'Presenter', presence_type: 'on_camera', avatar_required: true }],
  audio_timeline: [{ start_seconds: 0, end_seconds: 2, speaker_id: 'host', delivery_mode: 'on_camera', text: 'Hi there.' }],
  full_script: 'Hi there.',
  scenes: [{ scene_number: 1, scene_type: 'Hook', start_seconds: 0, end_seconds: 2, purpose: HOSTILE, visible_character_ids: [], spoken_text: 'Hi there.', generation_prompt: 'Close-up' }],
  persuasion_plan: [{ mechanism: 'Proof', application: HOSTILE }],
});
const blueprintRecord = (id, extra = {}) => ({
  blueprint_id: id, created_at: '2026-12-01T10:00:00Z', source_type: 'single_tessary', source_video_ids: ['v1'], source_video_names: ['Ref'],
  comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: null,
  format_name: 'Tessary recommended', job_uuid: `job-${id}`, blueprint: body(), references: null, ...extra,
});

function account(overrides, blueprints) {
  return signedInAccount({
    list_local_videos: [tessaryVideo],
    list_local_blueprints: () => blueprints,
    list_local_production_guides: [],
    save_local_blueprint: ({ blueprint }) => { blueprints.unshift(blueprint); return { ok: true }; },
    script_review_request: ({ action }) => (action === 'list' ? { jobs: [] } : { review: {}, context: {} }),
    ...overrides,
  });
}

async function openAt(handlers, route) {
  const session = await harness.open({ native: new NativeDouble(handlers) });
  await session.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await session.page.waitForSelector('.app-shell');
  if (route) await session.page.click(`.sidebar [data-route="${route}"]`);
  return session;
}

// Opens the Tessary the way the related-work links do, then its Blueprint setup.
async function openSetupFromTessary(page) {
  await page.evaluate(() => {
    const link = document.createElement('button');
    link.setAttribute('data-work-tessary', 'v1');
    document.getElementById('page').appendChild(link);
    link.click();
  });
  await page.click('[data-tessary-blueprint]');
  await page.waitForSelector('.bp-setup');
}

test('a product choice made while the setup lists load stands when they arrive', async () => {
  let answer;
  const products = new Promise((resolve) => { answer = resolve; });
  const { page, context } = await openAt(account({
    desktop_products: () => products,
    desktop_formats: { formats: [{ id: 3, name: 'talking HEAD' }] },
  }, []));
  try {
    await openSetupFromTessary(page);
    await page.click('[data-bp-product="none"]');
    answer({ products_services: [{ id: 7, name: 'Mug', is_default: true }] });
    await waitFor(() => page.locator('[data-bp-product="7"]').count().then((n) => n === 1), 'products listed');
    assert.equal(await page.getAttribute('[data-bp-product="none"]', 'aria-pressed'), 'true');
    assert.equal(await page.getAttribute('[data-bp-product="7"]', 'aria-pressed'), 'false');
  } finally {
    await context.close();
  }
});

test('setup from a Tessary refuses what cannot start, shows the failure page, and retries with a new job', async () => {
  const blueprints = [];
  let jobs = 0;
  const { page, native, context } = await openAt(account({
    desktop_products: { products_services: [] },
    desktop_formats: { formats: [{ id: 3, name: 'talking HEAD' }] },
    authorize_blueprint_generation: () => ({ request_uuid: `req-${jobs + 1}` }),
    create_blueprint_job: () => { jobs += 1; return { job: { job_uuid: `new-${jobs}` } }; },
    blueprint_job_status: ({ jobUuid }) => ({ job: jobUuid === 'new-1' ? { status: 'failed', error_message: HOSTILE } : { status: 'completed' } }),
    blueprint_job_result: { blueprint: body('Made') },
  }, blueprints));
  try {
    await openSetupFromTessary(page);
    await waitFor(() => native.commands().includes('desktop_formats'), 'setup lists loaded');
    await waitFor(() => page.locator('[data-bp-format] option:checked').textContent().then((t) => t === 'talking HEAD'), 'recommended format chosen');
    assert.equal(await page.locator('[data-bp-create]').isDisabled(), true, 'no product chosen yet');
    assert.equal(await page.textContent('.bp-step-head .muted'), 'Presenter may fit this Tessary');

    await page.click('[data-bp-product="none"]');
    assert.equal(await page.locator('[data-bp-create]').isDisabled(), false);
    await page.click('[data-bp-mode="custom"]');
    await page.fill('[data-bp-description]', 'Chef');
    await page.click('[data-bp-mode="auto"]');
    await page.click('[data-bp-mode="custom"]');
    assert.equal(await page.inputValue('[data-bp-description]'), '', 'another mode clears the description');
    await page.click('[data-bp-create]');
    assert.equal(await page.textContent('#bp-setup-status'), 'Describe the presenter or choose another Avatar / Presenter option.');
    assert.equal(native.callsOf('authorize_blueprint_generation').length, 0);
    await page.click('[data-bp-mode="tessary_inspired"]');

    await page.click('[data-bp-create]');
    await page.waitForSelector('[data-bp-retry]');
    assert.equal(await page.textContent('.bp-failure h1'), 'We couldn’t finish this Blueprint');
    assert.equal(await page.textContent('[data-bp-failure-text]'), `Your Tessary and product are saved. ${HOSTILE}Job ID: new-1`);
    const [created] = native.callsOf('create_blueprint_job');
    assert.equal(created.requestUuid, 'req-1');
    assert.equal(created.productServiceId, null);
    assert.equal(created.formatId, 3);
    assert.equal(created.source.product_service_mode, 'none');
    assert.equal(created.source.avatar_selection.tessary_presenter_reference, `Age Range: ${HOSTILE}`);

    await page.dblclick('[data-bp-retry]');
    await page.waitForSelector('.blueprint-page');
    assert.equal(native.callsOf('create_blueprint_job').length, 2, 'one new job per retry');
    assert.equal(blueprints.length, 1);
    assert.equal(blueprints[0].job_uuid, 'new-2');
    assert.equal(await page.textContent('.blueprint-page h1'), 'Made');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  } finally {
    await context.close();
  }
});

test('the list saves a completed pending job by itself and shows the ones still waiting', async () => {
  const blueprints = [blueprintRecord('a', { created_at: '2026-11-01T00:00:00Z', blueprint: { title: 'Older' } }), blueprintRecord('b', { blueprint: { title: HOSTILE } })];
  const { page, native, context } = await openAt(account({
    script_review_request: ({ action, jobUuid }) => {
      if (action === 'list') return { jobs: [{ job_uuid: 'job-a', status: 'completed' }, { job_uuid: 'p1', status: 'awaiting_script', created_at: '2026-12-02T09:00:00Z' }, { job_uuid: 'p2', status: 'completed', created_at: '2026-12-03T09:00:00Z' }] };
      if (jobUuid === 'p1') return { context: { product_name: HOSTILE, format: { name: 'UGC' }, source_video: { video_id: 'v1', display_name: 'Ref clip' } } };
      return { context: { source_type: 'single_tessary', source_videos: [{ video_id: 'v1' }] } };
    },
    blueprint_job_result: { blueprint: { title: 'From pending', selected_format: { format_name: 'Result format' } } },
  }, blueprints), 'blueprints');
  try {
    await page.waitForSelector('.bp-pending-card');
    assert.deepEqual(await page.$$eval('.bp-card h3', (items) => items.map((item) => item.textContent)), ['From pending', HOSTILE, 'Older']);
    assert.equal(blueprints[0].format_name, 'Result format');
    assert.equal(blueprints[0].created_at, '2026-12-03T09:00:00Z');
    assert.equal(native.callsOf('save_local_blueprint').length, 1, 'the job with a local Blueprint is not saved again');
    const card = await page.$eval('.bp-pending-card', (item) => ({ title: item.querySelector('h3').textContent, text: item.textContent.replace(/\s+/g, ' '), button: item.querySelector('button').textContent }));
    assert.equal(card.title, 'Script ready for review');
    assert.match(card.text, new RegExp(`Product/Service used: ${HOSTILE.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} · Format: UGC ·`));
    assert.match(card.text, /Tessary used: Ref clip/);
    assert.equal(card.button, 'Review script');

    await page.selectOption('[data-bp-sort]', 'oldest');
    assert.deepEqual(await page.$$eval('.bp-card h3', (items) => items.map((item) => item.textContent)), ['Older', HOSTILE, 'From pending']);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  } finally {
    await context.close();
  }
});

test('the Blueprint view copies sections and saves the PDF through its phases', async () => {
  const blueprints = [blueprintRecord('bp1')];
  let target = null;
  const { page, native, context } = await openAt(account({
    'plugin:dialog|save': () => target,
    export_blueprint_pdf_to_downloads: ({ targetPath }) => (targetPath.includes('fail') ? (() => { throw 'Disk full'; })() : { ok: true, path: targetPath }),
  }, blueprints), 'blueprints');
  try {
    // The list leaves the screen with the click (its focus too) and the page once the view has shown.
    await page.waitForSelector('[data-bp-view="bp1"]');
    const atClick = await page.evaluate(() => {
      const button = document.querySelector('[data-bp-view="bp1"]');
      button.focus();
      button.click();
      return {
        first: document.getElementById('page').firstElementChild.className,
        cardShown: document.querySelector('.bp-card').checkVisibility(),
        focusInList: document.activeElement === button,
      };
    });
    assert.deepEqual(atClick, { first: 'tessary-page blueprint-page', cardShown: false, focusInList: false });
    await waitFor(() => page.locator('.blueprints-page').count().then((n) => n === 0), 'the list removed');
    assert.equal(await page.locator('.blueprint-page').count(), 1);
    assert.equal(await page.locator('#blueprint-scenes .bp-detail-label >> text=Visible cast IDs').count(), 0);
    assert.deepEqual(await page.$$eval('[data-bp-jump] [data-jump]', (items) => items.map((item) => item.textContent)),
      ['Creative Direction', 'Cast & Audio', 'Opening Hook', 'Script', 'Scenes', 'CTA', 'Persuasion', 'Assets', 'Checklist']);

    await page.click('[data-jump="scenes"]');
    const copyScene = page.locator('[data-bp-copy-scene="0"]');
    const copyLabels = await watchText(page, '[data-bp-copy-scene="0"]');
    await copyScene.click();
    await waitFor(async () => (await copyLabels()).includes('Copied'), 'copied feedback');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `Hook (0:00.0–0:02.0)\nPurpose: ${HOSTILE}\nSpoken: Hi there.\nVisual: \nCamera: \nEditing: \nAudio: \nGeneration prompt: Close-up`);
    await waitFor(() => copyScene.textContent().then((t) => t === 'Copy Scene'), 'label back');

    await page.click('[data-bp-download]');
    await waitFor(() => page.textContent('[data-bp-pdf-status]').then((t) => t === 'PDF save cancelled.'), 'cancelled');
    assert.equal(native.callsOf('export_blueprint_pdf_to_downloads').length, 0);
    const [dialog] = native.callsOf('plugin:dialog|save');
    assert.equal(dialog.options.defaultPath, 'Q3 Launch Plan.pdf');
    assert.deepEqual(dialog.options.filters, [{ name: 'PDF', extensions: ['pdf'] }]);

    target = '/home/ana/Q3.pdf';
    await page.click('[data-bp-download]');
    await waitFor(() => page.textContent('[data-bp-pdf-status]').then((t) => t === 'PDF saved to /home/ana/Q3.pdf'), 'saved');
    const [exported] = native.callsOf('export_blueprint_pdf_to_downloads');
    assert.equal(exported.targetPath, '/home/ana/Q3.pdf');
    assert.equal(exported.blueprint.title, 'Q3: Launch/Plan?');
    assert.equal(exported.blueprint.recording_sections.length, 1);
    assert.equal(await page.textContent('[data-bp-download]'), 'Download All');

    target = '/home/ana/fail.pdf';
    await page.click('[data-bp-download]');
    await waitFor(() => page.locator('[data-bp-pdf-status].kv-action-error').count().then((n) => n === 1), 'error box');
    assert.equal(await page.textContent('[data-bp-pdf-status] pre'), 'Disk full');
    assert.equal(await page.locator('[data-bp-pdf-status]').count(), 1, 'one status element');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  } finally {
    await context.close();
  }
});

// The service's pending jobs and their contexts, as the script review request answers them.
const PENDING_CONTEXT = {
  source_type: 'single_tessary', source_video: { video_id: 'v1', display_name: 'Ref clip', original_filename: 'ref.mp4' }, source_videos: [],
  comparison_id: null, product_service_id: 7, product_name: 'Mug', format: { id: 4, name: 'UGC' },
};
const REVIEW_DRAFT = { revision: 1, draft: { turns: [{ id: 't1', speaker_id: 'host', text: 'Hello.' }] }, claims: [], sources: [], history: [] };

test('"Review script" resumes a pending job through its review, "View progress" follows a running one, each to its end', async () => {
  const blueprints = [];
  // Each job's first check waits until the test has read the processing page.
  const gates = {};
  const watching = {};
  for (const id of ['p1', 'p2']) watching[id] = new Promise((resolve) => { gates[id] = resolve; });
  const jobs = { p1: 'awaiting_script', p2: 'processing' };
  const checks = { p1: [], p2: [] };
  const { page, native, context } = await openAt(account({
    script_review_request: ({ action, jobUuid }) => {
      if (action === 'list') {
        return { ok: true, jobs: Object.keys(jobs).filter((id) => !blueprints.some((item) => item.job_uuid === id)).map((id) => ({ job_uuid: id, status: jobs[id], created_at: '2026-12-02T09:00:00Z' })) };
      }
      if (action === 'confirm') {
        jobs[jobUuid] = 'queued';
        return { ok: true, job_status: 'queued', review: { ...REVIEW_DRAFT, revision: 2 } };
      }
      return { ok: true, job_status: jobs[jobUuid], review: REVIEW_DRAFT, context: jobUuid === 'p1' ? PENDING_CONTEXT : { ...PENDING_CONTEXT, product_service_id: null, product_name: null } };
    },
    // Each job answers its next status; the last one stands.
    blueprint_job_status: async ({ jobUuid }) => {
      await watching[jobUuid];
      const next = { p1: ['queued', 'processing', 'completed'], p2: ['failed'] }[jobUuid][checks[jobUuid].length] ?? 'completed';
      checks[jobUuid].push(next);
      return { ok: true, job: { job_uuid: jobUuid, status: next, error_message: null } };
    },
    blueprint_job_result: { ok: true, blueprint: body('Resumed plan') },
  }, blueprints), 'blueprints');
  const alerts = [];
  page.on('dialog', (dialog) => { alerts.push(dialog.message()); dialog.dismiss(); });
  try {
    await page.waitForSelector('.bp-pending-card');
    const cards = await page.$$eval('.bp-pending-card', (items) => items.map((item) => [item.querySelector('h3').textContent, item.querySelector('button').textContent]));
    assert.deepEqual(cards, [['Script ready for review', 'Review script'], ['Blueprint in progress', 'View progress']]);

    // Closing the review leaves the job waiting in the list.
    await page.click('[data-bp-resume="p1"]');
    await page.waitForSelector('.sr-overlay');
    await page.click('[data-sr-close]');
    await waitFor(() => page.locator('.sr-overlay').count().then((n) => n === 0), 'the review closed');
    await page.waitForSelector('[data-bp-resume="p1"]');
    assert.equal(await page.textContent('.bp-pending-card h3'), 'Script ready for review');
    assert.equal(native.callsOf('blueprint_job_status').length, 0);

    await page.click('[data-bp-resume="p1"]');
    await page.waitForSelector('.sr-overlay [data-sr-confirm]');
    await page.click('[data-sr-confirm]');
    await page.waitForSelector('[data-bp-processing-status]');
    assert.equal(await page.textContent('[data-bp-processing-status]'), 'Your script is confirmed. Preparing scenes and production directions…');
    const shown = await watchText(page, '[data-bp-processing-status]');
    gates.p1();
    assert.equal(await page.textContent('.bp-processing p'), 'Adapting the Tessary to your selected Product/Service.');
    await page.waitForSelector('.blueprint-page');
    assert.deepEqual(checks.p1, ['queued', 'processing', 'completed']);
    assert.deepEqual(await shown(), [
      'Waiting for Blueprint worker…',
      'Preparing scenes and production directions from your confirmed script…',
      'Blueprint ready. Opening your saved plan…',
    ]);
    assert.equal(await page.textContent('.blueprint-page h1'), 'Resumed plan');
    const [saved] = blueprints;
    assert.deepEqual([saved.job_uuid, saved.source_video_ids, saved.source_video_names, saved.product_service_id, saved.product_service_mode, saved.product_service_name, saved.format_id, saved.format_name, saved.references],
      ['p1', ['v1'], ['Ref clip'], 7, 'selected', 'Mug', 4, 'UGC', null]);

    // "View progress" opens no review; a failed job ends in an alert.
    await page.click('.sidebar [data-route="blueprints"]');
    await page.waitForSelector('[data-bp-resume="p2"]');
    assert.equal(await page.locator('[data-bp-resume="p1"]').count(), 0, 'the saved job left the list');
    await page.click('[data-bp-resume="p2"]');
    await page.waitForSelector('.bp-processing');
    assert.equal(await page.textContent('.bp-processing p'), 'Adapting the Tessary using the reference video’s subject.');
    assert.equal(await page.textContent('[data-bp-processing-status]'), 'Your script is confirmed. Preparing scenes and production directions…');
    gates.p2();
    await waitFor(() => alerts.length === 1, 'the alert');
    assert.deepEqual(alerts, ['Scene planning failed.']);
    assert.equal(await page.locator('.sr-overlay').count(), 0);
    assert.equal(blueprints.length, 1);
  } finally {
    await context.close();
  }
});

test('Retry after "We couldn’t check your Blueprint" follows the same job and starts no other', async () => {
  const blueprints = [];
  let checks = 0;
  const { page, native, context, consoleLines } = await openAt(account({
    desktop_products: { products_services: [] },
    desktop_formats: { formats: [] },
    authorize_blueprint_generation: { ok: true, request_uuid: 'req-1' },
    create_blueprint_job: { ok: true, job: { job_uuid: 'job-1', status: 'queued' } },
    blueprint_job_status: () => {
      checks += 1;
      if (checks === 1) throw 'Could not reach Kelvaro. Check your connection.';
      return { ok: true, job: { job_uuid: 'job-1', status: 'completed', error_message: null } };
    },
    blueprint_job_result: { ok: true, blueprint: body('Checked again') },
  }, blueprints));
  try {
    await openSetupFromTessary(page);
    await waitFor(() => native.commands().includes('desktop_formats'), 'setup lists loaded');
    await page.click('[data-bp-product="none"]');
    await page.click('[data-bp-create]');
    await page.waitForSelector('[data-bp-retry]');
    assert.equal(await page.textContent('.bp-failure h1'), 'We couldn’t check your Blueprint');
    assert.equal(await page.textContent('[data-bp-failure-text]'), 'Your Blueprint may still be running. Retry to check the same job; this will not start another Blueprint.');
    assert.ok(consoleLines.some((line) => line.startsWith('Blueprint generation failed')), 'the failure is written to the console');

    await page.dblclick('[data-bp-retry]');
    await page.waitForSelector('.blueprint-page');
    assert.equal(await page.textContent('.blueprint-page h1'), 'Checked again');
    assert.equal(native.callsOf('authorize_blueprint_generation').length, 1);
    assert.equal(native.callsOf('create_blueprint_job').length, 1);
    assert.deepEqual(native.callsOf('blueprint_job_status'), [{ jobUuid: 'job-1' }, { jobUuid: 'job-1' }]);
    assert.deepEqual(blueprints.map((item) => item.job_uuid), ['job-1']);
  } finally {
    await context.close();
  }
});
