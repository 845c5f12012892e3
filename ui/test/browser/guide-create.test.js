import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const HOSTILE = '<img src=x onerror="window.__pwned=1">';
const blueprintBody = {
  title: `Launch ${HOSTILE}`,
  product_service: { name: 'Serum' },
  full_script: 'Hi.',
  scenes: [{ scene_number: 1, purpose: 'Hook' }, { scene_number: 2, purpose: 'Proof' }],
};
const blueprint = {
  blueprint_id: 'bp1', created_at: '2026-12-01T10:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
  comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: '', format_id: null,
  format_name: 'UGC', job_uuid: 'bp-job-1', blueprint: blueprintBody,
  references: { cast_avatars: { host: { mode: 'kelvaro_avatar', selected: { path: '/a.jpg' } } } },
};

// The native side of a signed-in account with one Blueprint and a guide store in memory.
function account(overrides = {}, guides = []) {
  return signedInAccount({
    list_local_blueprints: [blueprint],
    list_local_production_guides: () => guides,
    // As the store does: a known id is replaced in place, a new one goes first.
    save_local_production_guide: ({ guide }) => {
      const at = guides.findIndex((item) => item.production_guide_id === guide.production_guide_id);
      if (at >= 0) guides[at] = guide; else guides.unshift(guide);
      return { ok: true };
    },
    load_production_guide_preferences: null,
    save_production_guide_preferences: ({ destination }) => ({ ok: true, destination }),
    quote_video_plan: { ok: true, covered: true, required_credits: 2, balance_credits: 240, shortfall_credits: 0 },
    authorize_production_guide: { request_uuid: 'req-1', authorization: {} },
    create_production_guide_job: { job: { job_uuid: 'guide-job-1' } },
    production_guide_job_status: { job: { status: 'completed' } },
    production_guide_job_result: { production_guide_id: 'new-guide', guide: { title: 'G' } },
    ...overrides,
  });
}

async function openBlueprint(native) {
  const session = await harness.open({ native });
  await session.page.waitForSelector('.app-shell');
  await session.page.click('.sidebar [data-route="blueprints"]');
  await session.page.click('[data-bp-view="bp1"]');
  await session.page.waitForSelector('.blueprint-create-video');
  return session;
}

const guideOpened = (page) => page.waitForSelector('.sidebar [data-route="production_guides"].active');

test('Record Myself: the preparation dialog saves its choices, the paid job is polled and the saved guide opens', async () => {
  const guides = [];
  let polls = 0;
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const native = new NativeDouble(account({
    production_guide_job_status: async () => {
      polls += 1;
      if (polls === 1) return { job: { status: 'queued' } };
      if (polls === 2) { await held; return { job: { status: 'processing' } }; }
      return { job: { status: 'completed' } };
    },
  }, guides));
  const { page, context, pageErrors } = await openBlueprint(native);
  try {
    assert.deepEqual(await page.$$eval('.create-video-row', (rows) => rows.map((row) => [row.querySelector('strong').textContent,
      [...row.querySelectorAll('.create-video-actions button')].map((b) => `${b.textContent}${b.disabled ? ' (disabled)' : ''}`).join('|')])),
    [['Record Myself', 'Create Guide'], ['HeyGen', 'Coming Soon (disabled)'], ['CapCut', 'Create Guide']]);
    assert.equal(await page.getAttribute('#blueprint-create-video-status', 'class'), 'status hidden');

    await page.click('[data-cv-create="self_shoot"]');
    const dialog = page.locator('.production-prep-overlay');
    await dialog.waitFor();
    assert.equal(await dialog.locator('h2').textContent(), 'Prepare Your Production Guide');
    assert.deepEqual(await dialog.locator('.prep-choice-row').evaluateAll((rows) => rows.map((row) => [row.querySelector('strong').textContent, row.querySelector('.active').textContent])),
      [['Background / Set Inspiration', 'Yes'], ['Review Scene Image Choices', 'Yes']]);
    await dialog.locator('[data-prep-choice="master_visual"][data-prep-value="false"]').click();
    await dialog.locator('#prep-save-preferences').check();
    await dialog.getByRole('button', { name: 'Create Production Guide' }).click();

    await page.waitForSelector('.blueprint-processing');
    assert.equal(await page.textContent('.blueprint-processing h1'), 'Simplifying your Blueprint');
    assert.equal(await page.textContent('.blueprint-processing p strong'), blueprintBody.title);
    await waitFor(() => page.textContent('#production-guide-processing-status').then((t) => t === 'Waiting for Production Guide worker…'), 'queued text');

    release();
    await guideOpened(page);

    const preferences = { destination: 'self_shoot', presenter: 'self', master_visual: false, scene_references: true, avatar_source: 'regenerate' };
    assert.deepEqual(native.callsOf('save_production_guide_preferences'), [{ destination: 'self_shoot', preferences: { presenter: 'self', master_visual: false, scene_references: true, avatar_source: 'regenerate' } }]);
    assert.deepEqual(native.callsOf('quote_video_plan'), [{ durationSeconds: 0, platformKey: 'self_shoot', presenter: 'no_avatar', masterVisual: false, sceneReferences: false,
      sceneCount: 0, includeAnalysis: false, includeBlueprint: false, reuseAvatar: false, includeGuide: true, avatarOptionCount: 0 }]);
    assert.deepEqual(native.callsOf('authorize_production_guide'), [{ guideType: 'self_shoot', platformKey: null }]);
    assert.deepEqual(native.callsOf('create_production_guide_job'), [{ requestUuid: 'req-1', blueprintId: 'bp1', blueprintJobUuid: 'bp-job-1', guideType: 'self_shoot',
      platformKey: null, blueprint: { ...blueprintBody, _production_guide_visual_preferences: preferences } }]);
    assert.equal(polls, 3);
    const [{ guide }] = native.callsOf('save_local_production_guide');
    assert.ok(!Number.isNaN(Date.parse(guide.created_at)) && /\.\d{3}Z$/.test(guide.created_at), guide.created_at);
    assert.deepEqual({ ...guide, created_at: null }, {
      production_guide_id: 'new-guide', blueprint_id: 'bp1', blueprint_title: blueprintBody.title, product_service_name: 'Serum',
      guide_type: 'self_shoot', platform_key: null, platform_name: 'Record Myself', visual_preferences: preferences,
      references: { avatar_candidates: [], selected_avatar_job: null, selected_avatar_index: 0, master_visual: null, scene_images: [],
        cast_avatars: blueprint.references.cast_avatars },
      version_number: 1, created_at: null, job_uuid: 'guide-job-1', guide: { title: 'G' }, _blueprint_record: blueprint,
      visual_preparation_status: 'complete', visual_preparation_stage: 'complete', visual_preparation_error: null,
    });

    // Back on the Blueprint: the row now opens the latest version and offers its versions.
    await page.click('.sidebar [data-route="blueprints"]');
    await page.click('[data-bp-view="bp1"]');
    await page.waitForSelector('[data-cv-latest="self_shoot"]');
    assert.equal(await page.textContent('[data-cv-versions="self_shoot"]'), 'Versions (1)');
    assert.deepEqual(pageErrors, []);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  } finally {
    await context.close();
  }
});

test('CapCut: the footage choice prices and creates; a refused preflight returns to the Blueprint with its text', async () => {
  const native = new NativeDouble(account({
    quote_video_plan: { ok: true, covered: false, required_credits: 3, balance_credits: 1, shortfall_credits: 2 },
  }));
  const { page, context } = await openBlueprint(native);
  try {
    await page.click('[data-cv-create="capcut"]');
    const dialog = page.locator('.production-prep-overlay');
    assert.equal(await dialog.locator('h2').textContent(), 'Create CapCut Guide');
    await dialog.locator('input[value="all_ai"]').check();
    await dialog.getByRole('button', { name: 'Continue' }).click();
    await waitFor(() => page.getAttribute('#blueprint-create-video-status', 'class').then((c) => c === 'status error'), 'the failure line');
    assert.equal(await page.textContent('#blueprint-create-video-status'),
      'Error: The selected work needs about 3 credits. Your balance is 1; the shortfall is 2. Reused, uploaded, and skipped images do not incur image-generation charges.');
    assert.equal((await native.callsOf('quote_video_plan'))[0].platformKey, 'capcut');
    assert.deepEqual(native.callsOf('authorize_production_guide'), []);

    native.set({ quote_video_plan: { ok: true, covered: true }, create_production_guide_job: { job: {} } });
    await page.click('[data-cv-create="capcut"]');
    await dialog.getByRole('button', { name: 'Continue' }).click();
    await waitFor(() => page.textContent('#blueprint-create-video-status').then((t) => t === 'Error: Production Guide job UUID missing.'), 'the missing id');
    const [create] = native.callsOf('create_production_guide_job');
    assert.deepEqual([create.guideType, create.platformKey, create.blueprint._production_guide_visual_preferences],
      ['ai_platform', 'capcut', { destination: 'capcut', footage_mode: 'record_myself', presenter: 'self', master_visual: false, scene_references: true }]);

    native.set({ create_production_guide_job: () => { throw `KV_INSUFFICIENT_CREDITS::${HOSTILE}`; } });
    await page.click('[data-cv-create="capcut"]');
    await dialog.getByRole('button', { name: 'Continue' }).click();
    await waitFor(() => page.textContent('#blueprint-create-video-status').then((t) => t === `KV_INSUFFICIENT_CREDITS::${HOSTILE}`), 'the service text unchanged');
    assert.equal(await page.locator('#blueprint-create-video-status img, #blueprint-create-video-status button').count(), 0);
  } finally {
    await context.close();
  }
});

test('an existing version opens instead of a new job; Versions lists them and Regenerate makes the next one', async () => {
  const older = { production_guide_id: 'g-old', blueprint_id: 'bp1', guide_type: 'ai_platform', platform_key: 'capcut', created_at: '2026-12-01 09:00:00',
    visual_preferences: { footage_mode: 'all_ai', presenter: 'kelvaro_avatar' } };
  const newer = { production_guide_id: 'g-new', blueprint_id: 'bp1', guide_type: 'ai_platform', platform_key: 'capcut', created_at: '2026-12-02T09:00:00Z', version_number: 7,
    visual_preferences: { footage_mode: 'all_ai' } };
  const guides = [];
  const covered = { ok: true, covered: true, required_credits: 2, balance_credits: 240, shortfall_credits: 0 };
  const native = new NativeDouble(account({
    // The opened guide's workspace estimates its automatic scene images at start-up: the balance
    // does not cover them, so nothing is authorised. Creating a guide is priced as before.
    quote_video_plan: ({ includeGuide }) => (includeGuide ? covered : { ok: true, covered: false, required_credits: 4, balance_credits: 0, shortfall_credits: 4 }),
    // Its background preparation asks the price of its media: the double reuses a prepared job.
    capcut_prep_request: ({ productionGuideId }) => ({ job: { job_uuid: `prep-${productionGuideId}`, status: 'completed', result: { scenes: [] } } }),
  }, guides));
  const { page, context } = await openBlueprint(native);
  try {
    // The section was drawn before these versions existed: Create Guide still opens the latest.
    guides.push(older, newer);
    await page.click('[data-cv-create="capcut"]');
    await guideOpened(page);
    await page.waitForSelector('.capcut-workspace .sw-shell');
    await waitFor(() => native.callsOf('quote_video_plan').length === 1, 'the scene-image estimate of the opened guide');
    assert.deepEqual(native.callsOf('quote_video_plan').map((quote) => [quote.platformKey, quote.includeGuide, quote.sceneReferences, quote.sceneCount]),
      [['capcut', false, true, 2]]);
    assert.deepEqual([native.callsOf('authorize_production_guide'), native.callsOf('authorize_reference_image')], [[], []]);

    await page.click('.sidebar [data-route="blueprints"]');
    await page.click('[data-bp-view="bp1"]');
    await page.click('.create-video-row[data-cv-row="capcut"] summary.btn');
    await page.click('[data-cv-versions="capcut"]');
    const dialog = page.locator('.production-version-modal');
    assert.equal(await dialog.locator('.eyebrow').textContent(), 'CapCut');
    assert.deepEqual(await dialog.locator('.production-version-title').allTextContents(), ['Version 7Latest', 'Version 1']);
    assert.match(await dialog.locator('.production-version-row .muted').nth(1).textContent(), /2026.* · Kelvaro Avatar$/);
    await dialog.getByRole('button', { name: 'Regenerate' }).click();
    const footage = page.locator('.production-prep-overlay');
    assert.equal(await footage.locator('h2').textContent(), 'Regenerate CapCut Guide');
    assert.equal(await footage.locator('input[value="all_ai"]').isChecked(), true);
    await footage.getByRole('button', { name: 'Continue' }).click();
    // Opening a CapCut guide also saves it (its local CapCut state); the new version is the other id.
    const newVersion = () => native.callsOf('save_local_production_guide').find(({ guide: saved }) => !['g-old', 'g-new'].includes(saved.production_guide_id));
    await waitFor(() => newVersion() !== undefined, 'the new version saved');
    await guideOpened(page);
    const { guide } = newVersion();
    assert.deepEqual([guide.version_number, guide.platform_name, guide.references.avatar_candidates], [3, 'CapCut', []]);
  } finally {
    await context.close();
  }
});
