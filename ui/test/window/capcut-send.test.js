// An "all_ai" CapCut guide in the real window against the loopback double, end to end: the
// scene workspace over the CapCut view, narration recorded from the Audio dialog with WebKit's
// mock microphone, the background preparation (its transcription price confirmed; real ffmpeg
// and Deno) and "Send to CapCut" installing a new project into the test's CapCut folder.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { acceptConfirm, openWindow, pageInvokeValue, recordedAtLeast, signIn, startDouble } from './harness.js';

let double;
let home;
let projects;
before(async () => {
  home = mkdtempSync(join(tmpdir(), 'kv-capcut-send-'));
  projects = join(home, 'CapCut', 'User Data', 'Projects', 'com.lveditor.draft');
  mkdirSync(projects, { recursive: true });
  // The window inherits it: CapCut's projects folder is under it.
  process.env.LOCALAPPDATA = home;
  double = await startDouble();
});
after(async () => {
  await double?.stop();
  rmSync(home, { recursive: true, force: true });
});

const NARRATION = 'Meet the mug that keeps coffee hot all morning.';
const BLUEPRINT = {
  blueprint_id: 'bp-cc', created_at: '2026-12-01T10:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
  comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: null,
  format_name: 'UGC', job_uuid: 'bp-job-cc', references: null,
  blueprint: {
    title: 'Mug launch', aspect_ratio: '16:9',
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 2, source_medium: 'product', image_strategy: { method: 'none' }, visual_direction: 'The mug on a counter.' },
      { scene_number: 2, start_seconds: 2, end_seconds: 4, source_medium: 'product', image_strategy: { method: 'none' }, visual_direction: 'Steam rising.' },
    ],
    audio_timeline: [{ segment_id: 'n1', speaker_id: 'narrator', text: NARRATION, start_seconds: 0, end_seconds: 4, delivery_mode: 'voiceover' }],
  },
};
const GUIDE = {
  production_guide_id: 'guide-cc', blueprint_id: 'bp-cc', blueprint_title: 'Mug launch', name: 'Mug launch CapCut', product_service_name: 'None',
  guide_type: 'ai_platform', platform_key: 'capcut', created_at: '2026-12-10T09:00:00Z', job_uuid: 'job-cc', version_number: 1,
  visual_preferences: { footage_mode: 'all_ai' }, guide: { full_script: NARRATION }, references: {},
};

// The words the double's transcription answers: the narration, spread over the first seconds.
const words = NARRATION.replace(/[.]/g, '').split(' ').map((word, index) => ({ word, start: 0.1 + index * 0.2, end: 0.28 + index * 0.2 }));

async function acceptConfirmation(session, wanted) {
  assert.match(await acceptConfirm(session, { timeoutMs: 120000 }), wanted);
}

test('an all_ai CapCut guide: narration recorded in the Audio dialog, prepared in the background and sent to CapCut', async () => {
  const window = await openWindow({ double, args: ['--automation', '--api-base', double.baseUrl, '--capture', 'allow'] });
  const { session } = window;
  try {
    await signIn(session);
    await pageInvokeValue(session, 'save_local_blueprint', { blueprint: BLUEPRINT });
    await pageInvokeValue(session, 'save_local_production_guide', { guide: GUIDE });
    await double.script('POST', '/video-prep/audio.php', 200, { ok: true, transcription: { text: NARRATION, words } });

    await session.click('.sidebar [data-route="production_guides"]');
    await session.waitForRendered('.production-guide-list-card [data-guide-open]');
    await session.click('.production-guide-list-card [data-guide-open]');
    await session.waitForRendered('.capcut-workspace .sw-shell [data-sw-audio]', { timeoutMs: 60000 });

    await session.click('[data-sw-audio]');
    await session.waitForRendered('[data-aw-record-voiceover]');
    await session.click('[data-aw-record-voiceover]');
    await session.waitForRendered('.kv-recording-overlay [data-rec-start]', { timeoutMs: 30000 });
    await session.click('.kv-recording-overlay [data-rec-start]');
    await session.waitFor(recordedAtLeast(2, '.kv-recording-overlay'), { timeoutMs: 30000 });
    await session.click('.kv-recording-overlay [data-rec-stop]');
    await session.waitForRendered('.kv-recording-overlay [data-rec-use]:not([disabled])', { timeoutMs: 30000 });
    await session.click('.kv-recording-overlay [data-rec-use]');
    await session.waitForRendered('[data-aw-done]', { timeoutMs: 30000 });
    await session.click('[data-aw-done]');

    // The background preparation asks the transcription price of the new narration.
    await acceptConfirmation(session, /^New audio transcription: \d+ credits for 1 new recording\(s\)/);
    await session.waitFor("/Your recordings and timeline are up to date\\./.test(document.querySelector('[data-sw-workflow-progress]')?.textContent ?? '')",
      { what: 'the prepared project', timeoutMs: 150000 });

    await session.click('[data-sw-panel="finish"]');
    await session.waitForRendered('[data-sw-finish-actions] #capcut-send:not([disabled])');
    await session.click('[data-sw-finish-actions] #capcut-send');
    await session.waitForRendered('[data-sw-finish-content] .cc-install-success', { timeoutMs: 120000 }).catch(async (error) => {
      const shown = await session.execute("return [document.querySelector('[data-sw-status]')?.textContent, document.querySelector('[data-sw-workflow-progress]')?.textContent, document.querySelector('#capcut-send')?.outerHTML];");
      throw new Error(`${error.message}: ${JSON.stringify(shown)}`);
    });
    assert.equal(await session.text('[data-sw-finish-content] .cc-install-success h4'), 'Project sent to CapCut');
    const name = await session.text('[data-sw-finish-content] .cc-install-success strong');
    assert.match(name, /^Kelvaro [0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$/);
    assert.deepEqual(readdirSync(projects), [name]);

    const project = readdirSync(join(projects, name));
    for (const file of ['draft_content.json', 'draft_meta_info.json', 'Media']) assert.ok(project.includes(file), `${file} in ${project}`);

    // One price check and one authorisation for the narration, the start's own check, one audio
    // upload and one settlement; Send reused the prepared job without asking the service again.
    const paid = (await double.requests()).map((r) => `${r.method} ${r.path}`).filter((line) => /video-prep|usage/.test(line));
    assert.deepEqual(paid, ['POST /api/video-prep/quote.php', 'POST /api/usage/authorize.php', 'POST /api/video-prep/quote.php',
      'POST /api/video-prep/audio.php', 'POST /api/usage/settle-local.php']);
  } finally {
    await window.close();
  }
});
