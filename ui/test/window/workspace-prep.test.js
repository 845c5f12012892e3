// The scene workspace's preparation hook in Kelvaro's real window: a lavfi recording imported by
// the native side, the transcription charge confirmed, the real engine (Deno, ffmpeg) run, and
// the service double asked for exactly one authorisation, one audio upload and one settlement.
// The double transcribes with the script's own words, so the speech matches the scenes.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { BIN, openWindow, pageInvokeValue, runIpc, startDouble } from './harness.js';
import { waitUntil } from './webdriver.js';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const work = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-workspace-prep-'));

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

// The hook's module with its imports, as one script that exposes its exports on window.__kv.
async function hookScript() {
  const result = await build({
    stdin: { contents: `export * from ${JSON.stringify(join(repo, 'ui/src/capcut/capcut-prep-workspace.js'))};`, resolveDir: repo, loader: 'js' },
    bundle: true, write: false, format: 'iife', globalName: '__kvHook', logLevel: 'silent',
  });
  return `${result.outputFiles[0].text}\nwindow.__kv = __kvHook; return true;`;
}

test('the workspace prepares a recording after the charge is confirmed and records the completed job', async () => {
  const fixture = JSON.parse(execFileSync(join(BIN, 'deno'), ['run', '--no-config', '--no-lock', '--allow-read', '--allow-env',
    join(repo, 'tests/capcut_prep/fixture.mjs'), '3', '30', '15'], { encoding: 'utf8' }));
  const clip = join(work, 'recording.mp4');
  execFileSync(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=720x1280:r=30:d=15', '-f', 'lavfi', '-i',
    'sine=f=330:sample_rate=48000:d=15', '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-c:a', 'aac', clip]);

  const window = await openWindow({ double });
  try {
    const { session } = window;
    await session.waitForRendered('#login-email');
    const invoke = (cmd, args) => pageInvokeValue(session, cmd, args);
    await invoke('verify_login_code', { email: 'me@example.com', code: '123456' });
    await invoke('desktop_bootstrap', {});
    const { asset } = await invoke('capcut_upload_recording', { sourcePath: clip });
    await double.clear();
    await double.script('POST', '/video-prep/audio.php', 200, { transcription: { text: 'fixture', words: fixture.transcript } });

    const blueprintRecord = { blueprint_id: 'bp-1', script_version: 1, blueprint: fixture.blueprint };
    const guide = {
      production_guide_id: 'guide-1', blueprint_id: 'bp-1', blueprint_title: 'Calm mornings', product_service_name: 'Widget',
      platform_key: 'capcut', guide_type: 'capcut', created_at: '2026-12-01T10:00:00+00:00', job_uuid: 'gj-1',
      guide: { scene_plan: [] }, _blueprint_record: blueprintRecord,
      capcut: { storage_mode: 'local', assets: [] },
      scene_workspace: { version: 1, speakers: { narrator: { full_asset: asset.asset_uuid, scenes: {} } }, assets: { [asset.asset_uuid]: asset } },
    };
    assert.equal(await session.execute(await hookScript(), []), true);
    await session.execute(`
      const [guide, record, selection] = arguments;
      window.__questions = [];
      window.__statuses = [];
      window.confirm = (text) => { window.__questions.push(text); return true; };
      window.__guide = guide;
      window.__kv.prepareWorkspaceMedia(guide, record, selection, { status: (text) => window.__statuses.push(text) }).then(
        (value) => { window.__outcome = { value }; }, (error) => { window.__outcome = { error: String(error?.message ?? error) }; });
      return true;`, [guide, blueprintRecord, { ids: [asset.asset_uuid], speechIds: [asset.asset_uuid] }]);
    // Followed from outside the page: the stored guide shows the end of the run.
    await waitUntil(() => {
      const stored = runIpc(double, 'list_local_production_guides', {}).find((item) => item.production_guide_id === 'guide-1');
      return stored?.capcut?.job?.status === 'completed' && stored.scene_workspace?.processing_pending === false;
    }, 'the completed job in the store', { timeoutMs: 240000, intervalMs: 500 }).catch(async (error) => {
      // What the run reached, for whoever reads the failure; the window's own output shows a crash.
      const paths = (await double.requests()).map((request) => request.path);
      const page = await session.execute('return JSON.stringify([window.__outcome, window.__statuses]);', []).catch((e) => e.message);
      throw new Error(`${error.message}; requests ${JSON.stringify(paths)}; page ${page}; window output ${window.driver.output}`);
    });
    const outcome = await waitUntil(() => session.execute('return window.__outcome ?? null;', []), 'the hook to answer');
    assert.deepEqual(outcome, { value: true });

    const seen = await session.execute('return { questions: window.__questions, statuses: window.__statuses, guide: window.__guide };', []);
    assert.deepEqual(seen.questions, ['New audio transcription: 1 credits for 1 new recording(s), 1 started minute(s). 0 saved transcript(s) reused at no extra charge. Local clips and timeline updates are free. Continue?']);
    assert.equal(seen.statuses.at(-1), 'Local clips prepared. Audio and visuals are arranged in scene order.');
    assert.equal(seen.guide.capcut.job.status, 'completed');
    assert.equal(seen.guide.capcut.images_ready, true);
    assert.equal(seen.guide.scene_workspace.processing_pending, false);
    const stored = runIpc(double, 'list_local_production_guides', {}).find((item) => item.production_guide_id === 'guide-1');
    assert.equal(stored.capcut.job.job_uuid, seen.guide.capcut.job.job_uuid);

    const count = async (path) => (await double.requests()).filter((request) => request.path === `/api${path}`).length;
    assert.equal(await count('/usage/authorize.php'), 1);
    assert.equal(await count('/video-prep/audio.php'), 1);
    assert.equal(await count('/usage/settle-local.php'), 1);
  } finally {
    await window.close();
  }
});
