// Every dialog of the page with long content, at the window's default size (1280 × 820) and at
// its minimum size (900 × 650): the dialog stays inside the window, every button of its action
// row is on screen and takes a click at its centre, and the long part scrolls inside the dialog
// while the action row holds still. Screenshots of each go to the screenshot folder.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startHarness, NativeDouble, signedInAccount, screenshotDir } from './harness.js';
import { loadModules } from './modules.js';
import { guideRecord, loadWorkspaceModules, mountWorkspace } from './workspace-fixture.js';

const SIZES = [{ width: 1280, height: 820 }, { width: 900, height: 650 }];
const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAAABJRU5ErkJggg==';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const sentence = (n) => `Passage ${n} tells the viewer why the mug keeps coffee hot for hours, then shows the lid.`;

// Twelve passages; the third carries a claim with many sources, so its review panel is long.
function reviewAnswer() {
  const turns = Array.from({ length: 12 }, (_, i) => ({ id: `t${i + 1}`, speaker_id: i % 2 ? 'guest_voice' : 'host_one', text: sentence(i + 1) }));
  const sources = Array.from({ length: 8 }, (_, i) => ({ id: `s${i + 1}`, label: `Lab report ${i + 1}`, url: `https://lab.example/${i + 1}`, excerpt: 'Tested at 20 °C.' }));
  const review = {
    draft: { turns, cta_spoken_text: 'Try it today.' }, revision: 3, state_revision: 3,
    claims: [{ id: 'c1', turn_id: 't3', quote: 'keeps coffee hot for hours', status: 'new', suggested_source_ids: ['s1'], source_ids: [] }],
    sources, confirmed: null, confirmed_version: null, production_version: null,
  };
  review.history = [1, 2, 3].map((version) => ({ version, kind: 'save', at: `2026-12-0${version}T10:00:00Z`, draft: review.draft }));
  return { review, job_status: 'awaiting_script' };
}

// A Blueprint of many short scenes, each with its own voiced-over passage.
const SCENE_COUNT = 24;
const BLUEPRINT = {
  aspect_ratio: '9:16',
  scenes: Array.from({ length: SCENE_COUNT }, (_, i) => ({
    scene_number: i + 1, start_seconds: i * 2, end_seconds: i * 2 + 2, image_strategy: { method: 'generate', product_photo_required: false },
  })),
  audio_timeline: Array.from({ length: SCENE_COUNT }, (_, i) => ({
    segment_id: `p${i + 1}`, speaker_id: 'narrator', text: sentence(i + 1), start_seconds: i * 2, end_seconds: i * 2 + 2, delivery_mode: 'voiceover',
  })),
};
const WORKSPACE_SCENES = BLUEPRINT.scenes.map((scene) => ({ number: scene.scene_number, role: 'broll', title: `Pour ${scene.scene_number}`, duration: 2, filming: {} }));

const product = (images) => ({ id: 5, type: 'product', name: 'Thermo mug', company_name: 'Acme', description: 'A mug.', is_default: false, images });
const productImages = Array.from({ length: 24 }, (_, i) => ({
  asset_uuid: `a${i}`, original_filename: `mug-${i}.jpg`, asset_type: 'product_image', image_analysis: { status: 'completed' }, created_at: '2026-01-02T00:00:00Z',
}));

async function blankPage(viewport, handlers, modules) {
  const opened = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false }, ...handlers }), viewport });
  await opened.page.waitForSelector('#login-email');
  if (modules) await loadModules(opened.page, modules);
  return opened;
}

async function signedInPage(viewport, handlers, route) {
  const opened = await harness.open({ native: new NativeDouble(signedInAccount(handlers)), viewport });
  await opened.page.waitForSelector('.app-shell');
  await opened.page.click(`.sidebar [data-route="${route}"]`);
  return opened;
}

// A tall image as a data URL, drawn in the page.
const TALL_IMAGE = `(() => { const c = document.createElement('canvas'); c.width = 600; c.height = 1500;
  const g = c.getContext('2d'); g.fillStyle = '#8aa'; g.fillRect(0, 0, 600, 1500); return c.toDataURL('image/png'); })()`;

// Each dialog: how to open it, its box, its action row's buttons, the part that scrolls, and
// whether its content is long enough to need scrolling at both sizes.
const DIALOGS = [
  {
    name: 'script review with twelve passages',
    async open(viewport) {
      const opened = await blankPage(viewport, { script_review_request: reviewAnswer }, ['src/blueprints/script-review.js']);
      await opened.page.evaluate(() => { window.__kv.openScriptReview('job-1', null); });
      return opened;
    },
    box: '.sr-dialog', actions: '.sr-foot .btn, [data-sr-close]', body: '.sr-body', scrolls: true,
  },
  {
    name: 'script review with the claim review open',
    async open(viewport) {
      const opened = await blankPage(viewport, { script_review_request: reviewAnswer }, ['src/blueprints/script-review.js']);
      await opened.page.evaluate(() => { window.__kv.openScriptReview('job-1', null); });
      await opened.page.waitForSelector('.sr-mark');
      await opened.page.click('.sr-mark');
      await opened.page.waitForSelector('.sr-claim');
      return opened;
    },
    box: '.sr-dialog', actions: '.sr-foot .btn, [data-sr-close]', body: '.sr-body', scrolls: true,
  },
  {
    name: 'scene image estimate for twenty-four scenes',
    async open(viewport) {
      const opened = await blankPage(viewport, {
        save_local_production_guide: null, list_local_production_guides: [], desktop_products: { products_services: [] },
        quote_video_plan: { ok: true, covered: true, required_credits: 48, balance_credits: 240, shortfall_credits: 0 },
      }, ['src/workspace/workspace-references-generate.js']);
      await opened.page.evaluate(({ blueprint, scenes }) => {
        const guide = { production_guide_id: 'g1', platform_key: 'capcut', references: {}, scene_workspace: { version: 1 } };
        const ctx = {
          guide, record: { blueprint_id: 'b1', job_uuid: 'bj1', blueprint }, kind: 'capcut', doc: document,
          model: () => ({ scenes }), repaint: () => {}, shown: () => true, refresh: () => {}, save: async () => {},
          status: () => {}, importExisting: async () => null, queuePreparation: () => {}, resume: () => {},
        };
        window.__kv.generateReferences(ctx, scenes.map((scene) => scene.number));
      }, { blueprint: BLUEPRINT, scenes: WORKSPACE_SCENES });
      return opened;
    },
    box: '.sw-choice-dialog', actions: '.sw-choice-actions .btn, .sw-choice-close', body: '.sw-choice-body', scrolls: true,
  },
  {
    name: 'Audio dialog with twenty-four voiced-over scenes',
    async open(viewport) {
      const opened = await blankPage(viewport, {}, ['src/workspace/audio-dialog.js', 'src/scene/shared-scene.js']);
      await opened.page.evaluate(({ blueprint, scenes }) => {
        const inputs = { version: 1, speakers: {}, visuals: {}, assets: {}, ui: {}, audio_config: { mode: 'voiceover' } };
        const model = { inputs, scenes, units: window.__kv.sceneSpeechUnits(blueprint, inputs) };
        window.__kv.openAudioDialog({ model, hooks: { blueprint, isBusy: () => false } });
      }, { blueprint: BLUEPRINT, scenes: WORKSPACE_SCENES });
      await opened.page.waitForSelector('[data-aw-view="sources"]');
      return opened;
    },
    box: '.aw-dialog', actions: '[data-aw-done], [data-aw-close]', body: '.aw-dialog-body', scrolls: false,
  },
  {
    name: 'narration script of twenty-four passages',
    async open(viewport) {
      const opened = await blankPage(viewport, {}, ['src/workspace/script-dialog.js']);
      await opened.page.evaluate((text) => { window.__kv.showScript('Narration script', text); },
        BLUEPRINT.audio_timeline.map((passage) => passage.text).join('\n\n'));
      return opened;
    },
    box: '.aw-dialog', actions: '[data-aw-done], [data-aw-close]', body: '.aw-dialog-body', scrolls: true,
  },
  {
    name: 'voice recorder with a long script',
    async open(viewport) {
      const opened = await blankPage(viewport, {}, ['src/workspace/recorder.js']);
      await opened.page.evaluate((script) => {
        window.__kv.openInAppRecorder({ script, video: false, saveRecording: async () => null, audioPreview: async () => null });
      }, BLUEPRINT.audio_timeline.map((passage) => passage.text).join(' '));
      return opened;
    },
    box: '.aw-dialog', actions: '[data-rec-start], [data-aw-close]', body: '.kv-recorder-side', scrolls: false,
  },
  {
    name: 'camera recorder with a long script',
    async open(viewport) {
      const opened = await blankPage(viewport, {}, ['src/workspace/recorder.js']);
      await opened.page.evaluate((script) => {
        window.__kv.openInAppRecorder({ script, video: true, aspectRatio: '9:16', title: 'Record scene 1', saveRecording: async () => null, audioPreview: async () => null });
      }, BLUEPRINT.audio_timeline.map((passage) => passage.text).join(' '));
      return opened;
    },
    box: '.aw-dialog', actions: '[data-rec-start], [data-aw-close]', body: '.kv-recorder-side', scrolls: false,
  },
  {
    name: 'recordings and scenes with twelve recordings',
    async open(viewport) {
      const opened = await blankPage(viewport, {}, ['src/workspace/recordings-library.js', 'src/scene/shared-scene.js']);
      await opened.page.evaluate(({ blueprint, scenes }) => {
        const assets = Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`r${i}`,
          { asset_uuid: `r${i}`, filename: `take-${i}.wav`, has_audio: true, has_video: false, duration_seconds: 12 }]));
        const inputs = { version: 1, speakers: {}, visuals: {}, assets, ui: {} };
        const model = { inputs, scenes, units: window.__kv.sceneSpeechUnits(blueprint, inputs) };
        window.__kv.openRecordingsLibrary({ model, hooks: { blueprint, isBusy: () => false } });
      }, { blueprint: BLUEPRINT, scenes: WORKSPACE_SCENES });
      return opened;
    },
    box: '.aw-dialog', actions: '[data-aw-done], [data-aw-close]', body: '.aw-dialog-body', scrolls: false,
  },
  {
    name: 'Full Script of twenty-four passages',
    async open(viewport) {
      const opened = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }), viewport });
      await opened.page.waitForSelector('#login-email');
      await loadWorkspaceModules(opened.page);
      await mountWorkspace(opened.page, guideRecord({ scene_workspace: { version: 1, ui: { panel: 'timeline' } } }), { blueprint: { blueprint: BLUEPRINT } });
      await opened.page.click('[data-sw-full-script]');
      return opened;
    },
    box: '.sw-build-dialog', actions: '.sw-choice-actions .btn, .sw-choice-close', body: '.sw-build-dialog-body', scrolls: false,
  },
  {
    name: 'footage question',
    async open(viewport) {
      const opened = await blankPage(viewport, {}, ['src/blueprints/footage-mode.js', 'src/common/escape.js']);
      await opened.page.evaluate(() => { window.__kv.chooseFootageMode(window.__kv.escapeHtml); });
      return opened;
    },
    box: '.production-prep-modal', actions: '.kv-modal-footer .btn, .prep-close', body: '.prep-body', scrolls: false,
  },
  {
    name: 'Record Myself preparation',
    async open(viewport) {
      const opened = await blankPage(viewport, {}, ['src/blueprints/guide-prep-dialog.js']);
      await opened.page.evaluate(() => { window.__kv.choosePreparation('self_shoot', 'Record Myself', {}, false); });
      return opened;
    },
    box: '.production-prep-modal', actions: '.kv-modal-footer .btn, .prep-close', body: '.prep-body', scrolls: false,
  },
  {
    name: 'duplicate video question',
    async open(viewport) {
      const opened = await blankPage(viewport, {}, ['src/library/duplicate-dialog.js']);
      await opened.page.evaluate(() => {
        window.__kv.confirmDuplicateVideo({ status: 'tessary_ready', has_tessary: true, display_name: 'Mug morning routine' }, 'mug-routine-final-v2.mp4');
      });
      return opened;
    },
    box: '.duplicate-video-modal', actions: '.row-actions .btn', body: '.duplicate-video-modal', scrolls: false,
  },
  {
    name: 'scene source images, thirty of them',
    async open(viewport) {
      const opened = await blankPage(viewport, {
        desktop_products: { products_services: [{ id: 4, images: Array.from({ length: 30 }, (_, i) => ({ ...productImages[i % productImages.length], asset_uuid: `p${i}` })) }] },
        product_asset_data_url: PIXEL,
      }, ['src/references/scene-sources.js']);
      await opened.page.evaluate(() => {
        const record = { product_service_id: 4, product_service_name: 'Thermo mug', blueprint: { scenes: [{ scene_number: 3, start_seconds: 1, image_brief: 'Mug on a desk.' }] } };
        window.__kv.selectSceneSources({ production_guide_id: 'g1', references: {} }, record, 3);
      });
      await opened.page.waitForSelector('.kv-source-entry');
      return opened;
    },
    box: '.kv-media-modal', actions: '.kv-modal-footer .btn, .prep-close', body: '.prep-body', scrolls: true,
  },
  {
    name: 'production media browser with many images',
    async open(viewport) {
      const opened = await blankPage(viewport, {
        production_media_list: ({ offset }) => ({
          items: offset === 0 ? Array.from({ length: 40 }, (_, i) => ({ asset_uuid: `m${i}`, created_at: '2026-12-01T10:00:00Z' })) : [],
          next_offset: offset === 0 ? 40 : null,
        }),
        production_media_file: { data_url: PIXEL },
      }, ['src/references/production-media.js']);
      await opened.page.evaluate(() => {
        window.__kv.openProductionMediaBrowser({ production_guide_id: 'g1', references: {} }, {}, 'master', null, null, null, true, false, null);
      });
      await opened.page.waitForSelector('.kv-select-grid > *');
      return opened;
    },
    box: '.kv-media-modal', actions: '.kv-modal-footer .btn, .prep-close', body: '.prep-body', scrolls: true,
  },
  {
    name: 'product image upload with twenty files',
    async open(viewport) {
      const opened = await blankPage(viewport, {
        'plugin:dialog|open': Array.from({ length: 20 }, (_, i) => `/picked/photo-${i}.png`),
        prepare_product_upload_image: ({ sourcePath }) => ({ path: sourcePath, name: sourcePath.split('/').pop(), data_url: PIXEL, converted: false }),
        product_upload_analysis: { payment_source: 'platform_credits', credits_per_image: 2 },
      }, ['src/references/product-image-upload.js']);
      await opened.page.evaluate(() => {
        window.__kv.uploadProductImages({ production_guide_id: 'g1' }, { product_service_id: '5', product_service_name: 'Thermo mug' }, null);
      });
      await opened.page.waitForSelector('[data-upload-row="19"]');
      return opened;
    },
    box: '.kv-media-modal', actions: '.kv-modal-footer .btn:not(.hidden), .prep-close', body: '.prep-body', scrolls: true,
  },
  {
    name: 'guide versions, twenty of them',
    async open(viewport) {
      const opened = await blankPage(viewport, { list_local_production_guides: [] }, ['src/blueprints/guide-versions-dialog.js', 'src/common/state.js']);
      await opened.page.evaluate(() => {
        window.__kv.PageState.productionGuides = Array.from({ length: 20 }, (_, i) => ({
          production_guide_id: `g${i}`, blueprint_id: 'bp1', guide_type: 'ai_platform', platform_key: 'capcut',
          created_at: `2026-11-${String(i + 1).padStart(2, '0')}T09:00:00Z`, visual_preferences: { footage_mode: 'record_myself' },
        }));
        window.__kv.showGuideVersions({ blueprint_id: 'bp1' }, 'capcut');
      });
      return opened;
    },
    box: '.production-version-modal', actions: '.kv-modal-footer .btn, .prep-close', body: '.prep-body', scrolls: true,
  },
  {
    name: 'account references, a long list',
    async open(viewport) {
      const opened = await blankPage(viewport, {
        account_reference_images: ({ offset }) => ({
          items: offset === 0 ? Array.from({ length: 20 }, (_, i) => ({ reference_type: 'environment', created_at: `T${i}`, job_uuid: `j${i}` })) : [],
          next_offset: offset === 0 ? 20 : null,
        }),
      }, ['src/blueprints/account-reference-picker.js']);
      await opened.page.evaluate(() => { window.__kv.openAccountReferencePicker({ production_guide_id: 'g1', references: {} }, {}, 'master', null); });
      await opened.page.waitForSelector('#account-ref-list > *');
      return opened;
    },
    box: '.production-prep-modal', actions: '.prep-close', body: '.prep-body', scrolls: true,
  },
  {
    name: 'product editor with twenty-four photos',
    async open(viewport) {
      const opened = await signedInPage(viewport, {
        desktop_products: { products_services: [product(productImages)] },
        product_asset_data_url: PIXEL,
        product_upload_analysis: { payment_source: 'platform_credits', credits_per_image: 2 },
      }, 'products');
      await opened.page.click('[data-product-edit]');
      await opened.page.waitForSelector('.kv-product-photo-grid > *');
      return opened;
    },
    box: '.kv-product-dialog', actions: '.kv-product-dialog-actions .btn', body: '.kv-product-dialog', scrolls: true,
  },
  {
    name: 'product import with twenty-four photos',
    async open(viewport) {
      const opened = await signedInPage(viewport, {
        desktop_products: { products_services: [] },
        product_url_import: ({ payload }) => (payload.action === 'preview'
          ? { draft: {
            name: 'Thermo mug', company_name: 'Acme', description: 'A mug.', type: 'product', external_product_id: 'E1', original_title: 'T',
            notice: null, import_status: 'complete',
            image_candidates: Array.from({ length: 24 }, (_, i) => ({ url: `https://shop.example/${i}.jpg`, role: 'product_image', selected: i < 3 })),
          } }
          : { data_url: PIXEL, image_token: `tok-${payload.url}` }),
      }, 'products');
      await opened.page.click('[data-products-import]');
      await opened.page.fill('[data-import-url]', 'https://shop.example/mug');
      await opened.page.click('[data-import-read]');
      await opened.page.waitForFunction(() => document.querySelector('[data-import-status]').textContent.startsWith('Review the imported details'));
      return opened;
    },
    box: '.kv-product-dialog', actions: '.kv-product-dialog-actions .btn:not(.hidden)', body: '.kv-product-dialog', scrolls: true,
  },
  {
    name: 'product image approval with a tall photo',
    async open(viewport) {
      const opened = await blankPage(viewport, {}, ['src/references/product-approval.js']);
      await opened.page.evaluate((image) => {
        const url = (0, eval)(image);
        window.__kv.askProductImageApproval({
          candidates: Array.from({ length: 6 }, (_, i) => ({ source: `Saved product image ${i + 1}` })),
          loadImage: async () => url, approve: async () => {}, upload: async () => null,
        });
      }, TALL_IMAGE);
      await opened.page.waitForSelector('.gp-candidate img');
      return opened;
    },
    box: '.gp-product', actions: '.gp-product-actions .btn, [data-close]', body: '.gp-candidate', scrolls: false,
  },
  {
    name: 'reference image viewer with a tall image',
    async open(viewport) {
      const opened = await blankPage(viewport, {}, ['test/browser/entries/shared-pieces.js']);
      const url = await opened.page.evaluate((image) => (0, eval)(image), TALL_IMAGE);
      opened.native.set({ local_image_data_url: url });
      await opened.page.evaluate(() => { window.kvPieces.openReferenceImageViewer('/refs/tall.png', 'Scene 1 reference'); });
      await opened.page.waitForSelector('.reference-modal img[src^="data:"]');
      return opened;
    },
    box: '.reference-modal-card', actions: '.reference-modal-card .btn', body: '.reference-modal-card', scrolls: false,
  },
];

function slug(text) {
  return text.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
}

// Where the dialog and its action row are, and which parts of its body scroll.
function measure(page, { box, actions, body }) {
  return page.evaluate(({ boxSelector, actionSelector, bodySelector }) => {
    const dialogs = document.querySelectorAll(boxSelector);
    const dialog = dialogs[dialogs.length - 1];
    const rect = (element) => {
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    const inWindow = (r) => r.left >= -0.5 && r.top >= -0.5 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
    const buttons = [...dialog.querySelectorAll(actionSelector)].filter((button) => button.getClientRects().length > 0).map((button) => {
      const r = rect(button);
      const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      return { text: button.textContent.trim(), rect: r, inWindow: inWindow(r), takesClick: Boolean(hit) && button.contains(hit) };
    });
    const region = dialog.matches(bodySelector) ? dialog : dialog.querySelector(bodySelector);
    const scrollers = [region, ...region.querySelectorAll('*')]
      .filter((element) => ['auto', 'scroll'].includes(getComputedStyle(element).overflowY) && element.scrollHeight > element.clientHeight + 1);
    return { dialog: rect(dialog), dialogInWindow: inWindow(rect(dialog)), buttons, scrollers: scrollers.map((element) => ({ rect: rect(element), inWindow: inWindow(rect(element)) })) };
  }, { boxSelector: box, actionSelector: actions, bodySelector: body });
}

const scrollBodiesToEnd = (page, { box, body }) => page.evaluate(({ boxSelector, bodySelector }) => {
  const dialogs = document.querySelectorAll(boxSelector);
  const dialog = dialogs[dialogs.length - 1];
  const region = dialog.matches(bodySelector) ? dialog : dialog.querySelector(bodySelector);
  for (const element of [region, ...region.querySelectorAll('*')]) element.scrollTop = element.scrollHeight;
}, { boxSelector: box, bodySelector: body });

function checkFit(found, { name, scrolls }, size, moment) {
  const where = `${name} at ${size} (${moment})`;
  assert.ok(found.dialogInWindow, `${where}: the dialog ${JSON.stringify(found.dialog)} leaves the window`);
  assert.ok(found.buttons.length > 0, `${where}: no action buttons`);
  for (const button of found.buttons) {
    assert.ok(button.inWindow, `${where}: "${button.text}" ${JSON.stringify(button.rect)} is outside the window`);
    assert.ok(button.takesClick, `${where}: "${button.text}" is covered or clipped`);
  }
  for (const scroller of found.scrollers) assert.ok(scroller.inWindow, `${where}: a scrolling part ${JSON.stringify(scroller.rect)} leaves the window`);
  if (scrolls) assert.ok(found.scrollers.length > 0, `${where}: the long content does not scroll inside the dialog`);
}

for (const dialog of DIALOGS) {
  test(`fits the window: ${dialog.name}`, async () => {
    for (const viewport of SIZES) {
      const size = `${viewport.width}x${viewport.height}`;
      const { page, context, pageErrors } = await dialog.open(viewport);
      try {
        await page.waitForSelector(dialog.box);
        await page.evaluate(() => document.fonts.ready);
        const opened = await measure(page, dialog);
        await page.screenshot({ path: join(screenshotDir(), `dialog-${slug(dialog.name)}-${size}.png`) });
        checkFit(opened, dialog, size, 'opened');
        await scrollBodiesToEnd(page, dialog);
        const scrolled = await measure(page, dialog);
        await page.screenshot({ path: join(screenshotDir(), `dialog-${slug(dialog.name)}-${size}-end.png`) });
        checkFit(scrolled, dialog, size, 'scrolled to the end');
        assert.deepEqual(pageErrors, []);
      } finally {
        await context.close();
      }
    }
  });
}
