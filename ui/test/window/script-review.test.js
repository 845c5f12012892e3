// The script review in the real window at its default size: a Blueprint made on another
// computer arrives through the sign-in sync, its view opens the review of four short passages,
// and every button of the review's footer and heading is inside the window and takes a click
// there, with the passages scrolling between them.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openWindow, runIpc, shotsDir, startDouble } from './harness.js';
import { waitUntil } from './webdriver.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

// As another computer uploaded it: the record its setup saved.
const RECORD = {
  blueprint_id: 'bp-elsewhere-1', created_at: '2026-12-10T09:00:00.000Z', source_type: 'video',
  source_video_ids: ['v-elsewhere'], source_video_names: ['Serum reference'], comparison_id: null,
  product_service_id: null, product_service_mode: 'none', product_service_name: 'None',
  format_id: null, format_name: 'Talking head', job_uuid: 'blueprint-job-elsewhere',
  blueprint: { title: 'Morning serum', scenes: [{ scene_number: 1 }] }, references: null,
};

const REVIEW = {
  job_status: 'completed',
  context: {},
  review: {
    revision: 2,
    draft: {
      turns: [
        { id: 't1', speaker_id: 'host_one', text: 'Meet the serum that changed my mornings.' },
        { id: 't2', speaker_id: 'host_one', text: 'It is fast and light on the skin.' },
        { id: 't3', speaker_id: 'host_one', text: 'Two weeks in, my skin felt calmer.' },
        { id: 't4', speaker_id: 'host_one', text: 'Try it today with the link below.' },
      ],
    },
    claims: [{ id: 'c1', turn_id: 't2', quote: 'fast', status: 'new' }],
    sources: [],
    history: [],
  },
};

test('the script review of four passages keeps its buttons inside the default window', async () => {
  const shots = shotsDir('kelvaro-script-review-window');
  runIpc(double, 'send_login_code', { email: 'review@example.com' });
  runIpc(double, 'verify_login_code', { email: 'review@example.com', code: '123456' });
  await double.script('GET', '/desktop/blueprints/', 200, {
    ok: true, items: [{ blueprint_uuid: RECORD.blueprint_id, name: 'Morning serum', blueprint: RECORD }],
  });

  const window = await openWindow({ double });
  const { session } = window;
  try {
    await session.waitForRendered('.app-shell aside.sidebar');
    await session.click('.sidebar [data-route="blueprints"]');
    await session.waitForRendered(`[data-bp-view="${RECORD.blueprint_id}"]`, { timeoutMs: 60000 });
    // The list asks for pending reviews at the same address; the scripted answer is for the
    // review itself, so it waits until the list's question has been answered.
    await waitUntil(async () => (await double.requests())
      .some((r) => r.method === 'GET' && r.path === '/api/blueprints/script-review.php' && /(^|&)pending=1(&|$)/.test(r.query)),
    'the list to ask for pending reviews');
    await session.click(`[data-bp-view="${RECORD.blueprint_id}"]`);
    await session.waitForRendered('[data-bp-review]');
    await double.script('GET', '/blueprints/script-review.php', 200, REVIEW);
    await session.click('[data-bp-review]');
    await session.waitForRendered('.sr-overlay [data-sr-confirm]', { timeoutMs: 60000 });
    await session.screenshot(join(shots, '1-script-review-1280x820.png'));

    const layout = await session.execute(`
      const rect = (element) => { const r = element.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
      const buttons = [...document.querySelectorAll('.sr-foot .btn, [data-sr-close]')]
        .filter((button) => button.getClientRects().length > 0)
        .map((button) => {
          const r = button.getBoundingClientRect();
          const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          return { text: button.textContent.trim(), rect: rect(button), takesClick: !!hit && button.contains(hit) };
        });
      const passages = document.querySelector('.sr-passages');
      return { size: [innerWidth, innerHeight], dialog: rect(document.querySelector('.sr-dialog')), buttons,
        passages: { rect: rect(passages), scrolls: passages.scrollHeight > passages.clientHeight, overflow: getComputedStyle(passages).overflowY } };`);
    assert.deepEqual(layout.size, [1280, 820], 'the window opens at its default size');
    const [width, height] = layout.size;
    const inside = ([left, top, right, bottom]) => left >= 0 && top >= 0 && right <= width && bottom <= height;
    assert.ok(inside(layout.dialog), `the dialog ${JSON.stringify(layout.dialog)} leaves the window`);
    assert.deepEqual(layout.buttons.map((button) => button.text), ['Save and close', 'Confirm revised script']);
    for (const button of layout.buttons) {
      assert.ok(inside(button.rect), `"${button.text}" ${JSON.stringify(button.rect)} is outside the window`);
      assert.ok(button.takesClick, `"${button.text}" is covered or clipped`);
    }
    assert.ok(inside(layout.passages.rect), JSON.stringify(layout));
    assert.ok(layout.passages.scrolls && layout.passages.overflow === 'auto', `the passages scroll inside the dialog: ${JSON.stringify(layout.passages)}`);

    await session.click('[data-sr-close]');
    await session.waitFor("!document.querySelector('.sr-overlay')", { what: 'the review closed' });
  } finally {
    await window.close();
  }
});
