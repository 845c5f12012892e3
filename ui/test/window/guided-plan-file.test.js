// The guided plan from a chosen file in the real window against the loopback double: the file is
// already in the library, so the run asks first; "Analyze Again" imports a second copy, which the
// real tools prepare and the double analyses, and the run ends in a guide for another editor.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, openWindow, pageRun, runIpc, shotsDir, startDouble } from './harness.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

test('a chosen file already in the library is imported again, prepared and analysed, and ends in a guide for another editor', async () => {
  const shots = shotsDir('kelvaro-guided-plan-file-window');
  runIpc(double, 'send_login_code', { email: 'plan@example.com' });
  runIpc(double, 'verify_login_code', { email: 'plan@example.com', code: '123456' });
  runIpc(double, 'desktop_bootstrap');
  const folder = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-plan-file-'));
  const clip = join(folder, 'kettle.mp4');
  execFileSync(join(BIN, 'ffmpeg'), ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=size=360x640:rate=25:duration=4',
    '-f', 'lavfi', '-i', 'sine=frequency=440:duration=4', '-shortest', '-c:v', 'mpeg4', '-q:v', '5', '-c:a', 'aac', clip]);
  const earlier = runIpc(double, 'import_local_video', { sourcePath: clip, sourceUrl: null, sourceTitle: 'Kettle, first copy' });
  const answerFile = join(folder, 'dialog.json');
  writeFileSync(answerFile, JSON.stringify(clip));

  const window = await openWindow({ double, dialogAnswer: answerFile });
  const { session } = window;
  try {
    await session.waitForRendered('[data-reverse-form] [data-reverse-step="0"] h2');
    await session.click('[data-reverse-next]');
    await session.waitForRendered('[data-reverse-editor="self_shoot"]');
    await session.click('[data-reverse-editor="self_shoot"]');
    await session.click('[data-reverse-next]');
    await session.waitForRendered('[data-reverse-source="upload"]');
    await session.click('[data-reverse-source="upload"]');
    await session.waitForRendered('[data-reverse-remove]');
    await session.click('[data-reverse-next]');
    await session.waitForRendered('[data-reverse-product-method="none"]');
    await session.click('[data-reverse-product-method="none"]');
    await session.waitFor("!document.querySelector('[data-reverse-next]').disabled", { what: 'the product complete' });
    await session.click('[data-reverse-next]');
    await session.waitForRendered('[data-reverse-summary] .reverse-summary-row');
    const summary = await session.execute("return [...document.querySelectorAll('.reverse-summary-row strong')].map((s) => s.textContent);");
    assert.deepEqual(summary, ['Record Myself', 'Another editor', 'kettle.mp4', 'None — use the original video’s subject']);

    await double.clear();
    await session.click('[data-reverse-start]');
    await session.waitForRendered('.sw-choice-overlay [data-choice-index="0"]');
    assert.match(await session.text('.sw-choice-overlay .sw-choice-body p'), /credits estimated for source analysis, adapting the plan and creating the guide\.$/);
    await session.click('.sw-choice-overlay [data-choice-index="0"]');
    await session.waitForRendered('.duplicate-video-modal [data-duplicate-choice="analyze"]');
    assert.match(await session.text('.duplicate-video-modal'), /Kettle, first copy/);
    await session.click('.duplicate-video-modal [data-duplicate-choice="analyze"]');
    await session.waitForRendered('[data-guided-run]');
    assert.equal(await session.text('[data-guided-run] h1'), 'Preparing your Record Myself Production Guide');
    await session.screenshot(join(shots, '1-run.png'));
    await session.waitFor("!document.querySelector('[data-guided-run]') && document.querySelector('.sidebar [data-route=\"production_guides\"].active')",
      { what: 'the guide opened', timeoutMs: 90000 }).catch(async (error) => {
      const shown = await session.execute("return document.getElementById('page')?.innerText?.slice(0, 800);");
      throw new Error(`${error.message}: ${shown}`);
    });
    await session.screenshot(join(shots, '2-guide.png'));

    const stored = await pageRun(session, `return { videos: await window.__kelvaro.invoke('list_local_videos', {}),
      guides: await window.__kelvaro.invoke('list_local_production_guides', {}) };`);
    assert.ok(stored.ok, stored.error);
    const copies = stored.value.videos.filter((video) => video.original_filename === 'kettle.mp4');
    assert.equal(copies.length, 2, 'a second copy beside the earlier one');
    const copy = copies.find((video) => video.video_id !== earlier.video_id);
    assert.equal(copy.status, 'tessary_ready');
    assert.equal(copy.display_name, 'kettle');
    assert.ok(copy.duration_seconds > 3.9 && copy.duration_seconds < 4.2, String(copy.duration_seconds));
    assert.ok(copy.frames.length > 0, 'evidence frames were taken');
    assert.equal(copy.tessary.summary, 'A presenter holds up a travel mug, shows it keeping coffee hot and asks viewers to try it.');
    const guide = stored.value.guides.find((item) => item._blueprint_record && item._blueprint_record.source_video_ids[0] === copy.video_id);
    assert.deepEqual([guide.guide_type, guide.platform_key, guide.platform_name], ['self_shoot', null, null]);

    const requests = await double.requests();
    const paths = requests.map((r) => `${r.method} ${r.path}`);
    const analysis = ['POST /api/usage/quote.php', 'POST /api/usage/authorize.php', 'POST /api/analysis/transcribe.php', 'POST /api/analysis/create.php', 'GET /api/analysis/status.php', 'GET /api/analysis/result.php'];
    const at = analysis.map((line) => paths.indexOf(line));
    assert.ok(at.every((index, i) => index >= 0 && (i === 0 || index > at[i - 1])), `the analysis in order: ${JSON.stringify(paths)}`);
    assert.ok(paths.indexOf('POST /api/blueprints/create.php') > at.at(-1), 'the Blueprint after the analysis');
    const [create] = requests.filter((r) => r.method === 'POST' && r.path === '/api/blueprints/create.php').map((r) => JSON.parse(r.body));
    assert.equal(create.source.video.video_id, copy.video_id);
    assert.equal(create.source.product_service_mode, 'none');
  } finally {
    await window.close();
  }
});
