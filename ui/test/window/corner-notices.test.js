// The image operations' lasting notice in the real window: after "Generate" for every scene of a
// HeyGen guide, the notice with its "Dismiss" stands above the workspace's fixed footer, so a
// click at the centre of each footer button reaches that button, at the window's default size and
// at the smallest one; dismissed, it gives back the room the page kept for it.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openWindow, pageInvokeValue, shotsDir, signIn, startDouble } from './harness.js';
import { waitUntil } from './webdriver.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const BLUEPRINT = {
  blueprint_id: 'bp-cn-1', created_at: '2026-12-10T08:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
  comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: null,
  format_name: 'Tessary recommended', job_uuid: 'bj-cn-1', references: null,
  blueprint: {
    title: 'Mug launch',
    scenes: [1, 2, 3, 4].map((n) => ({ scene_number: n, start_seconds: n * 3 - 3, end_seconds: n * 3, spoken_text: `Line ${n}.`, image_brief: `The mug, shot ${n}` })),
  },
};
const GUIDE = {
  production_guide_id: 'guide-cn-1', blueprint_id: 'bp-cn-1', blueprint_title: 'Mug launch', name: 'Mug HeyGen',
  product_service_name: 'None', guide_type: 'ai_platform', platform_key: 'heygen', platform_name: 'HeyGen',
  created_at: '2026-12-10T09:00:00Z', job_uuid: 'job-cn-1', version_number: 1,
  guide: { platform_prompt: 'Make the mug video.', platform_instructions: 'Follow the PDF.', full_script: 'Line 1. Line 2. Line 3. Line 4.' },
  workflow_ui: { audio_method: 'platform', platform_audio_ready: true },
  references: { master_choice: 'skip' },
};
const SIZES = [{ width: 1280, height: 820 }, { width: 900, height: 650 }];

// Each footer button, whether a click at its centre reaches it, and the room kept for notices.
const FOOTER = `return [...document.querySelectorAll('.sw-footer button')].map((button) => {
  const box = button.getBoundingClientRect();
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return { button: button.textContent, reached: hit === button || button.contains(hit), hit: hit && hit.className };
});`;
const ROOM = "return getComputedStyle(document.documentElement).getPropertyValue('--kv-corner-height');";

async function clickInView(session, selector) {
  await session.execute(`document.querySelector(${JSON.stringify(selector)}).scrollIntoView({ block: 'center' });`);
  await session.click(selector);
}

test('the lasting generation notice leaves both footer buttons reachable at 1280×820 and 900×650', async () => {
  const window = await openWindow({ double });
  const { session } = window;
  const shots = shotsDir('kelvaro-corner-notices');
  try {
    await signIn(session);
    await pageInvokeValue(session, 'save_local_blueprint', { blueprint: BLUEPRINT });
    await pageInvokeValue(session, 'save_local_production_guide', { guide: GUIDE });
    await session.click('.sidebar [data-route="production_guides"]');
    await session.waitForRendered('.production-guide-list-card [data-guide-open]');
    await session.click('.production-guide-list-card [data-guide-open]');
    await session.waitForRendered('[data-sw-setup="references"] > summary', { timeoutMs: 30000 });
    await session.click('[data-sw-setup="references"] > summary');
    await clickInView(session, '#kv-check-all');
    await clickInView(session, '#kv-bulk-generate');
    await session.waitForRendered('[data-confirm-regenerate]');
    await session.click('[data-confirm-regenerate]');
    await session.waitFor("[...document.querySelectorAll('#kv-media-activity button')].some((button) => button.textContent === 'Dismiss')",
      { what: 'the lasting notice', timeoutMs: 120000 });
    assert.match(await session.text('#kv-media-activity [data-kv-activity-text]'), /^Last generation: 4 of 4 images saved/);

    for (const size of SIZES) {
      await session.command('POST', '/window/rect', size);
      await session.waitFor(`innerWidth === ${size.width} && innerHeight === ${size.height}`, { what: `the window at ${size.width}×${size.height}` });
      // The footer and the notice follow the new size after a frame.
      let footer = [];
      await waitUntil(async () => {
        footer = await session.execute(FOOTER);
        return footer.length === 2 && footer.every((hit) => hit.reached);
      }, `both footer buttons reached at ${size.width}×${size.height}`).catch(() => {});
      await session.screenshot(join(shots, `generation-notice-${size.width}x${size.height}.png`));
      assert.deepEqual(footer.map((hit) => hit.button), ['Back', 'Review & Send']);
      for (const hit of footer) assert.ok(hit.reached, `${size.width}×${size.height}: ${JSON.stringify(hit)}`);
    }

    assert.notEqual(await session.execute(ROOM), '0px');
    await session.click('#kv-media-activity .btn');
    await session.waitFor("!document.getElementById('kv-media-activity')", { what: 'the notice dismissed' });
    await waitUntil(async () => await session.execute(ROOM) === '0px', 'the room given back');
  } finally {
    await window.close();
  }
});
