import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, waitFor } from './harness.js';
import { loadModules } from './modules.js';
import { createHash } from 'node:crypto';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAAABJRU5ErkJggg=';
const HOSTILE = '<img src=x onerror=window.__hacked=1>"\'>';

// A call the test answers when it chooses to.
function deferred() {
  let resolve;
  const promise = new Promise((done) => { resolve = done; });
  return { promise, resolve };
}

async function openWith(native, modules) {
  native.set({ restore_session: { authenticated: false } });
  const opened = await harness.open({ native });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, modules);
  return opened;
}

test('the upload dialog uploads, keeps a category changed during analysis, and stops refreshing on close', async () => {
  const refreshes = [];
  const categorySave = deferred();
  const native = new NativeDouble({
    'plugin:dialog|open': ['/picked/logo.svg', `/picked/${HOSTILE}.png`],
    prepare_product_upload_image: ({ sourcePath }) => {
      if (sourcePath.endsWith('.png')) throw 'Choose an image of 5 MB or less.';
      return { path: '/conversions/logo.png', name: 'logo.png', data_url: PIXEL, converted: true };
    },
    product_upload_analysis: (args) => {
      if (args.assetType) return categorySave.promise;
      if (args.assetUuid) {
        const answer = deferred();
        refreshes.push(answer);
        return answer.promise;
      }
      return { payment_source: 'platform_credits', credits_per_image: 2 };
    },
    desktop_product_asset_upload: ({ assetType }) => ({ asset: { asset_uuid: 'a1', asset_type: assetType, image_analysis: { status: 'queued' } }, upload_analysis: { message: 'Analysis queued.' } }),
  });
  const { page, context } = await openWith(native, ['src/references/product-image-upload.js']);
  try {
    await page.clock.install();
    await page.evaluate((name) => {
      window.__uploaded = null;
      window.__kv.uploadProductImages({ production_guide_id: 'g1' }, { product_service_id: '12', product_service_name: name }, null).then((list) => { window.__uploaded = list; });
    }, HOSTILE);
    const dialog = page.locator('.kv-media-modal');
    await dialog.waitFor();
    assert.equal(await dialog.locator('h2').textContent(), 'Upload Product/Service images');
    assert.equal(await dialog.locator('.prep-body > p.muted').first().textContent(), `${HOSTILE} · JPG, PNG, WebP, SVG or AVIF, maximum 5 MB each. SVG/AVIF images are converted automatically. Up to 40 images.`);
    assert.match(await dialog.locator('.kv-upload-cost').textContent(), /^2 credits per new image analyzed\. Cached images are not charged again\. We select/);
    assert.deepEqual(await dialog.locator('.kv-upload-name').allTextContents(), ['logo.svg', `${HOSTILE}.png`]);
    await waitFor(() => page.evaluate(() => document.querySelector('[data-upload-row="0"] img').src.startsWith('data:image/png')), 'the converted preview');
    await dialog.locator('.kv-action-error').waitFor();

    await dialog.locator('#kv-save-uploads').click();
    await waitFor(() => refreshes.length === 1, 'the first state refresh');
    assert.deepEqual(native.callsOf('desktop_product_asset_upload'), [{ productServiceId: 12, assetType: 'product_image', sourcePath: '/conversions/logo.png' }]);
    assert.equal(await dialog.locator('[data-upload-row="1"] [data-upload-state]').textContent(), 'Choose an image of 5 MB or less.');
    assert.equal(await dialog.locator('#kv-save-uploads').textContent(), 'Retry failed uploads');
    assert.equal(await dialog.locator('#kv-done-uploads').isVisible(), true);

    // The user picks a category while the refresh is on its way; the older answer must lose.
    await dialog.locator('[data-upload-row="0"] select').selectOption('packaging');
    refreshes[0].resolve({ asset: { asset_uuid: 'a1', asset_type: 'product_image', category_selection_source: 'automatic', image_analysis: { status: 'completed', recommended_category: 'product_image', category_reason: 'Looks like a hero.' } } });
    categorySave.resolve({ asset: { asset_uuid: 'a1', asset_type: 'packaging', category_selection_source: 'manual' } });
    await waitFor(() => refreshes.length === 2, 'the refresh after the category save');
    const state = dialog.locator('[data-upload-row="0"] [data-upload-state]');
    assert.equal(await state.textContent(), '✓ Saved as Packaging / label. Your category choice is saved. Changes save immediately.');
    assert.equal(await dialog.locator('[data-upload-row="0"] select').inputValue(), 'packaging');
    assert.deepEqual(native.callsOf('product_upload_analysis').filter((args) => args.assetType), [{ assetUuid: 'a1', assetType: 'packaging' }]);

    refreshes[1].resolve({ asset: { asset_uuid: 'a1', asset_type: 'packaging', category_selection_source: 'manual', image_analysis: { status: 'processing' } } });
    await waitFor(async () => (await state.textContent()) === 'Analyzing image… We will select and save its category automatically.', 'the running state');
    assert.equal(await state.getAttribute('class'), 'kv-upload-state kv-upload-pending');
    await page.clock.runFor(2500);
    await waitFor(() => refreshes.length === 3, 'the timed refresh');
    refreshes[2].resolve({ asset: { asset_uuid: 'a1', asset_type: 'packaging', category_selection_source: 'manual', logo_only: true, image_analysis: { status: 'completed', recommended_category: 'packaging', category_reason: 'A box <b>label</b>.' } } });
    await waitFor(async () => (await state.textContent()).startsWith('✓ Saved as Packaging / label. Your category choice is saved. Change the category'), 'the settled state');
    assert.match(await state.textContent(), /A box <b>label<\/b>\. This is a logo-only image, not a physical-product photo\.$/);
    assert.equal(await state.getAttribute('class'), 'kv-upload-state kv-upload-saved');
    await page.clock.runFor(5000);
    assert.equal(refreshes.length, 3, 'a settled analysis is not asked again');

    await dialog.locator('#kv-done-uploads').click();
    await waitFor(() => page.evaluate(() => window.__uploaded !== null), 'the dialog answer');
    const uploaded = await page.evaluate(() => window.__uploaded);
    assert.deepEqual(uploaded.map((asset) => [asset.asset_uuid, asset.asset_type, asset.upload_analysis_message]), [['a1', 'packaging', 'Analysis queued.']]);
    assert.equal(await page.evaluate(() => window.__hacked), undefined);
    assert.equal(await page.locator('.production-prep-overlay').count(), 0);
  } finally {
    await context.close();
  }
});

test('closing the upload dialog (Escape) during analysis stops the polling; no files means no dialog', async () => {
  let refreshCount = 0;
  const native = new NativeDouble({
    'plugin:dialog|open': ['/picked/photo.jpg'],
    prepare_product_upload_image: { path: '/picked/photo.jpg', data_url: PIXEL },
    product_upload_analysis: (args) => {
      if (args.assetUuid) {
        refreshCount += 1;
        return { asset: { asset_uuid: 'a9', asset_type: 'product_image', image_analysis: { status: 'queued' } } };
      }
      throw 'Settings unavailable';
    },
    desktop_product_asset_upload: { asset: { asset_uuid: 'a9', asset_type: 'product_image' } },
  });
  const { page, context } = await openWith(native, ['src/references/product-image-upload.js']);
  try {
    await page.clock.install();
    await page.evaluate(() => {
      window.__uploaded = null;
      window.__kv.uploadProductImages({}, { product_service_id: 3, product_service_name: 'Mug' }, 'in_use').then((list) => { window.__uploaded = list; });
    });
    const dialog = page.locator('.kv-media-modal');
    await dialog.waitFor();
    assert.match(await dialog.locator('.kv-upload-cost').textContent(), /^Analysis unavailable: Settings unavailable\. Images will still be saved\./);
    assert.equal(await dialog.locator('select').inputValue(), 'in_use');
    await dialog.locator('#kv-save-uploads').click();
    await waitFor(() => refreshCount === 1, 'the first refresh');
    await waitFor(() => dialog.locator('#kv-save-uploads').isHidden(), 'every row uploaded');
    await page.clock.runFor(2500);
    await waitFor(() => refreshCount === 2, 'the timed refresh');
    await page.keyboard.press('Escape');
    await waitFor(() => page.evaluate(() => window.__uploaded !== null), 'the dialog answer');
    await page.clock.runFor(10000);
    assert.equal(refreshCount, 2);

    native.set({ 'plugin:dialog|open': null });
    assert.deepEqual(await page.evaluate(() => window.__kv.uploadProductImages({}, {}, null)), []);
    assert.equal(await page.locator('.production-prep-overlay').count(), 0);
  } finally {
    await context.close();
  }
});

test('the media browser pages with backfill, archives and restores, and saves one choice', async () => {
  const saves = [];
  const native = new NativeDouble({
    production_media_list: ({ offset, archived }) => {
      if (archived) return { items: [{ asset_uuid: 'z1', created_at: 'Z', archived_at: '2026-01-01' }], next_offset: null };
      const seen = native.callsOf('production_media_list').filter((args) => !args.archived && args.offset === 0).length;
      if (offset === 0 && seen === 1) return { items: [{ asset_uuid: 'm1', created_at: HOSTILE }, { asset_uuid: 'm2' }], backfill_remaining: true };
      if (offset === 0 && seen === 2) return { items: [{ asset_uuid: 'm2' }, { asset_uuid: 'm3', created_at: 'C3' }], next_offset: 40 };
      if (offset === 0) return { items: [{ asset_uuid: 'm1' }, { asset_uuid: 'm2' }] };
      return { items: [], next_offset: null };
    },
    production_media_file: ({ assetUuid }) => {
      if (assetUuid === 'm3') throw 'Thumbnail missing';
      return { data_url: PIXEL };
    },
    production_media_archive: { ok: true },
    production_media_cache: ({ assetUuid }) => ({ asset: { asset_uuid: assetUuid, mime_type: 'image/png' }, path: `/cache/${assetUuid}.png` }),
    save_local_production_guide: ({ guide }) => { saves.push(guide); return { ok: true }; },
    list_local_production_guides: [],
  });
  const { page, context } = await openWith(native, ['src/references/production-media.js']);
  try {
    await page.evaluate(() => {
      window.__guide = { production_guide_id: 'g1', references: { master_visual: { path: '/old/master.jpg' } } };
      window.__done = null;
      window.__kv.openProductionMediaBrowser(window.__guide, {}, 'master', null, null, null, true, false, null)
        .then((answer) => { window.__done = answer; });
    });
    const dialog = page.locator('.kv-media-modal');
    await dialog.locator('.kv-select-card').nth(1).waitFor();
    assert.equal(await dialog.locator('h2').textContent(), 'Select Existing Master Visual');
    assert.equal(await dialog.locator('.kv-select-date').first().textContent(), HOSTILE);
    assert.equal(await dialog.locator('.kv-select-date').nth(1).textContent(), 'Saved image');
    assert.equal(await dialog.locator('#kv-save-reference').isDisabled(), true, 'nothing selected yet');

    // No next page but the service is still filling the library: "Load more" asks from 0 again.
    await dialog.locator('#kv-more-images').click();
    await dialog.locator('.kv-select-card').nth(2).waitFor();
    assert.deepEqual(native.callsOf('production_media_list').map((args) => args.offset), [0, 0]);
    assert.equal(await dialog.locator('.kv-select-card').count(), 3, 'an asset already listed is not added twice');
    await waitFor(() => dialog.locator('.kv-select-card').nth(2).locator('[data-media-choice]').isDisabled(), 'a failed thumbnail disables its box');
    assert.equal(await dialog.locator('.kv-select-card').nth(2).locator('.kv-select-error').textContent(), 'Thumbnail missing');
    await dialog.locator('#kv-more-images').click();
    await waitFor(() => dialog.locator('#kv-more-images').isHidden(), 'the last page');

    await dialog.locator('#kv-show-archived').check();
    await waitFor(async () => (await dialog.locator('.kv-select-card').count()) === 1, 'the archived listing');
    assert.equal(await dialog.locator('[data-media-archive]').textContent(), 'Restore');
    assert.equal(await dialog.locator('[data-media-choice]').isDisabled(), true);
    await dialog.locator('[data-media-archive]').click();
    await waitFor(async () => (await dialog.locator('.kv-select-card').count()) === 0, 'the restored asset leaves');
    assert.deepEqual(native.callsOf('production_media_archive'), [{ assetUuid: 'z1', localPath: null, restore: true }]);

    await dialog.locator('#kv-show-archived').uncheck();
    await dialog.locator('.kv-select-card').nth(1).waitFor();
    await dialog.locator('[data-media-choice]').first().check();
    assert.equal(await dialog.locator('.kv-select-card').first().getAttribute('class'), 'kv-select-card kv-option-selected');
    await dialog.locator('[data-media-choice]').nth(1).check();
    assert.deepEqual(await dialog.locator('[data-media-choice]').evaluateAll((boxes) => boxes.map((box) => box.checked)).then((list) => list.slice(0, 2)), [false, true], 'one box at a time');
    await dialog.locator('#kv-save-reference').click();
    await waitFor(() => page.evaluate(() => window.__done === true), 'the saved choice');
    const references = saves.at(-1).references;
    assert.deepEqual(references.master_visual, { asset_uuid: 'm2', mime_type: 'image/png', path: '/cache/m2.png' });
    assert.equal(references.master_choice, 'reuse');
    assert.deepEqual(references.history, [{ path: '/old/master.jpg', kind: 'master' }]);
    assert.equal(await page.locator('.production-prep-overlay').count(), 0);
    assert.equal(await page.evaluate(() => window.__hacked), undefined);
  } finally {
    await context.close();
  }
});

test('previous versions offer an account-save retry for unregistered images, which cannot be selected until registered', async () => {
  let registered = false;
  const native = new NativeDouble({
    local_image_data_url: PIXEL,
    production_media_resolve: () => (registered ? { asset: { asset_uuid: 'r1', created_at: 'R1' } } : { asset: {} }),
    production_media_file: { data_url: PIXEL },
    save_local_production_guide: { ok: true },
    list_local_production_guides: [],
  });
  const { page, context } = await openWith(native, ['src/references/production-media.js']);
  try {
    await page.evaluate(() => {
      const candidate = { job_uuid: 'job-1', index: 0, path: '/gen/a.jpg' };
      window.__guide = { production_guide_id: 'g1', references: { cast_avatars: { c1: { mode: 'kelvaro_avatar', selected: null, candidates: [candidate] } } } };
      window.__kv.openProductionMediaBrowser(window.__guide, {}, 'avatar', 'c1', null, [candidate], true, false, null);
    });
    const dialog = page.locator('.kv-media-modal');
    await dialog.locator('[data-media-retry]').waitFor();
    assert.equal(await dialog.locator('h2').textContent(), 'Choose Avatar Option');
    assert.equal(await dialog.locator('#kv-show-archived').isVisible(), false);
    assert.equal(await dialog.locator('#kv-more-images').isVisible(), false);
    assert.equal(await dialog.locator('.kv-select-unregistered p').textContent(), 'Generated image retained; account save needs retry.');
    assert.equal(await dialog.locator('[data-media-choice]').count(), 0);

    await dialog.locator('[data-media-retry]').click();
    await dialog.locator('.kv-action-error').waitFor();
    assert.match(await dialog.locator('.kv-action-error pre').textContent(), /Account image registration is still pending\./);
    registered = true;
    await dialog.locator('[data-media-retry]').click();
    await dialog.locator('[data-media-choice]').waitFor();
    assert.equal(await dialog.locator('.kv-select-date').textContent(), 'R1');
    assert.equal(await page.evaluate(() => window.__guide.references.cast_avatars.c1.candidates[0].asset_uuid), 'r1');
    assert.equal(await dialog.locator('.kv-select-card').count(), 1);
  } finally {
    await context.close();
  }
});

test('one image operation runs per guide, even across a replaced guide object, and its notice reports the end', async () => {
  const native = new NativeDouble({ save_local_production_guide: { ok: true }, list_local_production_guides: [] });
  const { page, context } = await openWith(native, ['src/references/image-operation.js', 'src/references/scene-regeneration.js']);
  try {
    await page.evaluate(() => {
      document.body.insertAdjacentHTML('beforeend', '<div class="kv-guide-workspace"><button id="kv-master-generate">Generate Master</button><input id="other-input"><button id="second">Second</button></div>');
      window.__guide = { production_guide_id: 'g1', references: {} };
      window.__runs = 0;
      window.__finish = null;
      const operation = () => new Promise((resolve, reject) => { window.__runs += 1; window.__finish = { resolve, reject }; });
      document.getElementById('kv-master-generate').addEventListener('click', window.__kv.runImageOperation(window.__guide, {}, operation));
      // The list re-read after a save gives the view a new object of the same guide.
      window.__replacement = { production_guide_id: 'g1', references: {} };
      document.getElementById('second').addEventListener('click', window.__kv.runImageOperation(window.__replacement, {}, operation));
    });
    await page.click('#kv-master-generate');
    assert.equal(await page.textContent('#kv-master-generate'), 'Working…');
    assert.equal(await page.textContent('[data-kv-activity-text]'), 'Generate Master: starting…');
    assert.equal(await page.isDisabled('#other-input'), true);
    await page.evaluate(() => document.getElementById('second').dispatchEvent(new MouseEvent('click')));
    assert.equal(await page.textContent('[data-kv-activity-text]'), 'An image operation is already running. Please wait for its result.');
    assert.equal(await page.evaluate(() => window.__runs), 1);

    await page.evaluate(() => window.__finish.reject(new Error('Master generation failed.')));
    await waitFor(async () => (await page.textContent('#kv-master-generate')) === 'Generate Master', 'the button restored');
    assert.equal(await page.textContent('[data-kv-activity-text]'), 'Master generation failed.');
    assert.equal(await page.getAttribute('#kv-media-activity', 'class'), 'kv-media-activity kv-activity-error');
    assert.equal(await page.isDisabled('#other-input'), false, 'controls come back after a failure');
    await waitFor(() => native.callsOf('save_local_production_guide').length === 1, 'the master error saved');
    assert.equal(native.callsOf('save_local_production_guide')[0].guide.references.master_error, 'Master generation failed.');
    assert.equal(await page.evaluate(() => [window.__guide._mediaBusy, window.__guide.visual_preparation_error]).then(JSON.stringify), '[false,"Master generation failed."]');
    await page.click('#kv-media-activity button');
    assert.equal(await page.locator('#kv-media-activity').count(), 0);

    // Now the replacement may run, and a success notice goes away by itself.
    await page.clock.install();
    await page.click('#second');
    assert.equal(await page.evaluate(() => window.__runs), 2);
    await page.evaluate(() => { window.__replacement._mediaSuccessNotice = 'Saved 2 images.'; window.__finish.resolve(); });
    await waitFor(async () => (await page.textContent('[data-kv-activity-text]')) === 'Saved 2 images.', 'the success notice');
    await page.clock.runFor(5000);
    assert.equal(await page.locator('#kv-media-activity').count(), 0);

    await page.evaluate(() => {
      document.body.insertAdjacentHTML('beforeend', '<input type="checkbox" data-kv-check="2" checked><input type="checkbox" data-kv-check="4"><input type="checkbox" data-kv-check="7" checked>');
      window.__confirmed = window.__kv.confirmSceneRegeneration(window.__kv.checkedSceneNumbers());
    });
    const dialog = page.locator('.kv-media-modal');
    assert.equal(await dialog.locator('h2').textContent(), 'Generate new scene images');
    assert.deepEqual(await dialog.locator('.kv-confirm-scene').allTextContents(), [' Scene 2', ' Scene 7']);
    await dialog.locator('[data-confirm-scene="2"]').uncheck();
    await dialog.locator('.kv-modal-buttons .btn-primary').click();
    assert.deepEqual(await page.evaluate(() => window.__confirmed), [7]);
  } finally {
    await context.close();
  }
});

test('a failed redraw after an image operation shows in the guide view\'s status line and the notice', async () => {
  const native = new NativeDouble({ save_local_production_guide: { ok: true }, list_local_production_guides: [] });
  const { page, context } = await openWith(native, ['src/references/image-operation.js']);
  try {
    await page.evaluate(() => {
      // The HeyGen view's own status line, as the guide views draw it.
      document.body.insertAdjacentHTML('beforeend', '<div class="kv-guide-workspace"><p id="guide-prep-status" class="guide-prep-status" role="status"></p><button id="kv-scene-generate">Generate scenes</button></div>');
      const guide = { production_guide_id: 'g2', references: {} };
      const hooks = { rerender: async () => { throw new Error('The guide could not be drawn again.'); } };
      document.getElementById('kv-scene-generate').addEventListener('click', window.__kv.runImageOperation(guide, {}, async () => {}, hooks));
    });
    await page.click('#kv-scene-generate');
    await waitFor(async () => (await page.textContent('#guide-prep-status')) !== '', 'the status line');
    assert.equal(await page.textContent('#guide-prep-status'), 'The guide could not be drawn again.');
    assert.equal(await page.getAttribute('#guide-prep-status', 'class'), 'guide-prep-status error');
    await waitFor(async () => (await page.textContent('[data-kv-activity-text]')) === 'The guide could not be drawn again.', 'the notice');
    assert.equal(await page.isDisabled('#kv-scene-generate'), false);
  } finally {
    await context.close();
  }
});

function silentWav(samples = 800) {
  const data = Buffer.alloc(samples * 2);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0); header.writeUInt32LE(36 + data.length, 4); header.write('WAVE', 8);
  header.write('fmt ', 12); header.writeUInt32LE(16, 16); header.writeUInt16LE(1, 20); header.writeUInt16LE(1, 22);
  header.writeUInt32LE(8000, 24); header.writeUInt32LE(16000, 28); header.writeUInt16LE(2, 32); header.writeUInt16LE(16, 34);
  header.write('data', 36); header.writeUInt32LE(data.length, 40);
  return `data:audio/wav;base64,${Buffer.concat([header, data]).toString('base64')}`;
}

test('a dialog plays a recording preview from an object address and releases it when the dialog goes', async () => {
  const { page, context } = await openWith(new NativeDouble(), ['src/common/media-modal.js', 'src/references/modal-audio.js']);
  try {
    const result = await page.evaluate((wav) => {
      const dialog = window.__kv.openMediaModal('Audio', '<audio data-player></audio>');
      let refused = '';
      try {
        window.__kv.playModalAudio(dialog, { data_url: 'data:audio/wav;base64,<script>' });
      } catch (error) {
        refused = error.message;
      }
      window.__stop = window.__kv.playModalAudio(dialog, { data_url: wav });
      const player = dialog.querySelector('[data-player]');
      return { refused, source: player.src.slice(0, 5), preload: player.preload };
    }, silentWav());
    assert.deepEqual(result, { refused: 'The local preview did not return valid media data.', source: 'blob:', preload: 'metadata' });
    await page.click('.prep-close');
    assert.equal(await page.locator('[data-player]').count(), 0);
    const released = await page.evaluate(async () => {
      const dialog = window.__kv.openMediaModal('Again', '<audio data-player></audio>');
      const player = dialog.querySelector('[data-player]');
      window.__kv.playModalAudio(dialog, { data_url: 'data:audio/wav;base64,UklGRg==' });
      dialog.parentElement.remove();
      // The removal's observer runs as a microtask queued before this one.
      await new Promise((resolve) => queueMicrotask(resolve));
      return player.hasAttribute('src');
    });
    assert.equal(released, false);
  } finally {
    await context.close();
  }
});

test('a required avatar choice saves on ticking, and cancelling returns to Production Guides', async () => {
  const saves = [];
  const native = new NativeDouble({
    production_media_list: { items: [{ asset_uuid: 'av1', created_at: 'A1' }], next_offset: null },
    production_media_file: { data_url: PIXEL },
    production_media_cache: { asset: { asset_uuid: 'av1' }, path: '/cache/av1.png' },
    save_local_production_guide: ({ guide }) => { saves.push(guide); return { ok: true }; },
    list_local_production_guides: [],
  });
  const { page, context } = await openWith(native, ['src/references/production-media.js', 'src/common/state.js']);
  try {
    const open = () => page.evaluate(() => {
      window.__done = null;
      window.__guide = window.__guide || { production_guide_id: 'g1', references: { cast_avatars: { c1: { mode: 'self', selected: { path: '/old.jpg' } } } } };
      window.__kv.openProductionMediaBrowser(window.__guide, {}, 'avatar', 'c1', null, null, true, true, null)
        .then((answer) => { window.__done = answer; });
    });
    await open();
    const dialog = page.locator('.kv-media-modal');
    await dialog.locator('[data-media-choice]').waitFor();
    assert.equal(await dialog.locator('.prep-close').textContent(), 'Cancel and return to Production Guides');
    assert.equal(await dialog.locator('.kv-modal-status').textContent(), 'Choose an avatar to continue. Your choice saves immediately and starts its eligible scene images.');
    assert.equal(await dialog.locator('[data-media-archive]').isVisible(), false);
    await dialog.locator('[data-media-choice]').check();
    await waitFor(() => page.evaluate(() => window.__done === true), 'the immediate save');
    assert.deepEqual(saves.at(-1).references.cast_avatars.c1, { mode: 'kelvaro_avatar', selected: { asset_uuid: 'av1', created_at: 'A1', path: '/cache/av1.png' } });

    await open();
    await dialog.locator('[data-media-choice]').waitFor();
    await page.keyboard.press('Escape');
    await waitFor(() => page.evaluate(() => window.__done === false), 'the cancelled choice');
    assert.equal(await page.evaluate(() => window.__kv.PageState.route), 'production_guides');
  } finally {
    await context.close();
  }
});

test('scene sources: the original frame already among the photos is selected without an upload; at most four sources', async () => {
  const frame = PIXEL;
  const digest = createHash('sha256').update(Buffer.from(frame.split(',')[1], 'base64')).digest('hex');
  const saves = [];
  const images = [
    { asset_uuid: 'logo-1', asset_type: 'logo', sha256: digest, original_filename: 'logo.png', created_at: '2026-01-06T00:00:00Z' },
    { asset_uuid: 'p-known', asset_type: 'in_use', sha256: digest, original_filename: HOSTILE, created_at: '2026-01-05T00:00:00Z' },
    { asset_uuid: 'p2', asset_type: 'packaging', original_filename: 'box.jpg', created_at: '2026-01-04T00:00:00Z' },
    { asset_uuid: 'p3', asset_type: 'packaging', original_filename: 'box2.jpg', created_at: '2026-01-03T00:00:00Z' },
    { asset_uuid: 'p4', asset_type: 'product_image', original_filename: 'hero.jpg', created_at: '2026-01-02T00:00:00Z' },
  ];
  const native = new NativeDouble({
    desktop_products: { products_services: [{ id: 4, images }] },
    preview_upload_image: frame,
    local_image_data_url: frame,
    product_asset_data_url: ({ assetUuid }) => {
      if (assetUuid === 'p3') throw 'Product image exceeds 5 MB.';
      return PIXEL;
    },
    save_local_production_guide: ({ guide }) => { saves.push(guide); return { ok: true }; },
    list_local_production_guides: [],
  });
  const { page, context } = await openWith(native, ['src/references/scene-sources.js', 'src/common/state.js']);
  try {
    await page.evaluate((name) => {
      window.__kv.PageState.videos = [{ video_id: 'v1', frames: [{ time_seconds: 1, path: '/evidence/f1.jpg' }] }];
      window.__record = { source_video_ids: ['v1'], product_service_id: 4, product_service_name: name, blueprint: { scenes: [{ scene_number: 3, start_seconds: 1, asset_roles: ['logo', 'in_use'], image_brief: 'Mug on a desk.' }] } };
      window.__guide = { production_guide_id: 'g1', references: { scene_asset_uuids: { 3: ['p4'] } } };
      window.__kv.useOriginalFrameAsSource(window.__guide, window.__record, 3);
    }, HOSTILE);
    const dialog = page.locator('.kv-media-modal');
    await dialog.locator('#kv-frame-category').waitFor();
    assert.equal(await dialog.locator('h2').textContent(), 'Use original frame as product source · Scene 3');
    assert.equal(await dialog.locator('.prep-body p strong').first().textContent(), HOSTILE);
    assert.equal(await dialog.locator('#kv-frame-category').inputValue(), 'in_use');
    assert.equal(await dialog.locator('#kv-frame-category option[value="logo"]').count(), 0);
    await dialog.locator('.kv-modal-buttons .btn-primary').click();
    await waitFor(async () => (await page.locator('.production-prep-overlay').count()) === 0, 'the dialog closed');
    assert.deepEqual(native.callsOf('desktop_product_asset_upload'), []);
    assert.deepEqual(saves.at(-1).references.scene_asset_uuids, { 3: ['p4', 'p-known'] });

    await page.evaluate(() => window.__kv.selectSceneSources(window.__guide, window.__record, 3, 'packaging', () => { window.__followed = true; }));
    await dialog.locator('#kv-source-category').waitFor();
    assert.equal(await dialog.locator('h2').textContent(), 'Select source images · Scene 3');
    assert.deepEqual(await dialog.locator('.kv-source-entry:not(.hidden) .kv-source-name').allTextContents(), ['box.jpg', 'box2.jpg'], 'the preset category filters');
    await waitFor(async () => (await dialog.locator('[data-kv-product="p3"]').getAttribute('alt')) === 'Image unavailable; upload a replacement.', 'the failed picture');
    await dialog.locator('#kv-source-category').selectOption('');
    for (const id of ['logo-1', 'p2', 'p3']) await dialog.locator(`[data-select-product="${id}"]`).check();
    await dialog.locator('.kv-modal-buttons .btn-primary').click();
    assert.match(await dialog.locator('.kv-action-error pre').textContent(), /^Choose at most four source images\.$/);
    assert.equal(saves.length, 1, 'five sources are refused inside the dialog');
    await dialog.locator('[data-select-product="p4"]').uncheck();
    await dialog.locator('.kv-modal-buttons .btn-primary').click();
    await waitFor(() => page.evaluate(() => window.__followed === true), 'the follow-up');
    assert.deepEqual(saves.at(-1).references.scene_asset_uuids, { 3: ['logo-1', 'p-known', 'p2', 'p3'] });
    assert.equal(await page.evaluate(() => window.__hacked), undefined);
  } finally {
    await context.close();
  }
});
