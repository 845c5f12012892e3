// The road from a clip to a Blueprint in the real window on the loopback double's own answers,
// with every download on the way read back: a clip imported, prepared and analysed (the double's
// complete Tessary), the Tessary's ZIP and JSON, a Blueprint made from it through the script
// review (the double's review confirmed as it stands), and the Blueprint's PDF. Only the job's
// pause for its script and the Blueprint's body are scripted: the double's own job never pauses,
// and its one-scene body would leave the PDF nearly empty.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BIN, acceptConfirm, openWindow, pageInvokeValue, shotsDir, signIn, startDouble } from './harness.js';
import { assertHasPhrases, pdfText, readZip } from './exported-files.js';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const work = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-road-exports-'));

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

// The engine suite's script: three scenes of ten words over 6 s.
function fixtureBlueprint() {
  const fixture = JSON.parse(execFileSync(join(BIN, 'deno'), ['run', '--no-config', '--no-lock', '--allow-read', '--allow-env',
    join(repo, 'tests/capcut_prep/fixture.mjs'), '3', '30', '6'], { encoding: 'utf8' }));
  return { ...fixture.blueprint, full_script: fixture.blueprint.scenes.map((scene) => scene.spoken_text).join(' ') };
}

test('a clip analysed on the double gives a complete Tessary, its ZIP and JSON, and a reviewed Blueprint whose PDF holds its scenes', async () => {
  const shots = shotsDir('kelvaro-road-exports-window');
  const clip = join(work, 'mug clip.mp4');
  const colour = (name) => ['-f', 'lavfi', '-i', `color=c=${name}:s=320x568:d=2:r=25`];
  execFileSync(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', ...colour('navy'), ...colour('olive'), ...colour('maroon'),
    '-f', 'lavfi', '-i', 'sine=f=440:d=6', '-filter_complex', '[0][1][2]concat=n=3:v=1:a=0[v]', '-map', '[v]', '-map', '3',
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest', clip]);
  const answer = join(work, 'dialog.json');
  const answerWith = (value) => writeFileSync(answer, JSON.stringify(value));
  answerWith([clip]);
  const blueprint = fixtureBlueprint();

  const window = await openWindow({ double, dialogAnswer: answer });
  const { session } = window;
  const status = (selector) => session.execute(`return document.querySelector(${JSON.stringify(selector)})?.textContent ?? null;`);
  try {
    await signIn(session);
    await session.click('.sidebar [data-route="library"]');
    await session.waitForRendered('#library-import');
    await session.click('#library-import');
    await session.waitForRendered('#import-choose');
    await session.click('#import-choose');
    await session.waitFor("document.querySelector('#import-status.success') !== null", { what: 'the clip imported and prepared', timeoutMs: 90000 });
    await session.click('#import-progress button');
    await acceptConfirm(session);
    await session.waitForRendered('.tessary-page [data-tessary-download]', { timeoutMs: 90000 });

    // The double's Tessary fills every section of the screen.
    const [video] = await pageInvokeValue(session, 'list_local_videos', {});
    const { tessary } = video;
    assert.equal(await session.text('.tessary-page h1'), 'mug clip');
    const sections = await session.execute(`return {
      beats: document.querySelectorAll('[id^="tessary-scene-"]').length,
      empty: [...document.querySelectorAll('.tessary-card')].filter((card) => /No additional evidence-backed findings|None identified\\.|Not identified in the supplied evidence|No consistent on-camera presenter|No distinct persuasion mechanisms|No transcript was available/.test(card.textContent)).map((card) => card.id),
    };`);
    assert.deepEqual(sections, { beats: 3, empty: [] });
    await session.screenshot(join(shots, '1-tessary.png'));

    // "Download Tessary": the PDF, the Tessary and the shot evidence, and the prepared frames.
    const zipPath = join(work, 'mug clip - Tessary.zip');
    answerWith(zipPath);
    await session.click('[data-tessary-download]');
    await session.waitFor(`document.getElementById('tessary-download-status').textContent === ${JSON.stringify(`Tessary ZIP saved to ${zipPath}.`)}`,
      { what: 'the Tessary ZIP saved', timeoutMs: 90000 });
    const zip = readZip(zipPath);
    const root = 'mug clip - Tessary/';
    assert.deepEqual(zip.names.slice(0, 3), [`${root}tessary.pdf`, `${root}tessary.json`, `${root}local-shot-evidence.json`]);
    assert.deepEqual(zip.names.slice(3).filter((name) => name.includes('source-frame-')).length, video.frames.length, zip.names.join('\n'));
    assert.deepEqual(JSON.parse(zip.text(`${root}tessary.json`)), tessary);
    assert.deepEqual(JSON.parse(zip.text(`${root}local-shot-evidence.json`)), {
      detected_shot_boundaries: video.shot_boundaries, duration_seconds: video.duration_seconds,
      evidence_frame_timestamps: video.frames.map((frame) => frame.time_seconds),
    });
    assertHasPhrases(zip.pdf(`${root}tessary.pdf`), [tessary.summary, ...tessary.structure.map((beat) => beat.spoken_text),
      tessary.persuasion.primary_promise, tessary.uncertainties[0]], 'the Tessary PDF');

    // "Download JSON": the Tessary with the shot boundaries and frame times.
    const jsonPath = join(work, 'mug clip - Tessary.json');
    answerWith(jsonPath);
    await session.click('[data-tessary-json]');
    await session.waitFor(`document.getElementById('tessary-download-status').textContent === ${JSON.stringify(`Tessary JSON saved to ${jsonPath}.`)}`,
      { what: 'the Tessary JSON saved' });
    assert.deepEqual(JSON.parse(readFileSync(jsonPath, 'utf8')), {
      tessary, detected_shot_boundaries: video.shot_boundaries, evidence_frame_timestamps: video.frames.map((frame) => frame.time_seconds),
    });

    // A Blueprint of this Tessary: the job pauses for its script, the double's review is
    // confirmed as it stands, and the job's body opens.
    await double.clear();
    await double.script('GET', '/blueprints/status.php', 200, { ok: true, job: { job_uuid: 'x', status: 'awaiting_script' } });
    await double.script('GET', '/blueprints/result.php', 200, { ok: true, blueprint });
    await session.click('[data-tessary-blueprint]');
    await session.waitForRendered('[data-bp-product="none"]');
    await session.waitFor("!document.querySelector('[data-bp-create]').disabled", { what: 'the setup ready' });
    await session.click('[data-bp-product="none"]');
    await session.waitFor("document.querySelector('[data-bp-product=\"none\"]').getAttribute('aria-pressed') === 'true'", { what: 'None chosen' });
    await session.click('[data-bp-create]');
    await session.waitForRendered('.sr-overlay [data-sr-confirm]', { timeoutMs: 60000 });
    assert.deepEqual(await session.execute("return [...document.querySelectorAll('.sr-overlay textarea')].map((box) => box.value);"),
      ['Look at this mug. It keeps coffee hot all day.', 'Try it today.']);
    await session.screenshot(join(shots, '2-script-review.png'));
    await session.click('[data-sr-confirm]');
    await session.waitForRendered('.blueprint-page [data-bp-download]', { timeoutMs: 60000 });
    assert.equal(await session.text('.blueprint-page h1'), blueprint.title);
    const requests = await double.requests();
    const posted = requests.filter((r) => r.path === '/api/blueprints/script-review.php' && r.method === 'POST').map((r) => JSON.parse(r.body));
    assert.deepEqual(posted.map((body) => [body.action, body.expected_revision]), [['confirm', 1]]);
    const created = JSON.parse(requests.find((r) => r.path === '/api/blueprints/create.php').body);
    assert.deepEqual(created.source.tessary.structure, tessary.structure);

    // The Blueprint's PDF: its title, every scene and its lines.
    const pdfPath = join(work, 'Calm mornings.pdf');
    answerWith(pdfPath);
    await session.click('[data-bp-download]');
    await session.waitFor("document.querySelector('[data-bp-pdf-status].success') !== null", { what: 'the Blueprint PDF saved', timeoutMs: 90000 });
    assert.equal(await status('[data-bp-pdf-status]'), `PDF saved to ${pdfPath}`);
    const text = pdfText(pdfPath);
    assertHasPhrases(text, [blueprint.title, 'Scene-by-Scene Blueprint', ...blueprint.scenes.map((_, index) => `Scene ${index + 1}`),
      ...blueprint.scenes.map((scene) => scene.spoken_text), 'Full Script'], 'the Blueprint PDF');
    await session.screenshot(join(shots, '3-blueprint.png'));
  } finally {
    await window.close();
  }
});
