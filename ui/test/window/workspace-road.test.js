// The scene workspace's main road in Kelvaro's real window against the loopback double: a Record
// Myself guide opens its workspace, the narration is recorded in the Audio dialog with WebKit's
// mock microphone and used, the creator scene's video is uploaded through the open dialog (a
// silent clip made here), the transcription charge is confirmed in the window's own confirm
// box, and the native preparation (real ffmpeg and Deno) brings the workspace up to date. The
// double transcribes with the script's own words.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BIN, acceptConfirm, openWindow, pageInvokeValue, pageRun, recordedAtLeast, signIn, startDouble } from './harness.js';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const work = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-workspace-road-'));

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

// One 6 s scene: the host on camera, narrated off camera; the fixture's words are the narration,
// and the double answers the transcription with them.
function script() {
  const fixture = JSON.parse(execFileSync(join(BIN, 'deno'), ['run', '--no-config', '--no-lock', '--allow-read', '--allow-env',
    join(repo, 'tests/capcut_prep/fixture.mjs'), '1', '12', '6'], { encoding: 'utf8' }));
  const scenes = fixture.blueprint.scenes.map((scene) => ({ ...scene, speaker_id: 'narrator', visual_subject_type: 'person' }));
  const blueprint = {
    ...fixture.blueprint,
    scenes,
    cast: [{ character_id: 'host', presence_type: 'visible_person' }, { character_id: 'narrator', presence_type: 'voice_only' }],
    audio_timeline: scenes.map((scene) => ({
      segment_id: `n${scene.scene_number}`, speaker_id: 'narrator', text: scene.spoken_text, delivery_mode: 'voiceover',
      start_seconds: scene.start_seconds, end_seconds: scene.end_seconds,
    })),
  };
  return { blueprint, transcript: fixture.transcript };
}

test('a Record Myself workspace: narration recorded and used, a creator video uploaded, the charge confirmed, the project prepared', async () => {
  const { blueprint, transcript } = script();
  const clip = join(work, 'creator.mp4');
  execFileSync(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=720x1280:r=30:d=3',
    '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', clip]);
  const answer = join(work, 'dialog.json');
  writeFileSync(answer, JSON.stringify([clip]));
  const record = {
    blueprint_id: 'bp-road', created_at: '2026-12-10T08:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
    comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: null,
    format_name: 'Tessary recommended', job_uuid: 'bj-road', references: null, blueprint,
  };
  const guide = {
    production_guide_id: 'guide-road', blueprint_id: 'bp-road', blueprint_title: blueprint.title, name: 'Calm mornings',
    product_service_name: 'None', guide_type: 'self_shoot', platform_key: null, created_at: '2026-12-10T09:00:00Z',
    job_uuid: 'job-road', version_number: 1, references: {},
    guide: { scene_flow: blueprint.scenes.map((scene) => ({ scene_number: scene.scene_number, what_to_say: scene.spoken_text,
      start_seconds: scene.start_seconds, end_seconds: scene.end_seconds })), full_script: blueprint.scenes.map((s) => s.spoken_text).join(' ') },
  };

  const window = await openWindow({ double, dialogAnswer: answer, capture: 'allow' });
  const { session } = window;
  const dump = () => session.execute(`return { status: document.querySelector('[data-sw-status]')?.textContent,
    progress: document.querySelector('[data-sw-workflow-progress]')?.textContent,
    dialog: document.querySelector('.sw-choice-overlay:last-child')?.innerText?.slice(0, 600),
    scene: document.querySelector('[data-sw-detail="1"]')?.innerText?.slice(0, 600) };`).catch((error) => error.message);
  // Waits for the workspace's progress line to show a text; a failure says what the page and the double reached.
  const waitForStatus = (text, what, timeoutMs = 30000) => session.waitFor(
    `document.querySelector('[data-sw-workflow-progress]')?.textContent.includes(${JSON.stringify(text)})`, { what, timeoutMs }).catch(async (error) => {
    const paths = (await double.requests()).map((request) => request.path);
    throw new Error(`${error.message}: ${JSON.stringify(await dump())}; requests ${JSON.stringify(paths)}; window output ${window.driver.output}`);
  });
  try {
    await signIn(session);
    await pageInvokeValue(session, 'save_local_blueprint', { blueprint: record });
    await pageInvokeValue(session, 'save_local_production_guide', { guide });
    await session.click('.sidebar [data-route="production_guides"]');
    await session.waitForRendered('.production-guide-list-card [data-guide-open]');
    await session.click('.production-guide-list-card [data-guide-open]');
    await session.waitForRendered('[data-sw-audio]', { timeoutMs: 60000 });
    await double.clear();
    await double.script('POST', '/video-prep/audio.php', 200, { transcription: { text: 'fixture', words: transcript } });

    // The narration, recorded in the Audio dialog with the mock microphone and used.
    await session.click('[data-sw-audio]');
    await session.waitForRendered('[data-aw-view="sources"] [data-aw-record-voiceover]');
    await session.click('[data-aw-record-voiceover]');
    await session.waitForRendered('[data-rec-start]');
    await session.click('[data-rec-start]');
    await session.waitFor(recordedAtLeast(7), { what: 'seven seconds of narration', timeoutMs: 60000 });
    await session.click('[data-rec-stop]');
    await session.waitFor(`!document.querySelector('[data-rec-use]')?.disabled || document.querySelector('.sw-choice-overlay:last-child [data-aw-error]')?.textContent`,
      { what: 'the take to be ready', timeoutMs: 60000 });
    assert.equal(await session.text('[data-rec-input]'), 'Microphone sound captured.');
    await session.click('[data-rec-use]');
    await session.waitForRendered('[data-aw-library]');
    assert.match(await session.text('[data-aw-library]'), /^1 recording saved · Set scene start and end points/);
    await session.click('[data-aw-view="sources"] [data-aw-done]');
    await session.waitFor("!document.querySelector('.sw-choice-overlay')", { what: 'the Audio dialog closed' });

    // Until scene 1 has its footage the background preparation waits and asks nothing. The creator scene's video through the open dialog; the charge is then asked and confirmed.
    // The driver scrolls a control only just into view, where the workspace's sticky header
    // covers it; a person scrolls it to the middle.
    await session.execute(`document.querySelector('[data-sw-detail="1"] [data-sw-upload-visual]').scrollIntoView({ block: 'center' });`);
    await session.click('[data-sw-detail="1"] [data-sw-upload-visual]');
    const question = await acceptConfirm(session, { timeoutMs: 60000 }).catch(async (error) => {
      const stored = await pageRun(session, `return (await window.__kelvaro.invoke('list_local_production_guides', {}))[0]?.scene_workspace?.background_preparation;`);
      throw new Error(`${error.message}: ${JSON.stringify(await dump())} ${JSON.stringify(stored)}; requests ${JSON.stringify((await double.requests()).map((r) => r.path))}`);
    });
    assert.match(question, /^New audio transcription: \d+ credits for 1 new recording\(s\), 1 started minute\(s\)\. 0 saved transcript\(s\) reused at no extra charge\. Local clips and timeline updates are free\. Continue\?$/);
    await waitForStatus('Your recordings and timeline are up to date.', 'the prepared project', 240000);

    // One price asked of the user; the native side prices both the quote call and the start call.
    const count = async (path) => (await double.requests()).filter((request) => request.path === `/api${path}`).length;
    assert.deepEqual({
      quote: await count('/video-prep/quote.php'), authorize: await count('/usage/authorize.php'),
      audio: await count('/video-prep/audio.php'), settle: await count('/usage/settle-local.php'),
    }, { quote: 2, authorize: 1, audio: 1, settle: 1 });
  } finally {
    await window.close();
  }
});
