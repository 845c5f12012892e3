// Blueprint setup in the real window against the loopback double: a Tessary in the library,
// "Create Blueprint" with None, the script review (its highlight layer measured over the text
// box and photographed), the saved Blueprint's view, and the Blueprints list.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, openWindow, pageRun, shotsDir, signIn, startDouble } from './harness.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const REVIEW = {
  job_status: 'awaiting_script',
  context: {},
  review: {
    revision: 1,
    draft: { turns: [{ id: 't1', speaker_id: 'host_one', text: 'Our serum is clinically proven to work fast. Really fast results in two weeks, guaranteed for everyone who tries it, every single morning.' }] },
    claims: [{ id: 'c1', turn_id: 't1', quote: 'clinically proven', status: 'new' }, { id: 'c2', turn_id: 't1', quote: 'fast', occurrence: 1, status: 'user_verified' }],
    sources: [], history: [],
  },
};

test('a Blueprint is set up with None, its script reviewed and confirmed, and then viewed and listed', async () => {
  const shots = shotsDir('kelvaro-page-blueprints');
  const media = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kv-bp-media-'));
  const clip = join(media, 'reference.mp4');
  execFileSync(join(BIN, 'ffmpeg'), ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=size=320x568:rate=25:duration=3',
    '-f', 'lavfi', '-i', 'sine=frequency=440:duration=3', '-shortest', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', clip]);

  // First start: sign in and put an analysed video into the library through the real commands.
  let window = await openWindow({ double });
  try {
    await signIn(window.session);
    const seeded = await pageRun(window.session, `
      const record = await window.__kelvaro.invoke('import_local_video', { sourcePath: ${JSON.stringify(clip)}, sourceUrl: null, sourceTitle: null });
      await window.__kelvaro.invoke('save_local_video', { video: { ...record, status: 'tessary_ready', duration_seconds: 3, tessary: { primary_format: { format_name: 'Talking head' } } } });
      return record.video_id;`);
    assert.ok(seeded.ok, seeded.error);
  } finally {
    await window.close();
  }

  await double.script('GET', '/blueprints/status.php', 200, { job: { job_uuid: 'x', status: 'awaiting_script' } });
  await double.script('GET', '/blueprints/script-review.php', 200, REVIEW);
  await double.script('POST', '/blueprints/script-review.php', 200, { ...REVIEW, job_status: 'queued', review: { ...REVIEW.review, revision: 2 } });

  window = await openWindow({ double });
  const { session } = window;
  try {
    await session.waitForRendered('.app-shell aside.sidebar');
    const id = await pageRun(session, `
      const list = await window.__kelvaro.invoke('list_local_videos', {});
      const link = document.createElement('button');
      link.setAttribute('data-work-tessary', list[0].video_id);
      document.getElementById('page').appendChild(link);
      link.click();
      return list[0].video_id;`);
    assert.ok(id.ok, id.error);
    await session.waitForRendered('[data-tessary-blueprint]');
    await session.click('[data-tessary-blueprint]');
    // The product and format lists arrive after the setup shows and draw it again (choosing the
    // default product): a click landing on that redraw would be lost, so None is chosen after it.
    await session.waitForRendered('[data-bp-product="none"]');
    await session.waitFor("!document.querySelector('[data-bp-create]').disabled");
    await session.click('[data-bp-product="none"]');
    await session.waitFor("document.querySelector('[data-bp-product=\"none\"]').getAttribute('aria-pressed') === 'true'");
    await session.click('[data-bp-create]');
    await session.waitForRendered('.sr-overlay [data-claim-id="c1"]', { timeoutMs: 60000 });
    const geometry = await session.execute(`
      const box = document.querySelector('#sr-text-0');
      const layer = box.nextElementSibling;
      const b = box.getBoundingClientRect();
      const l = layer.getBoundingClientRect();
      return { rect: [b.left - l.left, b.top - l.top, b.width - l.width, b.height - l.height], heights: [box.scrollHeight, layer.scrollHeight],
        fonts: [getComputedStyle(box).font, getComputedStyle(layer).font], marks: document.querySelectorAll('.sr-mark').length };`);
    assert.ok(geometry.rect.every((value) => Math.abs(value) < 0.05), JSON.stringify(geometry));
    assert.equal(geometry.heights[0], geometry.heights[1], JSON.stringify(geometry));
    assert.equal(geometry.fonts[0], geometry.fonts[1]);
    assert.equal(geometry.marks, 2);
    await session.screenshot(join(shots, '1-script-review.png'));

    await session.click('[data-sr-confirm]');
    await session.waitForRendered('.blueprint-page', { timeoutMs: 60000 });
    assert.equal(await session.text('.blueprint-page h1'), 'A Blueprint from the double');
    await session.screenshot(join(shots, '2-blueprint-view.png'));

    await session.click('.sidebar [data-route="blueprints"]');
    await session.waitForRendered('.bp-card');
    assert.equal(await session.text('.bp-card h3'), 'A Blueprint from the double');
    await session.screenshot(join(shots, '3-blueprints.png'));
  } finally {
    await window.close();
  }

  const lines = (await double.requests()).map((r) => `${r.method} ${r.path}`);
  const posted = (await double.requests()).filter((r) => r.path === '/api/blueprints/create.php').map((r) => JSON.parse(r.body));
  assert.equal(posted.length, 1, lines.join('\n'));
  assert.equal(posted[0].source.product_service_mode, 'none');
  assert.equal(posted[0].interactive_script_review, true);
  const confirm = (await double.requests()).filter((r) => r.path === '/api/blueprints/script-review.php' && r.method === 'POST').map((r) => JSON.parse(r.body));
  assert.deepEqual(confirm.map((body) => body.action), ['confirm'], lines.join('\n'));
});
