// The in-app recorder in Chromium with its fake camera and microphone (a test pattern and a
// beep): takes are recorded for real, saved through injected functions, checked against WAV
// previews made here, and played back. getUserMedia is wrapped by an init script so a test can
// see the constraints, reach the tracks, or refuse access.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble } from './harness.js';
import { loadModules } from './modules.js';
import { toneWav } from './tone-wav.js';

const FAKE_MEDIA = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required'];

let harness;
before(async () => { harness = await startHarness({ args: FAKE_MEDIA }); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

// One second at 8 kHz: a 440 Hz tone, or silence.
const TONE = toneWav(1, 8000, 12000);
const SILENCE = toneWav(1, 8000, 0);

// Keeps every getUserMedia request and stream; refuses while window.__refuseCapture is set.
function wrapCapture() {
  const real = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
  window.__capture = { requests: [], streams: [] };
  navigator.mediaDevices.getUserMedia = async (constraints) => {
    window.__capture.requests.push(JSON.parse(JSON.stringify(constraints)));
    if (window.__refuseCapture) throw new DOMException('Permission denied', 'NotAllowedError');
    const stream = await real(constraints);
    window.__capture.streams.push(stream);
    return stream;
  };
}

async function openPage({ clock = false } = {}) {
  const opened = await harness.open({
    native: new NativeDouble({ restore_session: { authenticated: false } }),
    beforeLoad: async (page) => {
      if (clock) await page.clock.install({ time: 0 });
      await page.addInitScript(wrapCapture);
    },
  });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, ['src/workspace/recorder.js', 'src/workspace/recording-media.js']);
  return opened;
}

// Opens the recorder with save and preview functions that record their calls; the saved asset
// lasts 2.5 s. The status line's texts are logged as they change.
async function openRecorder(page, options = {}, { audio = TONE, saveError = null } = {}) {
  await page.evaluate(([opts, wav, failure]) => {
    const rec = { saves: [], audioPreviews: 0, videoPreviews: 0, statuses: [], done: false };
    window.__rec = rec;
    const toDataUrl = (blob) => new Promise((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.readAsDataURL(blob);
    });
    window.__kv.openInAppRecorder({
      ...opts,
      saveRecording: async (take, video, aspectRatio) => {
        rec.saves.push({ size: take.size, type: take.type, video, aspectRatio });
        rec.take = take;
        if (failure) throw new Error(failure);
        return { asset_uuid: 'take-1', path: '/media/take-1', duration_seconds: 2.5, has_video: video };
      },
      audioPreview: async () => { rec.audioPreviews += 1; return wav; },
      videoPreview: async () => { rec.videoPreviews += 1; return { data_url: await toDataUrl(rec.take) }; },
    }).then((answer) => { rec.answer = answer; rec.done = true; });
    const status = document.querySelector('[data-rec-status]');
    new MutationObserver(() => rec.statuses.push(status.textContent)).observe(status, { childList: true, characterData: true, subtree: true });
  }, [options, audio, saveError]);
}

const rec = (page) => page.evaluate(() => ({ ...window.__rec, take: undefined }));
const text = (page, selector) => page.locator(selector).textContent();
// The clock shows at least `seconds` (each reading lasts one second, which a loaded machine's
// poll can miss).
async function recordedAtLeast(page, seconds) {
  await page.waitForFunction((least) => {
    const m = /Recording · (\d+):(\d\d)/.exec(document.querySelector('[data-rec-status]')?.textContent ?? '');
    return !!m && Number(m[1]) * 60 + Number(m[2]) >= least;
  }, seconds, { timeout: 20000 });
}

async function statusIs(page, wanted) {
  try {
    await page.waitForFunction((w) => document.querySelector('[data-rec-status]')?.textContent === w, wanted, { timeout: 20000 });
  } catch (error) {
    const seen = await page.evaluate(() => ({ statuses: window.__rec?.statuses, error: document.querySelector('[data-aw-error]')?.textContent }));
    throw new Error(`status never read "${wanted}": ${JSON.stringify(seen)}`);
  }
}
const errorLine = (page) => text(page, '[data-aw-error]');

// Two seconds, so the recorder has handed over at least one whole chunk on a busy machine.
async function recordBriefly(page) {
  await page.getByRole('button', { name: 'Start recording' }).click();
  await recordedAtLeast(page, 2);
  await page.locator('[data-rec-stop]').click();
}

test('a voice take records, is saved and checked, plays back, and "Use recording" answers the saved asset', async () => {
  const { page, context, pageErrors } = await openPage();
  try {
    await openRecorder(page, { script: 'Hello there, this is my product.', title: 'Record voiceover' });
    assert.equal(await page.getByRole('button', { name: 'Close recorder and return to scene' }).textContent(), 'Back to scene');
    assert.equal(await text(page, '[data-rec-input]'), 'Choose your microphone, then start recording.');
    assert.equal(await page.evaluate(() => document.body.style.overflow), 'hidden');
    await recordBriefly(page);
    await statusIs(page, '2.5 seconds recorded. Preview this take, then use it or retake.');
    const state = await rec(page);
    assert.deepEqual(state.saves.map(({ video, aspectRatio, type }) => ({ video, aspectRatio, type })),
      [{ video: false, aspectRatio: '9:16', type: 'audio/webm;codecs=opus' }]);
    assert.ok(state.saves[0].size > 0);
    assert.ok(state.statuses.includes('Starting in 3') && state.statuses.includes('Starting in 1') && state.statuses.includes('Recording · 0:00'), state.statuses.join(' | '));
    assert.ok(state.statuses.includes('Preparing your recording for playback…'));
    assert.equal(await text(page, '[data-rec-input]'), 'Microphone sound captured.');
    assert.match(await text(page, '[data-rec-time]'), /^0:00 \/ 0:0\d$/);
    assert.equal(await page.getByRole('button', { name: 'Play', exact: true }).isEnabled(), true);
    // The granted microphone is chosen, by the fake device's label.
    assert.notEqual(await page.locator('[data-rec-mic] option:checked').textContent(), 'System default microphone');
    await page.getByRole('button', { name: 'Use recording' }).click();
    await page.waitForFunction(() => window.__rec.done);
    assert.deepEqual((await rec(page)).answer, { asset_uuid: 'take-1', path: '/media/take-1', duration_seconds: 2.5, has_video: false });
    assert.equal(await page.locator('.kv-recording-screen').count(), 0);
    assert.equal(await page.evaluate(() => document.body.style.overflow), '');
    assert.deepEqual(await page.evaluate(() => window.__capture.streams.flatMap((s) => s.getTracks().map((t) => t.readyState))), ['ended']);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

// Chromium's fake camera, starved on a loaded machine, now and then delivers no frame in a
// whole take; the recorder then rightly turns camera takes off for the page. Such a take is
// tried again in a fresh page, never counted as a pass.
async function openWithCameraTake(options, devices, wanted) {
  for (let attempt = 1; ; attempt += 1) {
    const opened = await openPage();
    const { page, context } = opened;
    await openRecorder(page, options, devices);
    assert.equal(await page.locator('[data-rec-frame]').evaluate((el) => el.style.aspectRatio), '16 / 9');
    assert.equal(await text(page, '[data-rec-placeholder]'), 'Camera preview appears when you start');
    await recordBriefly(page);
    try {
      await statusIs(page, wanted);
      return opened;
    } catch (error) {
      const empty = (await errorLine(page).catch(() => '')) === 'Recording is unavailable here. Upload a recording instead.';
      await context.close();
      if (!empty || attempt === 3) throw error;
    }
  }
}

test('a 16:9 camera take asks for 1280 × 720, frames 16 / 9, and a silent take that needs no sound becomes ready', async () => {
  const { page, context } = await openWithCameraTake({ video: true, aspectRatio: '16:9', requireAudio: false, title: 'Record scene' },
    { audio: SILENCE }, '2.5 seconds recorded. Preview this take, then use it or retake.');
  try {
    const state = await rec(page);
    assert.deepEqual(state.saves.map(({ video, aspectRatio, type }) => ({ video, aspectRatio, type })),
      [{ video: true, aspectRatio: '16:9', type: 'video/webm;codecs=vp8,opus' }]);
    assert.equal(state.videoPreviews, 1);
    const request = await page.evaluate(() => window.__capture.requests[0]);
    assert.deepEqual(request.video, { width: { ideal: 1280 }, height: { ideal: 720 }, aspectRatio: { ideal: 16 / 9 }, frameRate: { ideal: 24 } });
    assert.equal(await text(page, '[data-rec-input]'), 'No speech captured; this scene only needs video.');
    assert.equal(await page.locator('[data-rec-frame]').evaluate((el) => el.classList.contains('is-playback')), true);
    await page.getByRole('button', { name: 'Retake' }).click();
    assert.equal(await text(page, '[data-rec-status]'), 'Ready for another take');
    assert.equal(await page.getByRole('button', { name: 'Start recording' }).isEnabled(), true);
    await page.getByRole('button', { name: 'Close recorder and return to scene' }).click();
    await page.waitForFunction(() => window.__rec.done);
    assert.equal((await rec(page)).answer, null);
  } finally {
    await context.close();
  }
});

test('a silent voice take is saved once, refused at once and never offered', async () => {
  const { page, context } = await openPage();
  try {
    await openRecorder(page, { script: 'Say this.' }, { audio: SILENCE });
    await recordBriefly(page);
    await statusIs(page, 'This take has no microphone sound. Check the microphone before retaking.');
    assert.equal(await errorLine(page), 'No microphone sound was captured. Check the selected microphone and mute setting, then retake. This take will not replace your scene audio.');
    const state = await rec(page);
    assert.equal(state.saves.length, 1);
    assert.equal(state.audioPreviews, 1);
    assert.equal(state.statuses.some((s) => s.startsWith('Recovering')), false);
    assert.equal(await page.getByRole('button', { name: 'Retake' }).isEnabled(), true);
    assert.equal(await page.locator('[data-rec-use]').isHidden(), true);
  } finally {
    await context.close();
  }
});

test('a save that fails three times keeps the captured take in the window and offers a retake', async () => {
  const { page, context } = await openPage();
  try {
    await openRecorder(page, { script: 'Say this.' }, { saveError: 'Record a shorter take (up to 50 MB).' });
    await recordBriefly(page);
    await statusIs(page, 'Automatic preparation could not finish. Your captured take is still held in this recording window.');
    const state = await rec(page);
    assert.equal(state.saves.length, 3);
    assert.ok(state.statuses.includes('Recovering your recording automatically… (2 of 3)') && state.statuses.includes('Recovering your recording automatically… (3 of 3)'));
    assert.equal(await errorLine(page), 'Record a shorter take (up to 50 MB).');
    assert.equal(await page.getByRole('button', { name: 'Retake' }).isEnabled(), true);
    assert.equal(await page.locator('[data-rec-use]').isHidden(), true);
  } finally {
    await context.close();
  }
});

test('refused access shows the access text and leaves the recorder ready to try again', async () => {
  const { page, context } = await openPage();
  try {
    await page.evaluate(() => { window.__refuseCapture = true; });
    await openRecorder(page, { script: 'Say this.' });
    await page.getByRole('button', { name: 'Start recording' }).click();
    await page.waitForFunction(() => document.querySelector('[data-aw-error]').textContent !== '');
    assert.equal(await errorLine(page), 'Camera or microphone access was denied. Allow access in device settings, or upload a recording.');
    assert.equal(await page.getByRole('button', { name: 'Start recording' }).isEnabled(), true);
    assert.equal(await page.locator('[data-rec-mic]').isEnabled(), true);
    assert.equal(await text(page, '[data-rec-status]'), 'Ready to record · maximum 5 minutes per take');
  } finally {
    await context.close();
  }
});

test('a muted microphone is reported while recording, and one that ends drops the take unsaved', async () => {
  const { page, context } = await openPage();
  try {
    await openRecorder(page, { script: 'Say this.' });
    await page.getByRole('button', { name: 'Start recording' }).click();
    await recordedAtLeast(page, 0);
    await page.evaluate(() => {
      const track = window.__capture.streams[0].getAudioTracks()[0];
      Object.defineProperty(track, 'muted', { get: () => true });
    });
    await page.waitForFunction(() => document.querySelector('[data-rec-input]').textContent === 'Microphone is muted or unavailable.');
    await page.evaluate(() => window.__capture.streams[0].getAudioTracks()[0].dispatchEvent(new Event('ended')));
    await page.waitForFunction(() => document.querySelector('[data-aw-error]').textContent.startsWith('No usable recording'));
    assert.equal(await errorLine(page), 'No usable recording was captured. Check the microphone and try again.');
    assert.equal((await rec(page)).saves.length, 0);
    assert.equal(await page.getByRole('button', { name: 'Start recording' }).isEnabled(), true);
    assert.deepEqual(await page.evaluate(() => window.__capture.streams[0].getTracks().map((t) => t.readyState)), ['ended']);
  } finally {
    await context.close();
  }
});

test('closing during the countdown releases the devices and answers null', async () => {
  const { page, context } = await openPage();
  try {
    await openRecorder(page, { video: true, script: 'Say this.' });
    await page.getByRole('button', { name: 'Start recording' }).click();
    await statusIs(page, 'Starting in 3');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.__rec.done);
    assert.equal((await rec(page)).answer, null);
    assert.deepEqual(await page.evaluate(() => window.__capture.streams[0].getTracks().map((t) => t.readyState)), ['ended', 'ended']);
    assert.equal(await page.locator('.kv-recording-screen').count(), 0);
  } finally {
    await context.close();
  }
});

test('a take stops by itself at five minutes, after the status has shown 5:00', async () => {
  const { page, context } = await openPage({ clock: true });
  try {
    await openRecorder(page, { script: 'Say this.' });
    await page.getByRole('button', { name: 'Start recording' }).click();
    await statusIs(page, 'Starting in 3');
    await page.clock.runFor(3000);
    await statusIs(page, 'Recording · 0:00');
    await page.clock.runFor(299000);
    assert.equal(await text(page, '[data-rec-status]'), 'Recording · 4:59');
    assert.equal((await rec(page)).saves.length, 0);
    await page.clock.runFor(1000);
    await page.waitForFunction(() => window.__rec.saves.length === 1, null, { timeout: 20000 });
    assert.ok((await rec(page)).statuses.includes('Recording · 5:00'));
  } finally {
    await context.close();
  }
});

test('the save function refuses a take over 50 MiB before sending and sends smaller ones as Base64', async () => {
  const native = new NativeDouble({
    restore_session: { authenticated: false },
    capcut_save_recorded_media: { ok: true, asset: { asset_uuid: 'saved' }, reused: false },
  });
  const { page, context } = await harness.open({ native });
  try {
    await page.waitForSelector('#login-email');
    await loadModules(page, ['src/workspace/recording-media.js']);
    const answers = await page.evaluate(async () => {
      const { saveRecording } = window.__kv.recordingMediaFunctions();
      const outcome = (promise) => promise.then((value) => ({ value }), (error) => ({ error: error.message }));
      const big = new Blob([new Uint8Array(50 * 1024 * 1024 + 1)], { type: 'video/mp4' });
      const bytes = new Uint8Array(100000).map((_, i) => (i * 7) % 256);
      const small = new Blob([bytes], { type: 'audio/mp4' });
      return { big: await outcome(saveRecording(big, true, '16:9')), small: await outcome(saveRecording(small, false, undefined)) };
    });
    assert.deepEqual(answers.big, { error: 'Recording is too large. Record a shorter take.' });
    assert.deepEqual(answers.small, { value: { asset_uuid: 'saved' } });
    const sent = native.callsOf('capcut_save_recorded_media');
    assert.equal(sent.length, 1);
    const expected = Buffer.from(Uint8Array.from({ length: 100000 }, (_, i) => (i * 7) % 256)).toString('base64');
    assert.deepEqual({ ...sent[0], dataBase64: sent[0].dataBase64 === expected }, { dataBase64: true, video: false, mimeType: 'audio/mp4', aspectRatio: null });
  } finally {
    await context.close();
  }
});
