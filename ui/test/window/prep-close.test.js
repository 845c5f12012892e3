// Closing the real window while a local CapCut preparation runs its engine: the program stops the
// job's process group before it ends, so no process (zombies included) keeps the job folder as
// its working folder or names it in its arguments, no outcome is written, and the next status
// poll (from kelvaro-ipc, a separate process) refunds the authorisation once. The window runs
// from a copy of the test window program beside the companion tools (the program finds Deno,
// ffmpeg and ffprobe only in its own folder), on a lavfi recording with a cached transcript.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BIN, openWindow, pageInvokeValue, runIpc, startDouble, TEST_WINDOW } from './harness.js';
import { waitUntil } from './webdriver.js';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const work = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-prep-close-'));

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

// Every process that has the folder as its working folder or names it in its arguments.
function processesUsing(folder) {
  const found = [];
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    let cwd = '';
    let args = '';
    try { cwd = readlinkSync(`/proc/${pid}/cwd`); } catch { /* gone, or a zombie */ }
    try { args = readFileSync(`/proc/${pid}/cmdline`, 'latin1'); } catch { /* gone */ }
    if (cwd === folder || args.includes(folder)) found.push(`${pid} ${args.replaceAll('\0', ' ')}`);
  }
  return found;
}

test('closing the window mid-engine leaves no process and the next poll refunds the job', async () => {
  // The program beside its tools, as an installed one is.
  const program = join(work, 'program');
  execFileSync('mkdir', ['-p', program]);
  copyFileSync(TEST_WINDOW, join(program, 'kelvaro-test-window'));
  execFileSync('chmod', ['755', join(program, 'kelvaro-test-window')]);
  for (const tool of ['deno', 'ffmpeg', 'ffprobe']) symlinkSync(readlinkSync(join(BIN, tool)), join(program, tool));

  // The engine suite's script (12 scenes, about 150 words over 60 s) and its word timings.
  const fixture = JSON.parse(execFileSync(join(BIN, 'deno'), ['run', '--no-config', '--no-lock', '--allow-read', '--allow-env',
    join(repo, 'tests/capcut_prep/fixture.mjs'), '12', '150', '60'], { encoding: 'utf8' }));
  const clip = join(work, 'recording.mp4');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=1080x1920:r=30:d=60', '-f', 'lavfi', '-i',
    'sine=f=330:sample_rate=48000:d=60', '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-c:a', 'aac', clip]);

  const window = await openWindow({ double, binary: join(program, 'kelvaro-test-window'), args: ['--automation', '--api-base', double.baseUrl] });
  let folder;
  try {
    await window.session.waitForRendered('#login-email');
    const invoke = (cmd, args) => pageInvokeValue(window.session, cmd, args);
    await invoke('verify_login_code', { email: 'me@example.com', code: '123456' });
    await invoke('desktop_bootstrap', {});
    const { asset } = await invoke('capcut_upload_recording', { sourcePath: clip });
    const assetFolder = dirname(asset.path);
    // A cached transcript: the job goes straight to the engine, without an upload.
    writeFileSync(join(assetFolder, 'words-whisper-1.json'), JSON.stringify({ words: fixture.transcript }));
    await invoke('save_local_production_guide', {
      guide: {
        production_guide_id: 'guide-1', blueprint_id: 'bp-1', blueprint_title: 'Calm mornings', product_service_name: 'Widget',
        guide_type: 'capcut', created_at: '2026-12-01T10:00:00+00:00', job_uuid: 'gj-1',
        guide: { scene_plan: [] }, _blueprint_record: { blueprint: fixture.blueprint },
      },
    });
    const { request_uuid: requestUuid } = await invoke('capcut_authorize_prep', { durationSeconds: 60, assets: [] });

    // The request runs on; the window closes under it.
    await window.session.execute(`window.__kelvaro.invoke('capcut_prep_request', arguments[0]).catch(() => {}); return true;`,
      [{ productionGuideId: 'guide-1', assetUuids: [asset.asset_uuid], requestUuid, quoteOnly: false }]);
    const jobs = join(dirname(dirname(assetFolder)), 'jobs');
    folder = await waitUntil(() => {
      const made = existsSync(jobs) ? readdirSync(jobs) : [];
      return made.length === 1 && existsSync(join(jobs, made[0], 'input.json')) ? join(jobs, made[0]) : null;
    }, 'the job folder with input.json', { timeoutMs: 120000 });
    await waitUntil(() => processesUsing(folder).length > 0, 'the engine running in the job folder', { timeoutMs: 60000 });
    await double.clear();
  } finally {
    // Deleting the session closes the window; the program then ends by itself.
    await window.close();
  }

  await waitUntil(() => processesUsing(folder).length === 0, 'no process using the job folder', { timeoutMs: 30000 })
    .catch(() => assert.deepEqual(processesUsing(folder), []));
  const record = JSON.parse(readFileSync(join(folder, 'job.json'), 'utf8'));
  assert.equal(record.status, 'processing');
  assert.equal(existsSync(join(folder, 'result.json')), false);
  assert.deepEqual((await double.requests()).filter((r) => r.path === '/api/usage/settle-local.php'), [], 'nothing was settled when the window closed');

  const { job } = runIpc(double, 'capcut_prep_status', { jobUuid: record.job_uuid });
  assert.equal(job.status, 'failed');
  assert.equal(job.error_message, 'Local preparation was interrupted. Select Prepare again to resume using saved transcripts.');
  const settled = (await double.requests()).filter((r) => r.path === '/api/usage/settle-local.php');
  assert.equal(settled.length, 1);
  assert.deepEqual(JSON.parse(settled[0].body), { error_code: 'local_video_prep_incomplete', request_uuid: record.request_uuid, success: false });
});
