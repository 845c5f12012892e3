// A Record Myself CapCut guide in Kelvaro's real window, where the camera cannot record: the
// take of WebKit's mock camera comes out empty, the recorder says so and offers the scene's
// upload, and the next-step card offers that upload in place of recording. Videos with speech
// (made here) are uploaded through the open dialog and supply each scene's speech. Screenshots
// of the recorder and of the card go to the smoke-shot folder.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, acceptConfirm, openWindow, pageInvokeValue, recordedAtLeast, shotsDir, signIn, startDouble } from './harness.js';

const work = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-camera-upload-'));
const UNAVAILABLE = 'Recording is unavailable here. Upload a recording instead.';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

// Two scenes of the host on camera, each with a sentence of its own.
const blueprint = {
  title: 'Desk tour', aspect_ratio: '9:16',
  cast: [{ character_id: 'host', presence_type: 'visible_person' }],
  scenes: [
    { scene_number: 1, start_seconds: 0, end_seconds: 3, visual_subject_type: 'person', visual_direction: 'Host at a desk, waving.' },
    { scene_number: 2, start_seconds: 3, end_seconds: 6, visual_subject_type: 'person', visual_direction: 'Host holds up the mug.' },
  ],
  audio_timeline: [
    { segment_id: 'p1', speaker_id: 'host', text: 'Hello there, welcome to my desk.', start_seconds: 0, end_seconds: 3 },
    { segment_id: 'p2', speaker_id: 'host', text: 'This mug keeps coffee hot.', start_seconds: 4, end_seconds: 6 },
  ],
};
const record = {
  blueprint_id: 'bp-camera', created_at: '2026-12-10T08:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
  comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: null,
  format_name: 'UGC', job_uuid: 'bj-camera', references: null, blueprint,
};
const guide = {
  production_guide_id: 'guide-camera', blueprint_id: 'bp-camera', blueprint_title: 'Desk tour', name: 'Desk tour CapCut',
  product_service_name: 'None', guide_type: 'ai_platform', platform_key: 'capcut', created_at: '2026-12-10T09:00:00Z',
  job_uuid: 'job-camera', version_number: 1, visual_preferences: { footage_mode: 'record_myself' }, guide: {}, references: {},
};

// What the open recorder shows where recording would be; null for a part hidden or absent.
const RECORDER_STATE = `const box = document.querySelector('.kv-recording-overlay');
  const part = (selector) => { const el = box.querySelector(selector); return el && !el.closest('.hidden') ? el : null; };
  return { error: box.querySelector('[data-aw-error]').textContent, status: part('[data-rec-status]')?.textContent ?? null,
    start: !!part('[data-rec-start]'), upload: part('[data-rec-upload]')?.textContent ?? null,
    input: part('[data-rec-input]')?.textContent ?? null, text: box.innerText };`;

const card = (session) => session.execute(`const c = document.querySelector('[data-sw-guided-next] .gp-task');
  return c && { title: c.querySelector('h2').textContent, action: c.querySelector('[data-guided-action]').textContent };`);

test('where the camera take comes out empty, the recorder and the next-step card upload the scene video instead', async (t) => {
  const clip = join(work, 'speaking.mp4');
  execFileSync(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=720x1280:r=30:d=3', '-f', 'lavfi', '-i', 'sine=f=440:d=3',
    '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest', clip]);
  const answer = join(work, 'dialog.json');
  writeFileSync(answer, JSON.stringify([clip]));
  const shots = shotsDir('kelvaro-camera-upload');

  const window = await openWindow({ double, dialogAnswer: answer, capture: 'allow' });
  const { session } = window;
  const stored = async () => (await pageInvokeValue(session, 'list_local_production_guides', {}))
    .find((entry) => entry.production_guide_id === 'guide-camera').scene_workspace;
  try {
    await signIn(session);
    await pageInvokeValue(session, 'save_local_blueprint', { blueprint: record });
    await pageInvokeValue(session, 'save_local_production_guide', { guide });
    await session.click('.sidebar [data-route="production_guides"]');
    await session.waitForRendered('.production-guide-list-card [data-guide-open]');
    await session.click('.production-guide-list-card [data-guide-open]');
    await session.waitForRendered('[data-sw-guided-next] [data-guided-action]', { timeoutMs: 60000 });
    assert.deepEqual(await card(session), { title: 'Record scene 1', action: 'Record this scene' });

    // A camera take from the card: recorded for two seconds, and empty.
    await session.click('[data-sw-guided-next] [data-guided-action]');
    await session.waitForRendered('.kv-recording-overlay [data-rec-start]');
    await session.click('.kv-recording-overlay [data-rec-start]');
    await session.waitFor(recordedAtLeast(2, '.kv-recording-overlay'), { what: 'two seconds of recording', timeoutMs: 30000 });
    await session.click('.kv-recording-overlay [data-rec-stop]');
    await session.waitFor(`document.querySelector('.kv-recording-overlay [data-aw-error]')?.textContent
      || document.querySelector('.kv-recording-overlay [data-rec-status]')?.textContent.includes('seconds recorded')`, { what: 'the end of the take', timeoutMs: 60000 });
    const ended = await session.execute(RECORDER_STATE);
    if (ended.error !== UNAVAILABLE) {
      t.skip(`this web view recorded the camera take: ${ended.error || ended.status}`);
      return;
    }
    await session.screenshot(join(shots, '1-recorder-empty-take.png'));
    assert.deepEqual({ ...ended, text: undefined }, { error: UNAVAILABLE, status: null, start: false, upload: 'Upload existing video', input: null, text: undefined });
    assert.doesNotMatch(ended.text, /No microphone sound detected/);

    // Back at the scene, the card uploads instead of recording; what to record stays.
    await session.click('.kv-recording-overlay [data-aw-close]');
    await session.waitFor("document.querySelector('[data-sw-guided-next] [data-guided-action]')?.textContent === 'Upload existing video'",
      { what: 'the card to offer the upload' });
    assert.deepEqual(await card(session), { title: 'Record scene 1', action: 'Upload existing video' });
    assert.equal(await session.execute("return document.querySelectorAll('.kv-recording-overlay').length;"), 0);
    await session.screenshot(join(shots, '2-next-step-upload.png'));

    // The scene's own record button opens the recorder, which says so at once; its upload
    // supplies scene 1.
    await session.execute("document.querySelector('[data-sw-detail=\"1\"] [data-sw-record-video]').scrollIntoView({ block: 'center' });");
    await session.click('[data-sw-detail="1"] [data-sw-record-video]');
    await session.waitForRendered('.kv-recording-overlay [data-rec-upload]');
    assert.deepEqual({ ...(await session.execute(RECORDER_STATE)), text: undefined },
      { error: UNAVAILABLE, status: null, start: false, upload: 'Upload existing video', input: null, text: undefined });
    await session.click('.kv-recording-overlay [data-rec-upload]');
    await session.waitFor(`document.querySelector('[data-sw-guided-next] h2')?.textContent === 'Review your recording'`,
      { what: 'the uploaded video to review', timeoutMs: 60000 });
    const first = await stored();
    const [unit1] = Object.keys(first.unit_sources);
    const uploaded = first.unit_sources[unit1].asset_uuid;
    assert.deepEqual(Object.keys(first.unit_sources).length, 1);
    assert.match(unit1, /^p1:1:/);
    assert.deepEqual(first.visuals[1], { kind: 'upload', asset_uuid: uploaded });
    assert.deepEqual([first.assets[uploaded].has_audio, first.assets[uploaded].has_video], [true, true]);

    // Accepted, the next scene comes up as an upload too, and the card's upload supplies it.
    await session.click('[data-sw-guided-next] [data-guided-accept]');
    await session.waitFor(`document.querySelector('[data-sw-guided-next] h2')?.textContent === 'Record scene 2'`, { what: 'scene 2 next' });
    assert.deepEqual(await card(session), { title: 'Record scene 2', action: 'Upload existing video' });
    await session.execute("document.querySelector('[data-sw-guided-next]').scrollIntoView({ block: 'start' });");
    await session.screenshot(join(shots, '3-next-step-scene-2.png'));
    await session.click('[data-sw-guided-next] [data-guided-action]');
    // Every scene has its speech now, so the background update asks the transcription price.
    assert.match(await acceptConfirm(session, { timeoutMs: 60000 }), /^New audio transcription: /);
    const both = await stored();
    assert.deepEqual(Object.keys(both.unit_sources).map((key) => key.split(':')[0]).sort(), ['p1', 'p2']);
    for (const source of Object.values(both.unit_sources)) assert.equal(source.asset_uuid, uploaded);
    assert.deepEqual(both.visuals[2], { kind: 'upload', asset_uuid: uploaded });
  } finally {
    await window.close();
  }
});
