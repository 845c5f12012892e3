// The library's main road in the real window against the loopback double: sign in, import a clip
// made here through the open dialog, prepare it with the real tools beside the program, analyse
// it (the price confirmed in the window's own confirm box), follow the poll until the Tessary
// opens, and see the row's thumbnail back in the library. The Tessary screen's own checks extend
// this road.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, acceptConfirm, openWindow, shotsDir, signIn, startDouble } from './harness.js';

let double;
let folder;
before(async () => { double = await startDouble(); folder = mkdtempSync(join(tmpdir(), 'kv-window-library-')); });
after(async () => {
  await double?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const seen = (requests) => requests.map((r) => `${r.method} ${r.path}`);

test('a generated clip is imported, prepared with the real tools, analysed and its Tessary opens', async () => {
  const shots = shotsDir('kelvaro-library-window');
  const clip = join(folder, 'three shots.mp4');
  const colour = (name) => ['-f', 'lavfi', '-i', `color=c=${name}:s=320x568:d=2:r=25`];
  execFileSync(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', ...colour('black'), ...colour('white'), ...colour('red'),
    '-f', 'lavfi', '-i', 'sine=f=440:d=6', '-filter_complex', '[0][1][2]concat=n=3:v=1:a=0[v]', '-map', '[v]', '-map', '3',
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest', clip]);
  const answer = join(folder, 'dialog.json');
  writeFileSync(answer, JSON.stringify([clip]));

  const window = await openWindow({ double, dialogAnswer: answer });
  const { session } = window;
  try {
    await signIn(session);
    await session.click('.sidebar [data-route="library"]');
    await session.waitForRendered('#library-import');
    await session.click('#library-import');
    await session.waitForRendered('#import-choose');
    await session.click('#import-choose');
    await session.waitFor("document.querySelector('#import-status.success') !== null", { timeoutMs: 60000 });
    const card = await session.execute(`return [...document.querySelectorAll('#import-progress .import-progress-card')].map((c) => [
      c.querySelector('.import-progress-name').textContent, c.querySelector('.import-progress-message').textContent,
      [...c.querySelectorAll('button')].map((b) => b.textContent)]);`);
    assert.deepEqual(card, [['three shots.mp4', 'Ready for analysis', ['Analyze']]]);
    await session.screenshot(join(shots, '1-imported.png'));

    await double.clear();
    await session.click('#import-progress button');
    const question = await acceptConfirm(session);
    assert.match(question, /^Analyze “three shots”\?\n\nVideo duration: 0:06\.\nRequired Kelvaro credits: 1\.\n/);
    await session.waitFor("document.querySelector('[data-route=\"library\"].active') && !document.querySelector('#library-import')",
      { what: 'the Tessary screen', timeoutMs: 60000 });
    await session.screenshot(join(shots, '2-tessary.png'));
    const lines = seen(await double.requests()).filter((line) => /usage|analysis/.test(line));
    assert.deepEqual(lines.slice(0, 5), ['POST /api/usage/quote.php', 'POST /api/usage/authorize.php',
      'POST /api/analysis/transcribe.php', 'POST /api/analysis/create.php', 'GET /api/analysis/status.php']);
    assert.ok(lines.includes('GET /api/analysis/result.php'), lines.join('\n'));
    const create = (await double.requests()).find((r) => r.path === '/api/analysis/create.php');
    const body = JSON.parse(create.body);
    assert.equal(JSON.stringify(body).includes('data:image/jpeg;base64,'), true, 'the prepared frames travel as data URLs');
    const videos = JSON.parse(execFileSync(join(BIN, 'kelvaro-ipc'), ['list_local_videos']).toString());
    assert.equal(videos.length, 1);
    assert.equal(videos[0].status, 'tessary_ready');
    assert.equal(videos[0].frames.length, 3);
    assert.equal(videos[0].shot_boundaries.length, 3);

    // Back in the library, the row shows the first frame scaled to its frame (320 x 568 source).
    await session.click('.sidebar [data-route="library"]');
    await session.waitFor("document.querySelector('img[data-thumb]')?.complete && document.querySelector('img[data-thumb]').naturalWidth > 0",
      { what: 'the thumbnail' });
    const thumbnail = await session.execute("const image = document.querySelector('img[data-thumb]'); return [image.src.slice(0, 5), image.naturalWidth, image.naturalHeight];");
    assert.deepEqual(thumbnail, ['blob:', 120, 213]);
  } finally {
    await window.close();
  }
});
