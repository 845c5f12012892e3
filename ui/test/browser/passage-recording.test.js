// Recording with the real in-app recorder and Chromium's fake camera and microphone: an
// on-camera passage that runs over two scenes is recorded once and supplies both, narration
// recorded from the Audio dialog supplies the chosen passage, and a recorder closed without
// "Use recording" changes nothing.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble } from './harness.js';
import { loadModules } from './modules.js';
import { toneWav } from './tone-wav.js';

const FAKE_DEVICES = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required'];

let harness;
before(async () => { harness = await startHarness({ args: FAKE_DEVICES }); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

// Landscape: Chromium's fake camera gave empty portrait takes here.
const BLUEPRINT = {
  aspect_ratio: '16:9',
  scenes: [
    { scene_number: 1, start_seconds: 0, end_seconds: 2 },
    { scene_number: 2, start_seconds: 2, end_seconds: 4 },
    { scene_number: 3, start_seconds: 4, end_seconds: 6 },
  ],
  audio_timeline: [
    { segment_id: 'p1', speaker_id: 'host', text: 'Welcome to the show that starts now.', start_seconds: 0, end_seconds: 4 },
    { segment_id: 'p2', speaker_id: 'narrator', text: 'Meanwhile the product works.', start_seconds: 4, end_seconds: 6, delivery_mode: 'voiceover' },
  ],
};
const SCENES = [
  { number: 1, role: 'creator', title: 'Hello', duration: 2, filming: { action: 'Wave.' } },
  { number: 2, role: 'creator', title: 'Show', duration: 2, filming: { action: 'Hold up the box.' } },
  { number: 3, role: 'broll', title: 'Product', duration: 2, filming: {} },
];


async function openPage() {
  const opened = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }) });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, ['src/workspace/scene-recording.js', 'src/workspace/audio-dialog.js', 'src/scene/shared-scene.js']);
  await opened.page.evaluate(({ blueprint, scenes, wav }) => {
    const ws = { version: 1, speakers: {}, visuals: {}, assets: {}, ui: {} };
    window.__saved = [];
    window.__changes = [];
    window.__model = { inputs: ws, scenes, units: window.__kv.sceneSpeechUnits(blueprint, ws) };
    window.__hooks = {
      blueprint,
      isBusy: () => false,
      // The take is saved (and its size and type kept) before the recorder checks its sound.
      saveRecording: async (blob, video, aspectRatio) => {
        window.__saved.push({ size: blob.size, type: blob.type, video, aspectRatio });
        return { asset_uuid: `take-${window.__saved.length}`, filename: `take-${window.__saved.length}.webm`, has_audio: true, has_video: video, duration_seconds: 1.5 };
      },
      recordingAudioPreview: async () => wav,
      audioPreview: async () => wav,
      refresh: () => {},
      save: () => {},
    };
    window.__args = (scene) => ({ scene, model: window.__model, hooks: window.__hooks, onChanged: (options) => { window.__changes.push(options ?? null); } });
  }, { blueprint: BLUEPRINT, scenes: SCENES, wav: toneWav(0.5) });
  return opened;
}

const workspace = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.__model.inputs)));
const unitKeys = (page, speaker) => page.evaluate((id) => window.__model.units.filter((u) => u.speaker_id === id).map((u) => u.key), speaker);

// Waits until the recorder's button is shown and enabled; on time-out says what the recorder shows.
async function waitUsable(page, selector, timeout) {
  try {
    await page.waitForFunction((sel) => {
      const button = document.querySelector(`.kv-recording-overlay ${sel}`);
      return button && !button.disabled && !button.classList.contains('hidden');
    }, selector, { timeout });
  } catch {
    const shown = await page.locator('.kv-recording-overlay').evaluate((box) => box.innerText.replace(/\s+/g, ' '));
    throw new Error(`${selector} never became usable: ${shown}`);
  }
}

// Records one short take in the open recorder and uses it.
async function recordTake(page) {
  const recorder = page.locator('.kv-recording-overlay');
  await recorder.getByRole('button', { name: 'Start recording', exact: true }).click();
  await waitUsable(page, '[data-rec-stop]', 15000);
  // Two seconds of recording, so the take holds whole chunks even on a busy machine.
  await page.waitForFunction(() => {
    const m = /Recording · (\d+):(\d\d)/.exec(document.querySelector('.kv-recording-overlay [data-rec-status]')?.textContent ?? '');
    return !!m && Number(m[1]) * 60 + Number(m[2]) >= 2;
  }, null, { timeout: 15000 });
  await recorder.locator('[data-rec-stop]').click();
  await waitUsable(page, '[data-rec-use]', 20000);
  await recorder.getByRole('button', { name: 'Use recording', exact: true }).click();
}

// Chromium's fake camera, starved on a loaded machine, now and then delivers no frame in a
// whole take; the recorder then rightly turns camera takes off for the page. Such a take is
// tried again in a fresh page, never counted as a pass.
async function openWithCameraTake() {
  for (let attempt = 1; ; attempt += 1) {
    const opened = await openPage();
    const { page, context } = opened;
    await page.evaluate(() => { window.__result = window.__kv.recordSceneVideo(window.__args(window.__model.scenes[1])); });
    await page.getByRole('dialog', { name: 'Record passage · Scenes 1, 2' }).waitFor();
    try {
      await recordTake(page);
      return opened;
    } catch (error) {
      const empty = await page.locator('.kv-recording-overlay', { hasText: 'Recording is unavailable here.' }).count();
      await context.close();
      if (!empty || attempt === 3) throw error;
    }
  }
}

test('a passage spoken over two scenes is recorded once on camera and supplies both scenes', async () => {
  const { page, context, pageErrors } = await openWithCameraTake();
  try {
    const take = await page.evaluate(() => window.__result);
    assert.equal(take.asset_uuid, 'take-1');
    const saved = await page.evaluate(() => window.__saved);
    assert.equal(saved.length, 1);
    assert.ok(saved[0].size > 0, 'the captured take had data');
    assert.deepEqual([saved[0].video, saved[0].aspectRatio], [true, '16:9']);
    const ws = await workspace(page);
    const host = await unitKeys(page, 'host');
    assert.equal(host.length, 2);
    assert.deepEqual(Object.keys(ws.unit_sources).sort(), [...host].sort());
    assert.deepEqual(Object.keys(ws.visuals).sort(), ['1', '2']);
    assert.deepEqual(ws.ui.reviewed_assets, { 'take-1': true });
    assert.deepEqual(await page.evaluate(() => window.__changes), [null]);
    assert.equal(await page.locator('.sw-choice-overlay').count(), 0);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('narration recorded from the Audio dialog supplies the chosen passage; a closed recorder changes nothing', async () => {
  const { page, context, pageErrors } = await openPage();
  try {
    await page.evaluate(() => { window.__audio = window.__kv.openAudioDialog(window.__args()); });
    await page.click('[data-aw-record-voiceover]');
    const recorder = page.locator('.kv-recording-overlay');
    await recorder.waitFor();
    await page.keyboard.press('Escape');
    await recorder.waitFor({ state: 'detached' });
    assert.equal(await page.locator('.sw-choice-overlay').count(), 1, 'Escape closed only the recorder');
    assert.equal((await workspace(page)).unit_sources, undefined);

    await page.click('[data-aw-record-voiceover]');
    await recorder.waitFor();
    await recordTake(page);
    await page.locator('[data-aw-library]', { hasText: '1 recording saved' }).waitFor();
    const saved = await page.evaluate(() => window.__saved);
    assert.deepEqual(saved.map((take) => take.video), [false]);
    const ws = await workspace(page);
    const narrator = await unitKeys(page, 'narrator');
    assert.deepEqual(Object.keys(ws.unit_sources), narrator);
    assert.equal(ws.unit_sources[narrator[0]].asset_uuid, 'take-1');
    assert.deepEqual(ws.ui.reviewed_assets, { 'take-1': true });
    assert.deepEqual(await page.evaluate(() => window.__changes), [{ refresh: false }]);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});
