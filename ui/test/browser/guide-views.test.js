import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor, watchText } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const guide = (id, extra = {}) => ({
  production_guide_id: id, blueprint_id: 'b1', blueprint_title: 'Mug launch', product_service_name: 'Mug', guide_type: 'self_shoot',
  platform_key: null, created_at: '2026-12-01T10:00:00Z', job_uuid: `job-${id}`, guide: {}, references: {}, ...extra,
});
const blueprint = {
  blueprint_id: 'b1', created_at: '2026-11-30T10:00:00Z', product_service_id: 7, product_service_name: 'Mug', format_name: 'UGC', job_uuid: 'bj',
  blueprint: {
    title: 'Mug launch',
    scenes: [
      { scene_number: 1, scene_type: 'Hook', start_seconds: 0, end_seconds: 3.25, spoken_text: 'Meet the mug.', generation_prompt: 'Close-up of a mug' },
      { scene_number: 2, scene_type: 'Demo', start_seconds: 65.25, end_seconds: 70, spoken_text: '', visual_direction: '  Pour coffee  ' },
    ],
  },
};

function account(guides, overrides = {}) {
  const state = { guides, saved: [] };
  const handlers = signedInAccount({
    list_local_blueprints: [blueprint],
    list_local_production_guides: () => state.guides,
    save_local_production_guide: ({ guide: saved }) => {
      state.saved.push(saved);
      state.guides = state.guides.map((item) => (item.production_guide_id === saved.production_guide_id ? saved : item));
      return { ok: true };
    },
    rename_local_production_guide: ({ productionGuideId, name }) => {
      state.guides = state.guides.map((item) => (item.production_guide_id === productionGuideId ? { ...item, name } : item));
      return { ok: true };
    },
    local_image_data_url: 'data:image/png;base64,iVBORw0KGgo=',
    desktop_products: { products_services: [] },
    ...overrides,
  });
  return { state, handlers };
}

// These tests drive the Record Myself guide view itself, which the scene workspace keeps under
// its own page (with a few controls moved into it): the style shows both in full.
const SHOW_KEPT_VIEW = '.sw-legacy.hidden, .sw-shell [data-sw-section].hidden { display: block !important; } .sw-footer { position: static !important; }';

async function openGuides(handlers) {
  const session = await harness.open({ native: new NativeDouble(handlers) });
  await session.page.addStyleTag({ content: SHOW_KEPT_VIEW });
  await session.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await session.page.waitForSelector('.app-shell');
  await session.page.click('.sidebar [data-route="production_guides"]');
  return session;
}

const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());

test('the list groups versions per Blueprint and destination, sorts without loading, and renames', async () => {
  const guides = [
    guide('r1', { created_at: '2026-12-01T10:00:00Z' }),
    guide('r2', { created_at: '2026-12-04T10:00:00Z', name: 'Latest self' }),
    guide('r3', { created_at: '2026-12-02T10:00:00Z' }),
    guide('c1', { guide_type: 'ai_platform', platform_key: 'capcut', created_at: '2026-12-03T10:00:00Z' }),
    guide('a1', { guide_type: 'ai_platform', created_at: '2026-12-02T12:00:00Z' }),
    guide('h1', { guide_type: 'ai_platform', platform_key: 'heygen', created_at: '2026-11-20T10:00:00Z', _mediaLoaded: true, _mediaRevision: 3 }),
  ];
  const { state, handlers } = account(guides, { production_guide_media_state: { revision: 4 }, load_production_guide_media_state: { revision: 3 } });
  const { page, native, context } = await openGuides(handlers);
  try {
    await page.waitForSelector('.production-guide-list-card');
    assert.deepEqual(native.callsOf('list_local_production_guides')[0], { sync: true });
    const cards = () => page.$$eval('.production-guide-list-card', (items) => items.map((card) => [card.querySelector('.badge').textContent, card.querySelector('h3').textContent, card.querySelector('p strong:last-child').textContent]));
    assert.deepEqual(await cards(), [
      ['Record Myself', 'Latest self', '3 versions'], ['CapCut', 'Mug launch', '1 version'], ['AI Platform', 'Mug launch', '1 version'], ['HeyGen', 'Mug launch', '1 version'],
    ]);
    const loads = native.callsOf('list_local_production_guides').length;
    await page.selectOption('#production-guide-sort', 'oldest');
    assert.deepEqual((await cards()).map((card) => card[0]), ['HeyGen', 'AI Platform', 'CapCut', 'Record Myself']);
    assert.equal(native.callsOf('list_local_production_guides').length, loads, 'sorting does not load');

    // A name of spaces changes nothing; a name is trimmed and sent natively; a HeyGen guide goes through its save.
    const answers = ['   ', '  New self  ', 'New HeyGen'];
    page.on('dialog', (dialog) => dialog.accept(answers.shift()));
    await page.click('.production-guide-list-card:last-child [data-guide-rename]');
    await page.click('.production-guide-list-card:last-child [data-guide-rename]');
    await waitFor(() => native.callsOf('rename_local_production_guide').length === 1, 'native rename');
    assert.deepEqual(native.callsOf('rename_local_production_guide'), [{ productionGuideId: 'r2', name: 'New self' }]);
    await waitFor(() => page.textContent('.production-guide-list-card:last-child h3').then((t) => t === 'New self'), 'renamed card');
    await page.click('.production-guide-list-card:first-child [data-guide-rename]');
    await waitFor(() => state.saved.length === 1, 'HeyGen guide saved');
    assert.equal(state.saved[0].name, 'New HeyGen');
    assert.equal(state.saved[0]._mediaLoaded, undefined, 'working flags are not stored');
    assert.equal(native.callsOf('rename_local_production_guide').length, 1);

    await page.click('.production-guide-list-card:last-child [data-guide-open]');
    await page.waitForSelector('.shoot-guide-v2');
    assert.equal(await page.textContent('.shoot-guide-v2 .page-title'), 'New self');
  } finally {
    await context.close();
  }
});

test('no guides shows the empty card; a failed load shows it too', async () => {
  const { handlers } = account([], { list_local_production_guides: () => { throw 'offline'; } });
  const { page, context, consoleLines } = await openGuides(handlers);
  try {
    await page.waitForSelector('.production-guides-empty');
    assert.ok(consoleLines.some((line) => line.startsWith('Could not load Production Guides')));
    await page.click('[data-guides-blueprints]');
    await page.waitForSelector('.blueprints-page');
  } finally {
    await context.close();
  }
});

const aiGuide = (extra = {}) => guide('p1', {
  guide_type: 'ai_platform', platform_key: 'arcads', name: 'Arcads cut',
  guide: {
    estimated_setup_time: '5 minutes',
    steps: [{ step_number: 1, title: 'Upload', instruction: 'Add the PDF.', copy_content: 'PDF text' }, { step_number: 2, title: 'Generate', instruction: 'Press go.' }],
    platform_prompt: 'Make a mug ad.',
    full_script: 'Meet the mug.',
    recommended_settings: [{ label: 'Ratio', value: '9:16' }, { label: 'Empty', value: '' }, { label: 'Voice', value: 'Warm' }],
    assets_to_upload: [{ name: 'production-guide.pdf', required: true, instruction: 'Upload first.' }, { name: 'logo.png', required: false, instruction: 'If you want.' }],
    final_checks: ['Watch it', 'Check claims'],
  },
  references: { scene_images: [{ scene_number: 1, path: '/refs/s1.jpg' }], master_visual: { path: '/refs/m.png' }, scene_choices: { 1: 'skip' } },
  ...extra,
});

test('an AI-platform guide: its copy buttons copy exactly their texts, the platform opens, the product address is stored once', async () => {
  const { state, handlers } = account([aiGuide()], {
    desktop_products: { products_services: [{ id: 7, website_url: 'https://shop.example.com/mug' }] },
    open_external_url: ({ url }) => { if (url.includes('example')) throw 'This external HTTPS link is not approved by Kelvaro.'; return { ok: true }; },
  });
  const { page, native, context } = await openGuides(handlers);
  try {
    await page.click('[data-guide-open]');
    await page.waitForSelector('.ai-platform-guide');
    assert.equal(state.saved.length, 1);
    assert.equal(state.saved[0].product_service_url, 'https://shop.example.com/mug');
    const copies = [
      ['#copy-platform-steps', '1. Upload\nAdd the PDF.\nPDF text\n\n2. Generate\nPress go.'],
      ['#copy-platform-prompt', 'Reference images supplied with this Production Guide: Master Visual Reference. Treat these as visual anchors alongside the text prompt. Use only the selected Kelvaro Avatar when present. Do not render captions or on-screen text into the reference imagery; add text separately in the video platform.\n\nMake a mug ad.'],
      ['#copy-platform-script', 'Meet the mug.'],
      ['#copy-platform-settings', 'Ratio: 9:16\nVoice: Warm'],
      ['#copy-platform-assets', 'production-guide.pdf (Required): Upload first.\nlogo.png (Optional): If you want.'],
      ['#copy-platform-checks', '1. Watch it\n2. Check claims'],
      ['[data-ai-copy-script="0"]', 'Meet the mug.'],
      ['[data-ai-copy-prompt="1"]', 'Pour coffee'],
    ];
    const checksLabels = await watchText(page, '#copy-platform-checks');
    for (const [selector, text] of copies) {
      await page.click(selector);
      assert.equal(await clipboard(page), text, selector);
    }
    await waitFor(async () => (await checksLabels()).includes('Copied'), 'the checks button says Copied');
    assert.deepEqual(await page.$$eval('.guide-scene-card .pill', (pills) => pills.map((pill) => pill.textContent)), ['00:00.0 - 00:03.3', 'Hook', '01:05.3 - 01:10.0', 'Demo']);
    assert.equal(await page.locator('[data-ai-copy-script="1"]').count(), 0, 'no script, no copy');
    assert.equal(await page.textContent('[data-ai-scene="1"] .guide-scene-block .guide-text'), 'No spoken script for this scene.');
    // The skipped scene still shows its stored image.
    await waitFor(() => page.$eval('[data-ai-scene="0"] img', (img) => img.src.startsWith('data:image/png')), 'scene image loaded');

    assert.equal(await page.textContent('#guide-open-platform'), 'Open Arcads.ai');
    await page.click('#guide-open-platform');
    await page.click('#guide-product-url');
    await waitFor(() => native.callsOf('open_external_url').length === 2, 'both opened');
    assert.deepEqual(native.callsOf('open_external_url'), [{ url: 'https://app.arcads.ai/' }, { url: 'https://shop.example.com/mug' }]);
    assert.equal(await page.getAttribute('#guide-product-url', 'href'), null);
    assert.equal(await page.isHidden('#guide-action-status'), true, 'an unapproved product address shows nothing');

    // A second opening makes no lookup.
    const lookups = native.callsOf('desktop_products').length;
    await page.click('#guide-list-back');
    await page.click('[data-guide-open]');
    await page.waitForSelector('.ai-platform-guide');
    assert.equal(native.callsOf('desktop_products').length, lookups);
  } finally {
    await context.close();
  }
});

test('an AI-platform guide of an unknown platform has no Open button', async () => {
  const { handlers } = account([aiGuide({ platform_key: 'other', references: {}, product_service_url: 'https://x.example' })]);
  const { page, context } = await openGuides(handlers);
  try {
    await page.click('[data-guide-open]');
    await page.waitForSelector('.ai-platform-guide');
    assert.equal(await page.locator('#guide-open-platform').count(), 0);
    await page.click('#copy-platform-prompt');
    assert.equal(await clipboard(page), 'Make a mug ad.');
  } finally {
    await context.close();
  }
});

const shootGuide = (extra = {}) => guide('s1', {
  name: 'Mug: self/shot?',
  guide: {
    quick_start_summary: 'Four quick steps.',
    pre_record: { background: 'Kitchen counter', lighting: 'Window light', audio: 'Phone mic' },
    scene_flow: [
      { scene_number: 1, scene_label: 'Hook', what_to_say: 'Meet the mug.', what_to_show: 'Mug close-up', camera_framing: 'Close', on_screen_text: 'NEW' },
      { scene_number: 2, scene_label: 'Pour', what_to_show: 'Coffee pour', b_roll_needed: true, b_roll_film_direction: 'Slow pour', b_roll_generation_prompt: 'Steam over a mug' },
      { scene_number: 3, scene_label: 'CTA', what_to_say: 'Get yours.' },
    ],
    full_script: 'Meet the mug. Get yours.',
    captions: { recommendation: 'Burned-in', style: 'Bold' },
  },
  references: { scene_images: [{ scene_number: 3, path: '/refs/s3.jpg' }], scene_choices: { 3: 'upload' } },
  ...extra,
});

test('a Record Myself guide: steps stored in the guide, PDF and ZIP through save dialogs, both scene panels, then the rating', async () => {
  let dialogAnswer = null;
  let ratings = 0;
  const { state, handlers } = account([shootGuide()], {
    'plugin:dialog|save': () => dialogAnswer,
    'plugin:dialog|open': '/pick/photo.png',
    import_production_guide_reference: '/refs/s2.jpg',
    download_production_guide_pdf: ({ targetPath }) => ({ ok: true, path: targetPath }),
    export_production_guide_assets_to_downloads: () => ({ path: '/out/assets.zip' }),
    submit_production_guide_rating: () => { ratings += 1; if (ratings === 1) throw 'The service is unavailable.'; return { feedback_uuid: 'fb-1' }; },
    submit_production_guide_comment: { ok: true },
  });
  const { page, native, context } = await openGuides(handlers);
  try {
    await page.click('[data-guide-open]');
    await page.waitForSelector('.shoot-guide-v2');
    // Under the workspace the view's steps are drawn a frame or two after it shows.
    const tabs = () => page.waitForSelector('[data-shoot-tab]', { state: 'attached' })
      .then(() => page.$$eval('[data-shoot-tab]', (items) => items.map((tab) => `${tab.className.replace('shoot-tab', '').trim()}|${tab.textContent}`)));
    const visiblePanel = () => page.$eval('[data-shoot-panel]:not(.hidden)', (panel) => panel.getAttribute('data-shoot-panel'));
    assert.deepEqual(await tabs(), ['active|1PrepareNot started', '|2RecordNot started', '|3Full ScriptNot started', '|4Edit & FinishNot started']);
    assert.equal(await page.textContent('.heygen-quick > .muted'), 'Four quick steps.');
    assert.equal(await page.locator('#shoot-view-images').count(), 1, 'a selected reference offers the gallery');

    await page.click('[data-shoot-panel="0"] [data-shoot-done]');
    await waitFor(async () => (await visiblePanel()) === '1', 'record step');
    await page.click('[data-shoot-panel="1"] [data-shoot-skip]');
    await waitFor(async () => (await visiblePanel()) === '2', 'script step');
    // The workspace over the view saves the guide too; the steps are the distinct progress saves.
    const steps = () => state.saved.map((saved) => JSON.stringify(saved.guide.shoot_progress ?? null))
      .filter((text, index, all) => text !== 'null' && (index === 0 || all[index - 1] !== text)).map((text) => JSON.parse(text));
    await waitFor(() => steps().length === 2, 'record step skipped');
    assert.deepEqual(steps(), [{ prepare: 'done' }, { prepare: 'done', record: 'skipped' }]);
    assert.deepEqual(await tabs(), ['done|✓PrepareDone', 'skipped|–RecordSkipped', 'active|3Full ScriptNot started', '|4Edit & FinishNot started']);
    await page.click('[data-shoot-panel="2"] [data-shoot-previous]');
    assert.equal(await visiblePanel(), '1');
    await page.click('[data-shoot-tab="3"]');
    assert.equal(await visiblePanel(), '3');
    // Skip on the last step only records it.
    await page.click('[data-shoot-panel="3"] [data-shoot-skip]');
    await waitFor(() => steps().length === 3, 'last step skipped');
    assert.equal(await visiblePanel(), '3');

    // Both copies of a scene's card carry its stored image; a new image is drawn into both.
    assert.equal(await page.locator('[data-ug-original-scene="3"]').count(), 2);
    assert.equal(await page.locator('[data-shoot-image-panel="3"] img[data-local-image="/refs/s3.jpg"]').count(), 2);
    assert.equal(await page.locator('[data-shoot-image-panel="2"] img').count(), 0);
    // The workspace holds the quick guide's card of each of its scenes in the scene's tools.
    await page.click('[data-sw-timeline-scene="2"]');
    await page.click('[data-sw-more="2"] > summary');
    await page.click('[data-sw-reference-tools="2"] [data-shoot-image-panel="2"] summary');
    await page.click('[data-sw-reference-tools="2"] [data-shoot-image-upload="2"]');
    await waitFor(() => page.locator('[data-shoot-image-panel="2"] img[data-local-image="/refs/s2.jpg"]').count().then((n) => n === 2), 'both copies show the upload');
    assert.equal(await page.locator('[data-shoot-image-panel="2"] [data-shoot-image-download]').count(), 2);
    assert.deepEqual(await page.$$eval('[data-shoot-image-panel="2"] [data-shoot-image-generate]', (items) => items.map((item) => item.textContent)), ['Regenerate', 'Regenerate']);
    assert.deepEqual(await page.$$eval('[data-shoot-image-panel="2"] [data-shoot-image-status]', (items) => items.map((item) => item.textContent)),
      ['Image saved. Your script and PDF remain available.', 'Image saved. Your script and PDF remain available.']);
    assert.deepEqual(native.callsOf('import_production_guide_reference'), [{ productionGuideId: 's1', kind: 'scene', sceneNumber: 2, sourcePath: '/pick/photo.png' }]);
    const uploaded = state.saved.at(-1).references;
    assert.deepEqual(uploaded.scene_images.map((image) => [image.scene_number, image.path]), [[3, '/refs/s3.jpg'], [2, '/refs/s2.jpg']]);
    assert.equal(uploaded.scene_choices['2'], 'upload');
    // A scene the Blueprint does not have cannot be generated; the error shows in both copies.
    // The workspace has no place for it: its card stays in the guide's Record step.
    await page.click('[data-shoot-tab="1"]');
    await page.click('[data-shoot-panel="1"] [data-shoot-image-panel="3"] summary');
    await page.click('[data-shoot-panel="1"] [data-shoot-image-generate="3"]');
    await waitFor(() => page.$$eval('[data-shoot-image-panel="3"] [data-shoot-image-status].error', (items) => items.map((item) => item.textContent).join('|')).then((t) => t === 'Scene unavailable.|Scene unavailable.'), 'scene error');
    assert.equal(await page.locator('[data-shoot-image-panel="3"] button:disabled').count(), 0);
    assert.deepEqual(await page.$$eval('.guide-detail-section:nth-of-type(4) .shoot-broll h5', (items) => items.map((item) => item.textContent)), ['Scene 2']);

    await page.click('#guide-copy-script');
    assert.equal(await clipboard(page), 'Meet the mug. Get yours.');
    await page.click('[data-sw-reference-tools="2"] [data-shoot-copy-prompt="2"]');
    assert.equal(await clipboard(page), 'Steam over a mug');

    // A cancelled dialog does nothing; a chosen path is written.
    await page.click('#guide-download-pdf');
    await waitFor(async () => native.callsOf('plugin:dialog|save').length === 1 && !(await page.locator('#guide-download-pdf').isDisabled()), 'pdf dialog cancelled');
    assert.equal(native.callsOf('download_production_guide_pdf').length, 0);
    assert.deepEqual(native.callsOf('plugin:dialog|save')[0], { options: { defaultPath: 'Mug self shot - Record Myself.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] } });
    dialogAnswer = '/out/guide.pdf';
    await page.click('#guide-download-pdf');
    await waitFor(() => page.textContent('#guide-action-status').then((t) => t === 'PDF saved to /out/guide.pdf.'), 'pdf saved');
    const [pdf] = native.callsOf('download_production_guide_pdf');
    assert.equal(pdf.targetPath, '/out/guide.pdf');
    assert.equal(pdf.guideData.title, 'Mug: self/shot?');
    assert.equal(pdf.guideData.guide_type, 'Record Myself');
    assert.deepEqual(pdf.guideData.scenes.map((row) => row.type), ['Hook', 'Pour', 'CTA']);

    // The workspace takes the ZIP download beside the PDF download.
    assert.equal(await page.locator('[data-sw-finish-actions] #guide-download-pdf + #shoot-download-zip').count(), 1);
    dialogAnswer = '/out/assets.zip';
    await page.click('[data-shoot-tab="0"]');
    await page.click('#shoot-download-zip');
    await waitFor(() => page.textContent('#guide-action-status').then((t) => t === 'ZIP saved: /out/assets.zip'), 'zip saved');
    const [zip] = native.callsOf('export_production_guide_assets_to_downloads');
    assert.equal(zip.preferredFilename, 'Mug self shot - Record Myself Assets.zip');
    assert.equal(zip.targetPath, '/out/assets.zip');
    assert.deepEqual(zip.selectedImages, [
      { path: '/refs/s2.jpg', label: 'Scene 2 Reference', zip_path: 'scenes/scene-02/reference.jpg' },
      { path: '/refs/s3.jpg', label: 'Scene 3 Reference', zip_path: 'scenes/scene-03/reference.jpg' },
    ]);
    assert.deepEqual(zip.guide, pdf.guideData);

    await page.click('[data-shoot-tab="3"]');
    await page.click('[data-shoot-panel="3"] [data-shoot-done]');
    await page.waitForSelector('.production-feedback');
    assert.deepEqual(state.saved.at(-1).guide.shoot_progress, { prepare: 'done', record: 'skipped', finish: 'done' });

    // A failed rating leaves the stars usable; a saved one marks them and opens the comment.
    await page.click('[data-feedback-rating="2"]');
    await waitFor(() => page.textContent('#production-feedback-status').then((t) => t === 'The service is unavailable.'), 'rating failure');
    assert.equal(await page.getAttribute('#production-feedback-status', 'class'), 'production-feedback-status error');
    assert.equal(await page.locator('[data-feedback-rating]:disabled').count(), 0);
    await page.click('[data-feedback-rating="3"]');
    await waitFor(() => page.textContent('#production-feedback-rating-label').then((t) => t === '3 stars selected'), 'rating saved');
    assert.equal(await page.textContent('#production-feedback-status'), 'Thank you — your rating was saved.');
    assert.deepEqual(await page.$$eval('[data-feedback-rating]', (stars) => stars.map((star) => `${star.classList.contains('selected')}/${star.disabled}`)),
      ['true/true', 'true/true', 'true/true', 'false/true', 'false/true']);
    assert.deepEqual(native.callsOf('submit_production_guide_rating').at(-1), { productionGuideId: 's1', productionGuideName: 'Mug: self/shot?', rating: 3 });
    assert.equal(await page.isVisible('#production-feedback-comment'), true);

    await page.fill('#production-feedback-comment-text', '   ');
    await page.click('#production-feedback-submit');
    assert.equal(await page.textContent('#production-feedback-status'), 'Enter a comment or choose Skip Comment.');
    assert.equal(native.callsOf('submit_production_guide_comment').length, 0);
    await page.fill('#production-feedback-comment-text', '  Looks great  ');
    await page.click('#production-feedback-submit');
    await page.waitForSelector('.production-feedback', { state: 'detached' });
    assert.deepEqual(native.callsOf('submit_production_guide_comment'), [{ feedbackUuid: 'fb-1', comment: 'Looks great' }]);
    assert.equal(await page.getAttribute('.sidebar [data-route="home"]', 'class').then((c) => c.includes('active')), true);

    // The stored progress shows when the guide opens again.
    await page.click('.sidebar [data-route="production_guides"]');
    await page.click('[data-guide-open]');
    await page.waitForSelector('.shoot-guide-v2');
    assert.deepEqual((await tabs()).map((tab) => tab.split('|')[0]), ['active done', 'skipped', '', 'done']);
  } finally {
    await context.close();
  }
});

test('under the workspace, each scene holds its Record Myself card in its tools and the detailed guide is a section of the page', async () => {
  const { handlers } = account([shootGuide()], {
    'plugin:dialog|open': '/pick/photo.png',
    import_production_guide_reference: '/refs/s2.jpg',
  });
  // As the user sees the page: the kept guide view stays out of sight.
  const session = await harness.open({ native: new NativeDouble(handlers) });
  const { page, context, pageErrors } = session;
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  try {
    await page.waitForSelector('.app-shell');
    await page.click('.sidebar [data-route="production_guides"]');
    await page.click('[data-guide-open]');
    await page.waitForSelector('[data-sw-extra] .heygen-details', { state: 'attached' });
    const placed = await page.evaluate(() => {
      const root = document.querySelector('.shoot-guide-v2');
      const tools = [...root.querySelectorAll('[data-sw-reference-tools]')];
      const extra = root.querySelector('[data-sw-extra]');
      return {
        tools: tools.map((slot) => [slot.getAttribute('data-sw-reference-tools'),
          [...slot.children].map((child) => `${child.className}:${child.getAttribute('data-ug-original-scene')}:${child.querySelector('[data-shoot-image-panel]')?.getAttribute('data-shoot-image-panel')}`)]),
        extra: [extra.classList.contains('hidden'), [...extra.children].map((child) => `${child.tagName}.${child.className}`),
          extra.querySelector(':scope > details > summary').textContent, extra.querySelectorAll('.heygen-details .guide-detail-section').length],
        // The Blueprint has no scene 3: its card stays with the kept guide.
        kept: [...root.querySelectorAll('.sw-legacy .heygen-quick [data-ug-original-scene]')].map((card) => card.getAttribute('data-ug-original-scene')),
      };
    });
    assert.deepEqual(placed, {
      tools: [['1', ['shoot-record-card:1:1']], ['2', ['shoot-record-card:2:2']]],
      extra: [false, ['DETAILS.ug-secondary'], 'Complete production details', 8],
      kept: ['3'],
    });

    // Scene 2's tools where the user finds them: its copy button and its image upload, whose
    // image shows in the detailed guide's copy of the card too.
    await page.click('[data-sw-timeline-scene="2"]');
    await page.click('[data-sw-more="2"] > summary');
    await page.click('[data-sw-reference-tools="2"] [data-shoot-copy-prompt="2"]');
    assert.equal(await clipboard(page), 'Steam over a mug');
    await page.click('[data-sw-reference-tools="2"] [data-shoot-image-panel="2"] summary');
    await page.click('[data-sw-reference-tools="2"] [data-shoot-image-upload="2"]');
    await page.waitForSelector('[data-sw-reference-tools="2"] [data-shoot-image-panel="2"] img[data-local-image="/refs/s2.jpg"]');
    assert.equal(await page.locator('[data-sw-extra] [data-shoot-image-panel="2"] img[data-local-image="/refs/s2.jpg"]').count(), 1);
    assert.equal(await page.textContent('[data-sw-reference-tools="2"] [data-shoot-image-status]'), 'Image saved. Your script and PDF remain available.');
    // The scene's own preview in the strip takes the new image, and no empty preview is left
    // for it in the strip or in the scene's build detail.
    await page.waitForSelector('[data-sw-timeline-scene="2"] img[data-local-image="/refs/s2.jpg"]', { state: 'attached' });
    assert.deepEqual(await page.evaluate(() => ['[data-sw-timeline-scene="2"]', '[data-sw-detail="2"]']
      .map((selector) => document.querySelector(selector).querySelectorAll('.sw-strip-empty, .sw-empty-preview').length)), [0, 0]);

    // The detailed guide's prompts copy from the page.
    await page.click('[data-sw-extra] > details > summary');
    await page.click('[data-sw-extra] .guide-detail-section:nth-of-type(4) > summary');
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await page.click('[data-sw-extra] .guide-detail-section:nth-of-type(4) [data-shoot-copy-prompt="2"]');
    assert.equal(await clipboard(page), 'Steam over a mug');
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('a Record Myself guide generates its optional background after the credit check, and needs its Blueprint', async () => {
  const placed = { ...blueprint, blueprint: { ...blueprint.blueprint, scenes: [{ ...blueprint.blueprint.scenes[0], environment: 'Sunny kitchen' }] } };
  const { state, handlers } = account([shootGuide(), shootGuide({ production_guide_id: 's2', blueprint_id: 'gone', name: 'Orphan' })], {
    list_local_blueprints: [placed],
    quote_video_plan: { ok: true, covered: true, required_credits: 1, balance_credits: 9, shortfall_credits: 0 },
    authorize_reference_image: { request_uuid: 'req-1' },
    create_reference_image_job: { job: { job_uuid: 'mj-1' } },
    reference_image_job_status: { job: { status: 'completed' } },
    reference_image_job_result: { result: { images: [{ b64_json: 'AAA' }] } },
    save_production_guide_reference_image: ({ filename }) => `/refs/${filename}`,
  });
  const { page, native, context } = await openGuides(handlers);
  try {
    const open = async (name) => {
      await page.click('.sidebar [data-route="production_guides"]');
      await page.locator('.production-guide-list-card', { hasText: name }).locator('[data-guide-open]').click();
      await page.waitForSelector('.shoot-guide-v2');
    };
    await open('Orphan');
    assert.equal(await page.textContent('#shoot-background-generate'), 'Generate Optional Background');
    await page.click('#shoot-background-generate');
    await waitFor(() => page.textContent('#guide-action-status').then((t) => t === 'Open the saved Blueprint before generating a background.'), 'no Blueprint');
    assert.equal(native.callsOf('quote_video_plan').length, 0);

    await open('Mug: self/shot?');
    await page.click('#shoot-background-generate');
    await page.waitForSelector('#shoot-background-view img');
    assert.equal(await page.textContent('#shoot-background-generate'), 'Regenerate Background');
    assert.deepEqual(native.callsOf('quote_video_plan'), [{ durationSeconds: 0, platformKey: 'self_shoot', presenter: 'self', masterVisual: true, sceneReferences: false,
      sceneCount: 0, includeAnalysis: false, includeBlueprint: false, reuseAvatar: true, includeGuide: false, avatarOptionCount: 0 }]);
    assert.equal(native.callsOf('create_reference_image_job')[0].referenceType, 'environment');
    const refs = state.guides.find((item) => item.production_guide_id === 's1').references;
    assert.equal(refs.master_choice, 'generate');
    assert.equal(refs.master_visual.job_uuid, 'mj-1');
    assert.match(refs.master_visual.path, /^\/refs\/master_\d+\.jpg$/);
    assert.equal(await page.getAttribute('#shoot-background-view img', 'data-local-image'), refs.master_visual.path);
  } finally {
    await context.close();
  }
});

const HOSTILE = ['<img src=x onerror="window.__pwned=1">', '"\'>', '</textarea><b id="injected">x</b>'];

test('hostile values show as text in the list, the AI-platform guide, the Record Myself guide and the rating page', async () => {
  for (const evil of HOSTILE) {
    const fields = {
      name: evil, product_service_name: evil, product_service_url: `https://x.example/${evil}`,
      references: { scene_images: [{ scene_number: 1, path: evil }], scene_choices: {}, master_visual: { path: evil } },
    };
    const ai = aiGuide({
      ...fields, platform_name: evil,
      guide: {
        estimated_setup_time: evil, quick_start_summary: evil, platform_prompt: evil, full_script: evil, platform_url: 'https://app.arcads.ai/',
        steps: [{ step_number: evil, title: evil, instruction: evil, copy_content: evil }],
        recommended_settings: [{ label: evil, value: evil }], assets_to_upload: [{ name: evil, instruction: evil }], final_checks: [evil],
      },
    });
    const shoot = shootGuide({
      ...fields, production_guide_id: 's2',
      guide: {
        quick_start_summary: evil, video_goal: evil, master_visual_direction: evil, full_script: evil,
        pre_record: { background: evil, clothing: evil }, preparation_summary: { location: evil, people: evil },
        captions: { recommendation: evil, style: evil, accuracy_notes: evil }, cta: { spoken_text: evil }, editing: { export_settings: evil },
        recommended_settings: [{ label: evil, value: evil }],
        scene_flow: [{ scene_number: 1, scene_label: evil, time: evil, what_to_say: evil, what_to_show: evil, camera_framing: evil, presenter_action: evil, on_screen_text: evil, b_roll_needed: true, b_roll_film_direction: evil, b_roll_generation_prompt: evil }],
      },
    });
    const { handlers } = account([ai, shoot], { submit_production_guide_rating: { feedback_uuid: evil }, submit_production_guide_comment: { ok: true } });
    const { page, native, context } = await openGuides(handlers);
    const noInjection = async (where) => {
      assert.equal(await page.evaluate(() => window.__pwned), undefined, where);
      assert.equal(await page.locator('#injected').count(), 0, where);
      assert.equal(await page.locator('#page img:not([data-local-image]):not([alt])').count(), 0, where);
    };
    try {
      await page.waitForSelector('.production-guide-list-card');
      assert.deepEqual(await page.$$eval('.production-guide-list-card h3', (items) => items.map((item) => item.textContent)), [evil, evil]);
      await noInjection('list');

      await page.click('[data-guide-open="0"]');
      await page.waitForSelector('.ai-platform-guide');
      assert.equal(await page.textContent('.ai-platform-guide .page-title'), evil);
      assert.equal(await page.textContent('#guide-product-url'), `https://x.example/${evil}`);
      assert.equal(await page.textContent('.guide-rows .guide-row-label'), evil);
      assert.equal(await page.textContent('#guide-open-platform'), `Open ${evil}`);
      await page.click('#copy-platform-settings');
      assert.equal(await clipboard(page), `${evil}: ${evil}`);
      await noInjection('AI platform');

      await page.click('#guide-list-back');
      await page.click('[data-guide-open="1"]');
      await page.waitForSelector('.shoot-guide-v2');
      assert.equal(await page.textContent('.shoot-guide-v2 .page-title'), evil);
      assert.equal(await page.textContent('[data-sw-reference-tools="1"] .shoot-card-head h4'), `Scene 1: ${evil}`);
      assert.equal(await page.getAttribute('[data-sw-reference-tools="1"] [data-shoot-image-panel="1"] img', 'data-local-image'), evil);
      await noInjection('Record Myself');
      for (const index of [0, 1, 2]) await page.click(`[data-shoot-panel="${index}"] [data-shoot-done]`);
      await page.click('[data-shoot-panel="3"] [data-shoot-done]');
      await page.waitForSelector('.production-feedback');
      await page.click('[data-feedback-rating="1"]');
      await waitFor(() => page.textContent('#production-feedback-rating-label').then((t) => t === '1 star selected'), 'one star');
      await page.fill('#production-feedback-comment-text', evil);
      await page.click('#production-feedback-submit');
      await waitFor(() => native.callsOf('submit_production_guide_comment').length === 1, 'comment sent');
      assert.deepEqual(native.callsOf('submit_production_guide_comment')[0], { feedbackUuid: evil, comment: evil.trim() });
      await noInjection('rating');
    } finally {
      await context.close();
    }
  }
});

test('a group whose Blueprint left the list opens its versions through the copy its guides keep', async () => {
  const kept = { ...blueprint, blueprint_id: 'gone' };
  const { handlers } = account([guide('v1', { blueprint_id: 'gone', _blueprint_record: kept }), guide('v2', { blueprint_id: 'gone', created_at: '2026-12-02T10:00:00Z' })]);
  const { page, context } = await openGuides(handlers);
  try {
    await page.waitForSelector('[data-guide-versions]');
    assert.equal(await page.textContent('[data-guide-versions]'), 'Versions (2)');
    await page.click('[data-guide-versions]');
    await page.waitForSelector('.production-version-modal');
    assert.equal(await page.locator('.production-version-modal [data-version-guide]').count(), 2);
  } finally {
    await context.close();
  }
});
