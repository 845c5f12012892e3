// The notices that float in the window's corner until the user dismisses them (the image
// operations' notice after a generation, the update notice) leave every control reachable:
// they stand above the scene workspace's fixed footer, so at the centre of each footer button
// the button itself is what a click reaches; they stack instead of covering each other; the
// page's end can be scrolled out from under them; and an open dialog covers them. Checked at
// the default window size and at the smallest one.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startHarness, NativeDouble, signedInAccount, guideStoreHandlers, screenshotDir, waitFor } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const SIZES = [{ width: 1280, height: 820 }, { width: 900, height: 650 }];
const recommendedUpdate = {
  ok: true,
  policy: { current_version: '0.3.0', minimum_supported_version: '0.2.0', force_update: false, recommended_update: true },
  current_release: { version: '0.3.0', download_url: 'https://kelvaro.ai/download/Kelvaro-0.3.0.exe' },
  installed_version: '0.2.3',
};

const blueprint = {
  blueprint_id: 'b1', created_at: '2026-11-30T10:00:00Z', product_service_id: 7, product_service_name: 'Mug', job_uuid: 'bj',
  blueprint: {
    title: 'Mug launch',
    scenes: [1, 2, 3, 4].map((n) => ({ scene_number: n, start_seconds: (n - 1) * 3, end_seconds: n * 3, spoken_text: `Line ${n}.` })),
  },
};
const heygenGuide = {
  production_guide_id: 'h1', blueprint_id: 'b1', blueprint_title: 'Mug launch', name: 'Mug HeyGen', product_service_name: 'Mug',
  guide_type: 'ai_platform', platform_key: 'heygen', created_at: '2026-12-01T10:00:00Z', job_uuid: 'gj',
  guide: { platform_prompt: 'Make the mug video.', platform_instructions: 'Follow the PDF.', full_script: 'Line 1. Line 2. Line 3. Line 4.' },
  workflow_ui: { audio_method: 'platform', platform_audio_ready: true },
  references: { master_choice: 'skip' },
};

// A signed-in account with the guide, whose paid image jobs complete at once with one image.
function account(overrides = {}) {
  const state = { guides: [heygenGuide], media: null, revision: 1 };
  return signedInAccount({
    list_local_blueprints: [blueprint],
    ...guideStoreHandlers(state),
    local_image_data_url: 'data:image/png;base64,iVBORw0KGgo=',
    desktop_products: { products_services: [] },
    product_image_recommendations_current: { result: null },
    quote_video_plan: { ok: true, covered: true, required_credits: 4 },
    authorize_reference_image: { request_uuid: 'r1' },
    create_reference_image_job: ({ sceneNumber }) => ({ job: { job_uuid: `job-${sceneNumber}` } }),
    reference_image_job_status: { job: { status: 'completed' } },
    reference_image_job_result: { result: { images: [{ b64_json: 'AAAA', index: 0 }] } },
    save_production_guide_reference_image: ({ filename }) => `/refs/${filename}`,
    production_media_upload: ({ kind, sourcePath }) => ({ asset: { asset_uuid: `${kind}-${sourcePath.split('/').pop()}` } }),
    production_media_resolve: ({ jobUuid, index }) => ({ asset: { asset_uuid: `${jobUuid}-${index}` } }),
    production_media_file: { data_url: 'data:image/png;base64,iVBORw0KGgo=' },
    production_media_cache: ({ assetUuid }) => ({ path: `/cache/${assetUuid}.jpg`, asset: { asset_uuid: assetUuid } }),
    ...overrides,
  });
}

async function openGuide(native, viewport) {
  const session = await harness.open({ native, viewport });
  await session.page.waitForSelector('.app-shell');
  await session.page.click('.sidebar [data-route="production_guides"]');
  await session.page.click('[data-guide-open]');
  await session.page.waitForSelector('.kv-guide-workspace .sw-shell');
  await session.page.evaluate(() => document.fonts.ready);
  return session;
}

// Generates every scene through the guide view's bulk bar, as a person does, and waits for the
// notice's lasting form: the run's summary with its "Dismiss".
async function generateAllScenes(page) {
  const panel = '[data-sw-setup="references"]';
  await page.waitForSelector(`${panel} > summary`);
  if (!(await page.$eval(panel, (element) => element.open))) await page.click(`${panel} > summary`);
  await page.click('#kv-check-all');
  await waitFor(() => page.$$eval('[data-kv-check]:checked', (boxes) => boxes.length === 4), 'every scene checked');
  await page.click('#kv-bulk-generate');
  await page.click('[data-confirm-regenerate]');
  await page.waitForSelector('#kv-media-activity button:text("Dismiss")', { timeout: 60000 });
}

const FOOTER_BUTTONS = { timeline: ['Back', 'Review & Send'], finish: ['Back', 'Back to guides'] };
const NOTICES = '#kv-media-activity, .kv-update-notice';

// What a click at the centre of each footer button and of each notice's button reaches, and
// every control that a notice covers with the page scrolled to its end, where scrolling can
// uncover nothing more. With a dialog open, its controls are the ones in front.
const reach = (page) => page.evaluate((notices) => {
  const centre = (element) => {
    const box = element.getBoundingClientRect();
    return [box.left + box.width / 2, box.top + box.height / 2];
  };
  const reached = (button) => {
    const hit = document.elementFromPoint(...centre(button));
    return { button: button.textContent.trim(), reached: hit === button || button.contains(hit), hit: hit && `${hit.tagName.toLowerCase()}.${hit.className}` };
  };
  window.scrollTo(0, document.documentElement.scrollHeight);
  document.querySelector('.content').scrollTo(0, document.querySelector('.content').scrollHeight);
  const covered = [...document.querySelectorAll('button, a[href], input, select, textarea, summary')]
    .filter((control) => control.checkVisibility({ visibilityProperty: true }) && !control.closest(notices))
    .filter((control) => {
      const [x, y] = centre(control);
      return x >= 0 && y >= 0 && x < innerWidth && y < innerHeight && Boolean(document.elementFromPoint(x, y)?.closest(notices));
    })
    .map((control) => control.outerHTML.slice(0, 100));
  return {
    footer: [...document.querySelectorAll('.sw-footer button')].map(reached),
    notices: [...document.querySelectorAll(`:is(${notices}) button`)].map(reached),
    covered,
  };
}, NOTICES);

// The table over window sizes and tabs: the footer's buttons, the notices' buttons and the
// page's controls are all reached; a screenshot of each screen is left for a person.
async function checkEverySize(page, stage, noticeButtons) {
  for (const size of SIZES) {
    await page.setViewportSize(size);
    for (const panel of Object.keys(FOOTER_BUTTONS)) {
      const where = `${stage}, ${size.width}×${size.height}, ${panel}`;
      await page.click(`.sw-tabs [data-sw-panel="${panel}"]`);
      const { footer, notices, covered } = await reach(page);
      await page.screenshot({ path: join(screenshotDir(), `${stage.replaceAll(' ', '-')}-${panel}-${size.width}x${size.height}.png`) });
      assert.deepEqual(footer.map((hit) => hit.button), FOOTER_BUTTONS[panel], where);
      assert.deepEqual(notices.map((hit) => hit.button).sort(), noticeButtons, where);
      for (const hit of [...footer, ...notices]) assert.ok(hit.reached, `${where}: ${JSON.stringify(hit)}`);
      assert.deepEqual(covered, [], `${where}: controls under a notice`);
    }
    // The build tab's dialogs, each over the notices' corner.
    await page.click('.sw-tabs [data-sw-panel="timeline"]');
    for (const dialog of ['Full Script', 'Audio']) {
      const where = `${stage}, ${size.width}×${size.height}, ${dialog} dialog`;
      await page.click(`.sw-shell button:text-is("${dialog}")`);
      await page.waitForSelector('[aria-modal="true"]');
      const { covered } = await reach(page);
      await page.screenshot({ path: join(screenshotDir(), `${stage.replaceAll(' ', '-')}-${dialog.replaceAll(' ', '-').toLowerCase()}-${size.width}x${size.height}.png`) });
      assert.deepEqual(covered, [], `${where}: controls under a notice`);
      await page.keyboard.press('Escape');
      await page.waitForSelector('[aria-modal="true"]', { state: 'detached' });
    }
  }
}

// How far a notice's bottom edge stands above the footer's top.
const aboveFooter = (page, selector) => page.evaluate((notice) => Math.round(document.querySelector('.sw-footer').getBoundingClientRect().top
  - document.querySelector(notice).getBoundingClientRect().bottom), selector);

test('the lasting image notice, alone or stacked with the update notice, leaves the footer buttons and every control reachable', async () => {
  const native = new NativeDouble(account({ desktop_update_policy: recommendedUpdate }));
  const { page, context, pageErrors } = await openGuide(native, SIZES[0]);
  try {
    await page.waitForSelector('.kv-update-notice');
    await generateAllScenes(page);
    assert.match(await page.textContent('#kv-media-activity [data-kv-activity-text]'), /^Last generation: 4 of 4 images saved/);
    await checkEverySize(page, 'stacked notices', ['Dismiss', 'Download update', 'Later']);

    // Put off, the update notice leaves no gap: the image notice drops to the footer.
    await page.click('.kv-update-notice button:text("Later")');
    await waitFor(async () => await aboveFooter(page, '#kv-media-activity') === 18, 'the image notice right above the footer');
    await checkEverySize(page, 'image notice', ['Dismiss']);

    await page.click('#kv-media-activity button:text("Dismiss")');
    await waitFor(() => page.evaluate(() => getComputedStyle(document.querySelector('.content'), '::after').content === 'none'), 'no room kept at the end');
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});
