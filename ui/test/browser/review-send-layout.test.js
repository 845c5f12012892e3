// The scene workspace's header, status line and "Review & Send" as laid out on screen: the
// hand-off rows keep the scene and its state apart, the finish buttons do not touch, an empty
// status line takes no room, and the guide view's header buttons moved into the page match.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startHarness, NativeDouble, signedInAccount, screenshotDir } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const scenes = [
  { scene_number: 1, visual_subject_type: 'person', start_seconds: 0, end_seconds: 4, spoken_text: 'Meet the mug.' },
  { scene_number: 2, source_medium: 'product', start_seconds: 4, end_seconds: 7, image_strategy: { method: 'none' }, visual_direction: 'Pour coffee' },
];
const record = { blueprint_id: 'b1', job_uuid: 'bj1', created_at: '2026-11-30T10:00:00Z', product_service_mode: 'none', blueprint: { title: 'Mug launch', scenes } };
const job = { job_uuid: 'j2', status: 'completed', result: { scenes: [
  { scene_number: 1, footage_source: 'record', duration: 2, source_start: 0, narration_text: 'Meet the mug.' },
  { scene_number: 2, placeholder: 'S002_GENERATE.mp4', duration: 3, visual_direction: 'Pour coffee' },
] } };
const take = { asset_uuid: '1'.repeat(64), filename: 'take1.mp4', duration_seconds: 65.25, has_audio: true, has_video: true, creator_reference: null };
const guide = (extra) => ({
  production_guide_id: 'g1', blueprint_id: 'b1', blueprint_title: 'Mug launch', name: 'Mug launch guide', created_at: '2026-12-01T10:00:00Z', references: {}, ...extra,
});
// A CapCut guide whose media job is prepared, one that has none yet, and a Record Myself guide.
const GUIDES = {
  prepared: guide({ guide_type: 'ai_platform', platform_key: 'capcut', visual_preferences: { footage_mode: 'record_myself' }, guide: { full_script: 'Meet the mug.' },
    capcut: { storage_mode: 'local', assets: [take], images_ready: true, job } }),
  unprepared: guide({ guide_type: 'ai_platform', platform_key: 'capcut', visual_preferences: { footage_mode: 'record_myself' }, guide: { full_script: 'Meet the mug.' } }),
  selfShoot: guide({ guide_type: 'self_shoot', platform_key: null, visual_preferences: { presenter: 'self' },
    guide: { title: 'Mug launch guide', full_script: 'Meet the mug.', scene_plan: scenes.map((scene) => ({ scene_number: scene.scene_number, spoken_text: scene.spoken_text ?? '' })) } }),
};

async function openGuide(stored) {
  const opened = await harness.open({
    native: new NativeDouble(signedInAccount({
      list_local_blueprints: [record], list_local_production_guides: [stored], save_local_production_guide: { ok: true },
      local_image_data_url: 'data:image/png;base64,iVBORw0KGgo=', desktop_products: { products_services: [] },
      capcut_prep_request: { job }, capcut_scene_thumbnail: { data_url: 'data:image/png;base64,iVBORw0KGgo=' },
      quote_video_plan: { ok: true, covered: false, required_credits: 4, balance_credits: 0, shortfall_credits: 4 },
      product_image_recommendations_current: { result: null },
    })),
  });
  await opened.page.waitForSelector('.app-shell');
  await opened.page.click('.sidebar [data-route="production_guides"]');
  await opened.page.click('[data-guide-open]');
  await opened.page.waitForSelector('.sw-shell');
  await opened.page.evaluate(() => document.fonts.ready);
  return opened;
}

const statusLine = (page) => page.$eval('[data-sw-status]', (line) => ({ text: line.textContent.trim(), height: line.getBoundingClientRect().height }));

test('Review & Send keeps each scene apart from its state and the finish buttons apart', async () => {
  const { page, context, pageErrors } = await openGuide(GUIDES.prepared);
  try {
    assert.match((await statusLine(page)).text, /processing complete/);
    assert.ok((await statusLine(page)).height > 0, 'a status with a text shows');
    await page.click('[data-sw-panel="finish"]');
    await page.waitForSelector('.sw-handoff-row');
    await page.$eval('.sw-finish', (section) => section.scrollIntoView({ block: 'start' }));
    await page.screenshot({ path: join(screenshotDir(), 'review-send-1280x820.png') });
    const layout = await page.evaluate(() => {
      const box = (element) => element.getBoundingClientRect();
      const rows = [...document.querySelectorAll('.sw-handoff-row')].map((row) => {
        const [scene, state, edit] = ['.sw-handoff-scene', '.sw-handoff-state', 'button'].map((selector) => box(row.querySelector(selector)));
        return { sceneToState: state.left - scene.right, stateToEdit: edit.left - state.right, sameLine: Math.abs(scene.top + scene.height / 2 - (state.top + state.height / 2)) < 4 };
      });
      const send = box(document.querySelector('[data-sw-finish-actions] #capcut-send'));
      const instructions = box(document.querySelector('[data-sw-finish-actions] #capcut-download-instructions'));
      const exportButton = box(document.querySelector('[data-sw-export]'));
      return { rows, sendGap: instructions.left - send.right, sameRow: send.top === instructions.top, exportAbove: exportButton.bottom <= send.top - 8 };
    });
    assert.equal(layout.rows.length, 2);
    for (const row of layout.rows) {
      assert.ok(row.sceneToState >= 8 && row.stateToEdit >= 8, `the row's parts run together: ${JSON.stringify(row)}`);
      assert.ok(row.sameLine, JSON.stringify(row));
    }
    assert.ok(layout.sameRow && layout.sendGap >= 8, `"Send to CapCut" and "Download Instructions" touch: ${JSON.stringify(layout)}`);
    assert.ok(layout.exportAbove, `the guide download has its own row: ${JSON.stringify(layout)}`);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('an empty status line takes no room, and the moved header buttons are one size', async () => {
  for (const [name, stored] of [['unprepared', GUIDES.unprepared], ['selfShoot', GUIDES.selfShoot]]) {
    const { page, context, pageErrors } = await openGuide(stored);
    try {
      assert.deepEqual(await statusLine(page), { text: '', height: 0 }, `${name}: the empty status line shows`);
      const buttons = await page.$$eval('[data-sw-header] .btn', (list) => list.map((button) => {
        const style = getComputedStyle(button);
        return { text: button.textContent, font: style.fontSize, padding: style.padding, height: button.getBoundingClientRect().height };
      }));
      assert.ok(buttons.length > 0);
      for (const button of buttons) assert.deepEqual([button.font, button.padding, button.height], [buttons[0].font, buttons[0].padding, buttons[0].height], `${name}: ${JSON.stringify(buttons)}`);
      if (name === 'selfShoot') {
        assert.ok(buttons.some((button) => button.text === 'Edit Name'), JSON.stringify(buttons));
        await page.screenshot({ path: join(screenshotDir(), 'record-myself-workspace-1280x820.png') });
      }
      assert.deepEqual(pageErrors, []);
    } finally {
      await context.close();
    }
  }
});
