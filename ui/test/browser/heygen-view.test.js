import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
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
    list_local_production_guides: () => state.guides,
    save_local_production_guide: ({ guide: saved }) => {
      state.saved.push(saved);
      state.guides = [saved];
      return { ok: true };
    },
    production_guide_media_state: ({ state: stored }) => {
      if (stored) {
        state.media = stored;
        state.revision += 1;
      }
      return { state: state.media, revision: state.revision };
    },
    save_local_blueprint: { ok: true },
    production_media_upload: ({ kind, sourcePath }) => ({ asset: { asset_uuid: `${kind}-${sourcePath.split('/').pop()}` } }),
    local_image_data_url: 'data:image/png;base64,iVBORw0KGgo=',
    desktop_products: { products_services: [] },
    product_image_recommendations_current: { result: null },
    ...overrides,
  });
  return { state, handlers };
}

async function openHeygen(handlers) {
  const session = await harness.open({ native: new NativeDouble(handlers) });
  await session.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await session.page.waitForSelector('.app-shell');
  await session.page.click('.sidebar [data-route="production_guides"]');
  await session.page.click('[data-guide-open]');
  await session.page.waitForSelector('.heygen-guide .kv-main-tabs');
  return session;
}

const tabStates = (page) => page.$$eval('[data-kv-tab]', (tabs) => tabs.map((tab) => [tab.querySelector('.kv-tab-label').textContent, tab.querySelector('.kv-tab-state').textContent]));

test('a HeyGen guide opens with its tabs and states, keeps the chosen tab and refuses bulk actions without checks', async () => {
  const { state, handlers } = account();
  const { page, context } = await openHeygen(handlers);
  try {
    assert.equal(await page.textContent('.heygen-guide .page-title'), 'Mug HeyGen');
    assert.deepEqual(await tabStates(page), [
      ['Avatar', 'Use platform avatar'], ['Master Visual', 'Skipped'], ['Scene Images', '0 ready · 1 awaiting'], ['Download', 'Available'],
    ]);
    assert.ok(await page.isVisible('[data-kv-panel="avatar"]'));
    assert.ok(await page.isHidden('[data-kv-panel="scenes"]'));

    await page.click('[data-kv-tab="scenes"]');
    assert.ok(await page.isVisible('[data-kv-panel="scenes"]'));
    await waitFor(() => state.saved.some((saved) => saved.references.workspace_tab === 'scenes'), 'tab saved');
    assert.deepEqual(await page.$$eval('[data-kv-nav]', (items) => items.map((item) => item.title)), ['Scene 1: Awaiting image', 'Scene 2: Skipped']);

    const saves = state.saved.length;
    for (const [button, text] of [['#kv-bulk-skip', 'Check at least one scene.'], ['#kv-bulk-complete', 'Check at least one scene.'], ['#kv-bulk-generate', 'Check at least one scene to generate.']]) {
      await page.click(button);
      await waitFor(() => page.textContent('#guide-prep-status').then((line) => line === text), `refusal of ${button}`);
    }
    assert.ok(state.saved.slice(saves).every((saved) => !saved.references.scene_complete || Object.keys(saved.references.scene_complete).length === 0), 'nothing marked');

    // Checked scenes: skip toggles and Mark as Complete stores and clears the checks.
    await page.check('[data-kv-check="1"]');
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
    await page.click('[data-kv-tab="download"]');
    assert.ok(await page.isDisabled('#kv-download-scenes'));
    const prompt = await page.$eval('#kv-download-prompt textarea', (area) => area.value);
    assert.ok(prompt.startsWith('Make </textarea><b>the</b> mug video.\n\nEXACT ATTACHED-FILE MAP'), 'a service text stays text');
    assert.ok(prompt.includes('- `production-guide.pdf`: '));
    await page.click('#kv-download-prompt [data-kv-prompt-copy]');
    await waitFor(() => page.evaluate(() => navigator.clipboard.readText()).then((text) => text === prompt), 'prompt copied');
    await page.click('#kv-copy-script');
    await waitFor(() => page.evaluate(() => navigator.clipboard.readText()).then((text) => text === 'Meet the mug. Pour it.'), 'script copied');

    await page.click('#kv-download-all');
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
    await page.click('[data-kv-tab="download"]');
    assert.ok(await page.isEnabled('#kv-download-scenes'));
    await page.click('#kv-download-all');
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

    await page.click('[data-kv-tab="download"]');
    await page.click('#kv-download-scenes');
    await waitFor(() => native.callsOf('export_scene_images_zip').length === 1, 'scene export');
    assert.deepEqual(native.callsOf('export_scene_images_zip')[0].selectedImages, [{ path: '/refs/s1.jpg', label: 'Scene 1 Reference', zip_path: 'scenes/scene-01/reference.jpg' }]);
  } finally {
    await context.close();
  }
});
