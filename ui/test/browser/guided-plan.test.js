import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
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
    assert.equal(await page.locator('[data-reverse-start]').isDisabled(), false);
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
