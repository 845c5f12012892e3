import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, guideStoreHandlers, waitFor } from './harness.js';
import { loadModules } from './modules.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const cast = (id) => ({ character_id: id, role: `Role ${id}`, presence_type: 'visible_person', avatar_required: true });
const blueprintWith = (members = [cast('host')]) => ({
  blueprint_id: 'b1', created_at: '2026-11-30T10:00:00Z', product_service_id: 7, product_service_name: 'Mug', job_uuid: 'bj',
  blueprint: {
    title: 'Mug launch',
    cast: members,
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 3, spoken_text: 'Meet the mug.', visible_character_ids: ['host'] },
      { scene_number: 2, start_seconds: 3, end_seconds: 7.5, spoken_text: 'Pour it.', image_strategy: { method: 'none' } },
    ],
  },
});
const heygenGuide = (references = {}) => ({
  production_guide_id: 'h1', blueprint_id: 'b1', blueprint_title: 'Mug launch', name: 'Mug HeyGen', product_service_name: 'Mug',
  guide_type: 'ai_platform', platform_key: 'heygen', created_at: '2026-12-01T10:00:00Z', job_uuid: 'gj',
  guide: { platform_prompt: 'Make </textarea><b>the</b> mug video.', platform_instructions: 'Follow the PDF.', avatar_prompt: 'A friendly host', voice_prompt: 'Warm voice', full_script: 'Meet the mug. Pour it.' },
  workflow_ui: { audio_method: 'platform', platform_audio_ready: true },
  references,
});

function account({ blueprint = blueprintWith(), guide = heygenGuide(), ...overrides } = {}) {
  const state = { guides: [guide], saved: [], media: null, revision: 1 };
  const handlers = signedInAccount({
    list_local_blueprints: [blueprint],
    ...guideStoreHandlers(state),
    save_local_blueprint: { ok: true },
    production_media_upload: ({ kind, sourcePath }) => ({ asset: { asset_uuid: `${kind}-${sourcePath.split('/').pop()}` } }),
    production_media_resolve: ({ jobUuid, index }) => ({ asset: { asset_uuid: `${jobUuid}-${index}` } }),
    local_image_data_url: 'data:image/png;base64,iVBORw0KGgo=',
    desktop_products: { products_services: [] },
    product_image_recommendations_current: { result: null },
    ...overrides,
  });
  return { state, handlers };
}

// The service side of paid image generation: every job completes at once with one image; a
// job's id names what it makes, so a second payment for the same image shows as a repeat.
const jobOf = ({ referenceType, sceneNumber, avatarCandidateNumber }) => `job-${referenceType}-${sceneNumber ?? avatarCandidateNumber ?? 0}`;
const generationHandlers = {
  quote_video_plan: { ok: true, covered: true, required_credits: 4 },
  authorize_reference_image: { request_uuid: 'r1' },
  create_reference_image_job: (args) => ({ job: { job_uuid: jobOf(args) } }),
  reference_image_job_status: { job: { status: 'completed' } },
  reference_image_job_result: { result: { images: [{ b64_json: 'AAAA', index: 0 }] } },
  save_production_guide_reference_image: ({ filename }) => `/refs/${filename}`,
  production_media_file: { data_url: 'data:image/png;base64,iVBORw0KGgo=' },
  production_media_cache: ({ assetUuid }) => ({ path: `/cache/${assetUuid}.jpg`, asset: { asset_uuid: assetUuid } }),
};

async function openHeygen(handlers) {
  const session = await harness.open({ native: new NativeDouble(handlers) });
  await session.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await session.page.waitForSelector('.app-shell');
  await session.page.click('.sidebar [data-route="production_guides"]');
  await session.page.click('[data-guide-open]');
  await session.page.waitForSelector('.kv-guide-workspace .sw-shell');
  return session;
}

// The scene workspace covers the view: the avatar and master panels and the bulk bar sit in
// its "Additional Reference Options" and each scene's row in that scene's "More" section.
async function openReferenceOptions(page) {
  await page.waitForSelector('[data-sw-setup="references"] > summary');
  if (!(await page.$eval('[data-sw-setup="references"]', (panel) => panel.open))) await page.click('[data-sw-setup="references"] > summary');
}

// The Download tab's content is in the workspace's finish area, under its own section.
async function openDownloads(page) {
  await page.click('.sw-tabs [data-sw-panel="finish"]');
  const section = page.locator('.sw-finish-content details.ug-secondary', { hasText: 'Platform prompts & individual downloads' });
  if (!(await section.evaluate((element) => element.open))) await section.locator('> summary').click();
}

// Parts of the view the workspace keeps out of sight (its tabs, scene navigation, notices)
// stay wired; a test reaches them through the element itself.
const clickKept = (page, selector) => page.$eval(selector, (element) => element.click());

const tabStates = (page) => page.$$eval('[data-kv-tab]', (tabs) => tabs.map((tab) => [tab.querySelector('.kv-tab-label').textContent, tab.querySelector('.kv-tab-state').textContent]));

test('a HeyGen guide opens with its tabs and states, keeps the chosen tab and refuses bulk actions without checks', async () => {
  const { state, handlers } = account();
  const { page, context } = await openHeygen(handlers);
  try {
    assert.equal(await page.textContent('.heygen-guide .page-title'), 'Mug HeyGen');
    assert.deepEqual(await tabStates(page), [
      ['Avatar', 'Use platform avatar'], ['Master Visual', 'Skipped'], ['Scene Images', '0 ready · 1 awaiting'], ['Download', 'Available'],
    ]);
    await openReferenceOptions(page);
    assert.ok(await page.isVisible('[data-kv-panel="avatar"]'));
    assert.ok(await page.isVisible('.sw-visual-tools .kv-bulk-bar'));
    assert.ok(await page.isHidden('[data-kv-panel="scenes"]'));

    await clickKept(page, '[data-kv-tab="scenes"]');
    await waitFor(() => state.saved.some((saved) => saved.references.workspace_tab === 'scenes'), 'tab saved').catch(async (error) => {
      console.log(await page.textContent('#guide-prep-status'), state.saved.map((saved) => saved.references.workspace_tab));
      throw error;
    });
    assert.deepEqual(await page.$$eval('[data-kv-nav]', (items) => items.map((item) => item.title)), ['Scene 1: Awaiting image', 'Scene 2: Skipped']);

    const saves = state.saved.length;
    for (const [button, text] of [['#kv-bulk-skip', 'Check at least one scene.'], ['#kv-bulk-complete', 'Check at least one scene.'], ['#kv-bulk-generate', 'Check at least one scene to generate.']]) {
      await page.click(button);
      await waitFor(() => page.textContent('#guide-prep-status').then((line) => line === text), `refusal of ${button}`);
    }
    assert.ok(state.saved.slice(saves).every((saved) => !saved.references.scene_complete || Object.keys(saved.references.scene_complete).length === 0), 'nothing marked');

    // Checked scenes: skip toggles and Mark as Complete stores and clears the checks.
    await page.click('[data-sw-more="1"] > summary');
    await page.check('[data-sw-reference-tools="1"] [data-kv-check="1"]');
    await openReferenceOptions(page);
    await page.click('#kv-bulk-complete');
    await waitFor(() => state.saved.some((saved) => saved.references.scene_complete && saved.references.scene_complete['1'] === true), 'marked complete');
    await waitFor(() => page.$eval('[data-kv-nav="1"]', (item) => item.title === 'Scene 1: Reviewed complete'), 'navigation updated');
    assert.deepEqual(state.saved[state.saved.length - 1].references.checked_scenes, []);
  } finally {
    await context.close();
  }
});

test('more than three avatar characters shows the slot limit with the way back', async () => {
  const { handlers } = account({ blueprint: blueprintWith([cast('a'), cast('b'), cast('c'), cast('d')]) });
  const session = await harness.open({ native: new NativeDouble(handlers) });
  const { page, context } = session;
  try {
    await page.waitForSelector('.app-shell');
    await page.click('.sidebar [data-route="production_guides"]');
    await page.click('[data-guide-open]');
    await page.waitForSelector('#guide-prep-status.error');
    assert.equal(await page.textContent('#guide-prep-status'), 'This HeyGen workflow supports up to three character slots.');
    await page.click('#kv-back');
    await page.waitForSelector('.production-guide-list-card');
  } finally {
    await context.close();
  }
});

test('the Download tab copies its prompts, keeps the scene ZIP disabled without images, and a cancelled dialog changes nothing', async () => {
  const { handlers } = account({ 'plugin:dialog|save': null });
  const { page, native, context } = await openHeygen(handlers);
  try {
    await openDownloads(page);
    assert.ok(await page.isDisabled('#kv-download-scenes'));
    const prompt = await page.$eval('#kv-download-prompt textarea', (area) => area.value);
    assert.ok(prompt.startsWith('Make </textarea><b>the</b> mug video.\n\nEXACT ATTACHED-FILE MAP'), 'a service text stays text');
    assert.ok(prompt.includes('- `production-guide.pdf`: '));
    await page.click('#kv-download-prompt [data-kv-prompt-copy]');
    await waitFor(() => page.evaluate(() => navigator.clipboard.readText()).then((text) => text === prompt), 'prompt copied');
    await page.click('#kv-copy-script');
    await waitFor(() => page.evaluate(() => navigator.clipboard.readText()).then((text) => text === 'Meet the mug. Pour it.'), 'script copied');

    await page.click('.sw-finish-actions #kv-download-zip');
    await waitFor(() => native.callsOf('plugin:dialog|save').length === 1, 'save dialog');
    assert.deepEqual(native.callsOf('plugin:dialog|save')[0].options, { defaultPath: 'Mug HeyGen - HeyGen Assets.zip', filters: [{ name: 'ZIP archive', extensions: ['zip'] }] });
    await page.waitForTimeout(0);
    assert.equal(native.callsOf('export_production_guide_assets_to_downloads').length, 0);
    assert.equal(await page.$('#kv-media-activity'), null, 'no notice after a cancel');
    assert.equal(await page.textContent('#guide-prep-status'), '');
  } finally {
    await context.close();
  }
});

test('the complete package is saved where the dialog says, with the product sources named in its prompts', async () => {
  const guide = heygenGuide({
    master_choice: 'reuse', master_visual: { path: '/refs/master.jpg' },
    scene_images: [{ scene_number: 1, path: '/refs/s1.jpg' }], scene_choices: { 1: 'upload', 2: 'generate' },
    scene_asset_uuids: { 2: ['p1'] },
    cast_avatars: { host: { mode: 'kelvaro_avatar', selected: { path: '/refs/host.jpg' }, candidates: [] } },
  });
  const { handlers } = account({
    guide,
    desktop_products: { products_services: [{ id: 7, images: [{ asset_uuid: 'p1', asset_type: 'packaging', original_filename: 'box.png', mime_type: 'image/png' }] }] },
    product_asset_data_url: 'data:image/png;base64,iVBORw0KGgo=',
    'plugin:dialog|save': '/home/u/Mug.zip',
    export_production_guide_assets_to_downloads: ({ targetPath }) => ({ path: targetPath }),
    export_scene_images_zip: ({ targetPath }) => ({ path: targetPath }),
  });
  const { page, native, context } = await openHeygen(handlers);
  try {
    await openDownloads(page);
    assert.ok(await page.isEnabled('#kv-download-scenes'));
    await page.click('.sw-finish-actions #kv-download-zip');
    await waitFor(() => native.callsOf('export_production_guide_assets_to_downloads').length === 1, 'package export').catch(async (error) => {
      console.log(await page.textContent('#guide-prep-status'), native.commands().slice(-8));
      throw error;
    });
    const call = native.callsOf('export_production_guide_assets_to_downloads')[0];
    assert.equal(call.preferredFilename, 'Mug HeyGen - HeyGen Assets.zip');
    assert.equal(call.targetPath, '/home/u/Mug.zip');
    assert.deepEqual(call.selectedImages.map((item) => item.zip_path), [
      'avatars/presenter_01.jpg', 'master/master-visual-reference.jpg', 'scenes/scene-01/reference.jpg', 'sources/product-source-p1.png',
    ]);
    assert.equal(call.selectedImages[3].data_url, 'data:image/png;base64,iVBORw0KGgo=');
    assert.ok(call.guide.heygen_prompt.includes('- `sources/product-source-p1.png`: Factual packaging source only for scenes 2.'));
    assert.ok(call.guide.heygen_instructions.includes('sources/product-source-p1.png'));
    assert.deepEqual(call.guide.assets_to_upload.at(-1), { name: 'sources/product-source-p1.png', instruction: 'Authentic packaging source for scenes 2', required: true });
    assert.equal(call.guide.guide_type, 'HeyGen');
    await waitFor(() => page.textContent('#guide-prep-status').then((line) => line === 'Saved: /home/u/Mug.zip'), 'saved notice');

    await openDownloads(page);
    await page.click('#kv-download-scenes');
    await waitFor(() => native.callsOf('export_scene_images_zip').length === 1, 'scene export');
    assert.deepEqual(native.callsOf('export_scene_images_zip')[0].selectedImages, [{ path: '/refs/s1.jpg', label: 'Scene 1 Reference', zip_path: 'scenes/scene-01/reference.jpg' }]);
  } finally {
    await context.close();
  }
});

test('generating two checked scenes where one lacks its avatar makes one, blocks the other and keeps it checked', async () => {
  const guide = heygenGuide({ cast_avatars: { host: { mode: 'kelvaro_avatar', candidates: [], selected: null } }, master_choice: 'skip', workspace_tab: 'scenes' });
  const { state, handlers } = account({ guide, ...generationHandlers });
  const { page, native, context } = await openHeygen(handlers);
  try {
    await openReferenceOptions(page);
    await page.click('#kv-check-all');
    await waitFor(() => page.$$eval('[data-kv-check]:checked', (boxes) => boxes.length === 2), 'both scenes checked');
    await page.click('#kv-bulk-generate');
    await page.click('[data-confirm-regenerate]');
    await waitFor(() => state.saved.some((saved) => saved.references.last_generation), 'generation summary', 60000).catch(async (error) => {
      console.log(await page.textContent('#guide-prep-status'), native.commands().slice(-12), await page.evaluate(() => document.body.innerText.slice(0, 300)));
      throw error;
    });
    const summary = state.saved.at(-1).references.last_generation;
    assert.deepEqual([summary.requested, summary.saved, summary.failed, summary.blocked], [[1, 2], [2], [], [1]]);
    assert.equal(summary.details[0].message, "Select host's Avatar Reference Image or choose the avatar in HeyGen later.");
    assert.deepEqual(state.saved.at(-1).references.checked_scenes, [1]);
    assert.equal(native.callsOf('create_reference_image_job').length, 1);
    assert.equal(native.callsOf('create_reference_image_job')[0].sceneNumber, 2);
    await page.waitForSelector('#kv-last-generation', { state: 'attached' });
    assert.deepEqual(await page.$$eval('[data-kv-nav]', (items) => items.map((item) => item.title)), ['Scene 1: Needs attention', 'Scene 2: Image ready']);
    assert.ok(await page.isChecked('[data-kv-check="1"]'));

    // Closing the notice is stored, so it stays closed.
    await clickKept(page, '#kv-close-generation');
    await waitFor(() => state.saved.at(-1).references.last_generation.dismissed_at, 'dismissal saved');
    await page.waitForSelector('#kv-last-generation', { state: 'detached' });
  } finally {
    await context.close();
  }
});

// The guided plan's processing display for a guide, in a stand-in of the plan's progress page;
// answers what showGuideImageProcessing answers.
async function runProcessingDisplay(page, guide, record) {
  await loadModules(page, ['src/heygen/heygen-processing.js']);
  return page.evaluate(({ item, blueprint }) => {
    const holder = document.getElementById('page');
    holder.innerHTML = '<div class="guided-run" data-guided-run="t"><section class="guided-current"><h2 data-guided-title></h2><p data-guided-live></p></section></div>';
    const root = () => holder.querySelector('[data-guided-run]');
    const display = {
      root,
      stage: ([, title]) => { root().querySelector('[data-guided-title]').textContent = title; },
      live: (text) => { root().querySelector('[data-guided-live]').textContent = text; },
    };
    return window.__kv.showGuideImageProcessing(item, blueprint, display);
  }, { item: guide, blueprint: record });
}

test('a guided-plan guide prepares its images in passes under the plan\'s display, each stage once, and resumes its scenes after the avatar choice', async () => {
  const guide = {
    ...heygenGuide(),
    creation_entry_point: 'create_production_guide',
    visual_preferences: { presenter: 'kelvaro_avatar', master_visual: true, scene_references: true },
    workflow_ui: { audio_method: 'platform', platform_audio_ready: true, visuals_requested: true },
  };
  const blueprint = blueprintWith();
  blueprint.blueprint.scenes[1] = { ...blueprint.blueprint.scenes[1], image_strategy: { method: 'generate' }, environment: 'A bright kitchen' };
  const { state, handlers } = account({ guide, blueprint, ...generationHandlers });
  const session = await harness.open({ native: new NativeDouble(handlers) });
  const { page, native, context } = session;
  try {
    await page.waitForSelector('.app-shell');
    // The plan's processing display runs before the guide view is first shown (no screen
    // reaches a HeyGen run of the plan yet, so the display is driven directly).
    const finished = runProcessingDisplay(page, guide, blueprint);
    await page.waitForSelector('#plan-visual-progress');
    assert.equal(await page.textContent('[data-guided-title]'), 'Preparing images for your Production Guide');

    // Avatar options and the master visual first; the scene without a person follows once the background exists.
    await waitFor(() => native.callsOf('create_reference_image_job').some((args) => args.referenceType === 'scene'), 'first scene job', 60000);
    const first = native.callsOf('create_reference_image_job');
    assert.deepEqual(first.filter((args) => args.referenceType === 'avatar_candidates').map((args) => args.avatarCandidateNumber).sort(), [1, 2]);
    assert.equal(first.filter((args) => args.referenceType === 'environment').length, 1);
    assert.deepEqual(first.filter((args) => args.referenceType === 'scene').map((args) => args.sceneNumber), [2]);

    // The avatar choice is asked for; choosing it lets the host's scene be made.
    await page.waitForSelector('.kv-media-modal [data-media-choice]', { timeout: 60000 });
    await page.check('.kv-media-modal [data-media-choice] >> nth=0');
    await waitFor(() => native.callsOf('create_reference_image_job').some((args) => args.referenceType === 'scene' && args.sceneNumber === 1), 'host scene job', 60000);
    assert.equal(await finished, true);
    assert.equal(state.saved.at(-1).references.auto_preparation, 'done');
    const jobs = native.callsOf('create_reference_image_job').map(jobOf);
    assert.equal(new Set(jobs).size, jobs.length, 'no image is paid for twice');
    assert.equal(jobs.length, 5);
    assert.equal(native.callsOf('authorize_reference_image').length, 5);
    const saved = state.saved.at(-1);
    assert.equal(saved.visual_preparation_status, 'complete');
    assert.deepEqual(saved.references.scene_images.map((image) => image.scene_number).sort(), [1, 2]);
    assert.equal(saved.references.create_guide_flow.initialized, true);
    assert.deepEqual(await page.$$eval('#plan-visual-progress li', (items) => items.map((item) => item.textContent)), [
      'Converting Blueprint Complete', 'Generating Script Complete · script and scene instructions saved',
      'Generating Avatar Options Ready · options saved', 'Generating Master Visual Image Ready · image saved',
      'Suggesting Product Images Available photos checked', 'Generating Scene Images that do not require a product Image 2 scene images saved',
    ]);

    // The guide then opens under the scene workspace, with both scenes ready and nothing made again.
    await page.click('.sidebar [data-route="production_guides"]');
    await page.click('[data-guide-open]');
    await page.waitForSelector('.kv-guide-workspace .sw-shell');
    await waitFor(() => page.$$eval('[data-kv-nav]', (items) => items.map((item) => item.title).join('|')).then((titles) => titles === 'Scene 1: Image ready|Scene 2: Image ready'), 'both scenes ready');
    assert.equal(native.callsOf('create_reference_image_job').length, 5);
  } finally {
    await context.close();
  }
});

test('a declined avatar choice ends the processing display without making scene images', async () => {
  const guide = {
    ...heygenGuide({ master_choice: 'skip' }),
    creation_entry_point: 'create_production_guide',
    visual_preferences: { presenter: 'kelvaro_avatar', master_visual: false, scene_references: true },
    workflow_ui: { audio_method: 'platform', platform_audio_ready: true, visuals_requested: true },
  };
  const { handlers } = account({ guide, ...generationHandlers });
  const session = await harness.open({ native: new NativeDouble(handlers) });
  const { page, native, context } = session;
  try {
    await page.waitForSelector('.app-shell');
    const finished = runProcessingDisplay(page, guide, blueprintWith());
    await page.waitForSelector('.kv-media-modal [data-media-choice]', { timeout: 60000 });
    await page.click('.kv-media-modal .prep-close');
    assert.equal(await finished, false);
    const jobs = native.callsOf('create_reference_image_job');
    assert.deepEqual(jobs.map((args) => args.referenceType), ['avatar_candidates', 'avatar_candidates'], 'no scene image was made');
  } finally {
    await context.close();
  }
});

test('Resume visual preparation runs one sequential pass: options, the avatar choice, then the scene', async () => {
  const guide = {
    ...heygenGuide({ auto_preparation: 'pending' }),
    visual_preferences: { presenter: 'kelvaro_avatar', master_visual: false, scene_references: true },
    workflow_ui: { audio_method: 'platform', platform_audio_ready: true, visuals_requested: true },
  };
  const { state, handlers } = account({ guide, ...generationHandlers });
  const { page, native, context } = await openHeygen(handlers);
  try {
    await clickKept(page, '#kv-resume-auto');
    await page.waitForSelector('.kv-media-modal [data-media-choice]', { timeout: 60000 });
    assert.deepEqual(native.callsOf('create_reference_image_job').map((args) => args.avatarCandidateNumber).sort(), [1, 2]);
    assert.deepEqual(native.callsOf('quote_video_plan')[0], {
      durationSeconds: 0, platformKey: 'heygen', presenter: 'kelvaro_avatar', masterVisual: false, sceneReferences: false, sceneCount: 0,
      includeAnalysis: false, includeBlueprint: false, reuseAvatar: false, includeGuide: false, avatarOptionCount: 2,
    });
    await page.check('.kv-media-modal [data-media-choice] >> nth=0');
    await page.click('.kv-media-modal #kv-save-reference');
    await waitFor(() => state.saved.at(-1).references.auto_preparation === 'done', 'pass done', 60000);
    assert.deepEqual(native.callsOf('create_reference_image_job').filter((args) => args.referenceType === 'scene').map((args) => args.sceneNumber), [1]);
    assert.equal(state.saved.at(-1).visual_preparation_status, 'complete');
    assert.equal(state.saved.at(-1).references.workspace_tab, 'scenes');
    await waitFor(() => page.$eval('[data-kv-nav="1"]', (item) => item.title === 'Scene 1: Image ready').catch(() => false), 'scene shown ready');
    assert.equal(await page.$('#kv-resume-auto'), null);
  } finally {
    await context.close();
  }
});
