// The Tessary screen in the real window against the loopback double: an account signed in through
// the commands the page calls, a generated clip imported into its library with prepared frames
// and a Tessary, the screen opened with its nearest source frames from the real native side, and
// one shot edit saved, whose review frame the real ffmpeg extracts through the window's runner.
// Screenshots are left in $KELVARO_SMOKE_SHOTS (default: kelvaro-tessary-window in the temp folder).

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, openWindow, runIpc, shotsDir, startDouble } from './harness.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const ffmpeg = (args) => execFileSync(join(BIN, 'ffmpeg'), ['-hide_banner', '-loglevel', 'error', '-y', ...args]);

// A 6 s clip of three 2 s colour shots, imported and given three frames and a Tessary.
function seedLibrary() {
  const scratch = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-clip-'));
  const clip = join(scratch, 'three-shots.mp4');
  ffmpeg([
    '-f', 'lavfi', '-i', 'color=c=red:s=360x640:r=30:d=2', '-f', 'lavfi', '-i', 'color=c=green:s=360x640:r=30:d=2',
    '-f', 'lavfi', '-i', 'color=c=blue:s=360x640:r=30:d=2', '-filter_complex', '[0][1][2]concat=n=3:v=1:a=0',
    '-c:v', 'mpeg4', '-q:v', '5', clip,
  ]);
  const video = runIpc(double, 'import_local_video', { sourcePath: clip, sourceUrl: null, sourceTitle: 'Three shots' });
  const folder = runIpc(double, 'ensure_evidence_directory', { videoId: video.video_id });
  const frames = [0.5, 2.5, 4.5].map((time, index) => {
    const path = join(folder, `frame_0${index + 1}.jpg`);
    ffmpeg(['-ss', String(time), '-i', clip, '-frames:v', '1', '-q:v', '3', path]);
    return { time_seconds: time, path };
  });
  const beat = (type, start, end, text) => ({ structure_type: type, start_seconds: start, end_seconds: end, description: text,
    spoken_text: `${text} said`, evidence: [{ time_seconds: start + 0.2, evidence_type: 'frame', observation: `${text} seen` }] });
  runIpc(double, 'save_local_video', {
    video: {
      ...video,
      status: 'tessary_ready',
      duration_seconds: 6,
      width: 360,
      height: 640,
      frames,
      shot_boundaries: [0, 2, 4],
      prepared_at: '2026-12-13T10:00:00Z',
      analyzed_at: '2026-12-13T10:05:00Z',
      tessary: {
        summary: 'Three colour shots.',
        primary_format: { format_name: 'Colour test', confidence: 0.5, reason: 'Generated.' },
        opening_hook: { start_seconds: 0, end_seconds: 2, hook_type: 'colour' },
        structure: [beat('red', 0, 2, 'Red'), beat('green', 2, 4, 'Green'), beat('blue', 4, 6, 'Blue')],
        visual_analysis: { visual_style: 'Flat colour' },
      },
    },
  });
  return video.video_id;
}

test('opens a Tessary with its frames and saves one shot edit', async () => {
  const shots = shotsDir('kelvaro-tessary-window');
  runIpc(double, 'send_login_code', { email: 'tessary@example.com' });
  runIpc(double, 'verify_login_code', { email: 'tessary@example.com', code: '123456' });
  runIpc(double, 'desktop_bootstrap');
  const videoId = seedLibrary();

  const window = await openWindow({ double });
  try {
    const { session } = window;
    await session.waitForRendered('.app-shell aside.sidebar');
    // The related-work buttons of the page open a Tessary; one is placed in the page container.
    await session.execute(`const button = document.createElement('button');
      button.setAttribute('data-work-tessary', arguments[0]);
      button.textContent = 'Open';
      document.getElementById('page').appendChild(button);`, [videoId]);
    await session.click('[data-work-tessary]');
    await session.waitForRendered('.tessary-page');
    assert.equal((await session.text('.tessary-page h1')).trim(), 'Three shots');
    await session.waitFor(`[...document.querySelectorAll('img[data-frame-time]')].length > 0
      && [...document.querySelectorAll('img[data-frame-time]')].every((img) => img.src.startsWith('data:image/jpeg;base64,'))`,
    { what: 'every source frame filled' });
    const captions = await session.execute(`return [...document.querySelectorAll('#tessary-structure figcaption')].map((c) => c.textContent);`);
    assert.deepEqual(captions, ['Nearest source frame · 0:00.5', 'Nearest source frame · 0:02.5', 'Nearest source frame · 0:04.5']);
    await session.click('[data-expand-all]');
    await session.screenshot(join(shots, '1-tessary.png'));

    // A cut at 5.2 s splits the last shot; the new shot 5.2-6 s has no frame, so one is extracted.
    await session.execute("document.getElementById('tessary-shots').scrollIntoView();");
    await session.sendKeys('[data-shot-index="2"] [data-shot-cut]', '5.2');
    await session.click('[data-shot-index="2"] [data-shot-add-cut]');
    await session.waitFor("document.querySelector('.shot-map-notice') || !document.getElementById('tessary-shot-status').classList.contains('hidden')",
      { what: 'the edit answered' });
    assert.equal(await session.execute("return document.querySelectorAll('[data-shot-index]').length;"), 4);
    await session.screenshot(join(shots, '2-shot-saved.png'));
  } finally {
    await window.close();
  }

  const [stored] = runIpc(double, 'list_local_videos').filter((video) => video.video_id === videoId);
  assert.deepEqual(stored.shot_boundaries, [0, 2, 4, 5.2]);
  assert.deepEqual(stored.tessary.shot_map.map((shot) => [shot.start_seconds, shot.end_seconds, shot.boundary_status]), [
    [0, 2, 'candidate_needs_review'], [2, 4, 'candidate_needs_review'], [4, 5.2, 'user_edited_needs_review'], [5.2, 6, 'user_edited_needs_review'],
  ]);
  const review = stored.frames.find((frame) => frame.path.endsWith('/shot_review_004.jpg'));
  assert.ok(review, JSON.stringify(stored.frames));
  assert.equal(review.time_seconds, 5.6);
  assert.ok(existsSync(review.path));
  assert.deepEqual([...readFileSync(review.path).subarray(0, 3)], [0xff, 0xd8, 0xff], 'a JPEG');
  assert.deepEqual(stored.frames.map((frame) => frame.time_seconds), [0.5, 2.5, 4.5, 5.6]);
  assert.deepEqual(stored.tessary.source_video_metadata.shot_boundaries, [0, 2, 4, 5.2]);
});
