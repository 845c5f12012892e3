// Where the camera cannot record: Chromium's fake camera and microphone, with the web view's
// fault put in by an init script (a MediaRecorder of a stream with video hands over only empty
// chunks: no bytes, no error). The recorder offers the scene's upload where it says recording
// is unavailable, and the next-step card of a Record Myself guide offers that upload instead of
// recording. Real takes with the fake camera are the recorder suite's.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, waitFor } from './harness.js';
import { loadModules } from './modules.js';
import { BLUEPRINT, MODULES, guideRecord, logOf, mountWorkspace } from './workspace-fixture.js';

const FAKE_MEDIA = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required'];
const UNAVAILABLE = 'Recording is unavailable here. Upload a recording instead.';
const UPLOAD = { asset_uuid: 'e'.repeat(64), filename: 'mine.mp4', path: '/media/mine.mp4', has_audio: true, has_video: true, has_image: false, duration_seconds: 6 };

let harness;
before(async () => { harness = await startHarness({ args: FAKE_MEDIA }); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

function emptyCameraTakes() {
  const Real = window.MediaRecorder;
  window.MediaRecorder = class extends Real {
    constructor(stream, options) {
      super(stream, options);
      this.camera = stream.getVideoTracks().length > 0;
    }

    addEventListener(type, listener, options) {
      if (type !== 'dataavailable' || !this.camera) return super.addEventListener(type, listener, options);
      return super.addEventListener(type, (event) => listener(new BlobEvent('dataavailable', { data: new Blob([], { type: event.data.type }) })), options);
    }
  };
}

async function openPage(modules) {
  const opened = await harness.open({
    native: new NativeDouble({ restore_session: { authenticated: false } }),
    beforeLoad: (page) => page.addInitScript(emptyCameraTakes),
  });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, modules);
  return opened;
}

// Records two seconds in the open recorder and stops; answers once the recorder has said what
// became of the take.
async function recordEmptyTake(page) {
  await page.locator('.kv-recording-overlay [data-rec-start]').click();
  await page.waitForFunction(() => {
    const m = /Recording · (\d+):(\d\d)/.exec(document.querySelector('.kv-recording-overlay [data-rec-status]')?.textContent ?? '');
    return !!m && Number(m[1]) * 60 + Number(m[2]) >= 2;
  }, null, { timeout: 20000 });
  await page.locator('.kv-recording-overlay [data-rec-stop]').click();
  await page.waitForFunction(() => document.querySelector('.kv-recording-overlay [data-aw-error]')?.textContent !== '', null, { timeout: 20000 });
}

// What the recorder shows in place of recording; null for a part that is hidden or absent.
function recorderState(page) {
  return page.evaluate(() => {
    const box = document.querySelector('.kv-recording-overlay');
    const part = (selector) => {
      const el = box.querySelector(selector);
      return el && !el.closest('.hidden') ? el : null;
    };
    const upload = part('[data-rec-upload]');
    return {
      error: box.querySelector('[data-aw-error]').textContent,
      status: part('[data-rec-status]')?.textContent ?? null,
      start: Boolean(part('[data-rec-start]')),
      upload: upload && !upload.disabled ? upload.textContent : null,
      input: part('[data-rec-input]')?.textContent ?? null,
    };
  });
}

test('after an empty camera take the recorder offers the upload where it says so, and does so from then on', async () => {
  const { page, context, pageErrors } = await openPage(['src/workspace/recorder.js']);
  try {
    await page.evaluate(() => {
      window.__uploads = 0;
      window.__saves = 0;
      window.__open = (options) => {
        const state = { done: false };
        window.__kv.openInAppRecorder({ saveRecording: async () => { window.__saves += 1; return null; }, ...options })
          .then((answer) => Object.assign(state, { done: true, answer }), (error) => Object.assign(state, { done: true, error: String(error) }));
        return state;
      };
      window.__first = window.__open({ video: true, script: 'Say this.', upload: async () => { window.__uploads += 1; return null; } });
    });
    assert.deepEqual(await recorderState(page), { error: '', status: 'Ready to record · maximum 5 minutes per take', start: true, upload: null, input: 'Choose your microphone, then start recording.' });
    await recordEmptyTake(page);
    assert.deepEqual(await recorderState(page), { error: UNAVAILABLE, status: null, start: false, upload: 'Upload existing video', input: null });
    assert.equal(await page.evaluate(() => [window.__saves, window.__kv.cameraRecordingAvailable()].join()), '0,false');

    // The upload closes the recorder; a cancelled choice answers nothing.
    await page.click('.kv-recording-overlay [data-rec-upload]');
    await page.waitForFunction(() => window.__first.done);
    assert.deepEqual(await page.evaluate(() => [window.__first.answer, window.__uploads, document.querySelectorAll('.kv-recording-overlay').length]), [null, 1, 0]);

    // Opened again, the recorder says so at once; its answer is the uploaded recording, or the upload's failure.
    const outcomes = [];
    for (const upload of [
      { answer: 'mine' },
      { failure: 'This file could not be imported.' },
    ]) {
      await page.evaluate((u) => {
        window.__again = window.__open({
          video: true,
          uploadLabel: 'Upload <existing> video',
          upload: async () => {
            if (u.failure) throw new Error(u.failure);
            return { asset_uuid: u.answer };
          },
        });
      }, upload);
      assert.deepEqual(await recorderState(page), { error: UNAVAILABLE, status: null, start: false, upload: 'Upload <existing> video', input: null });
      await page.click('.kv-recording-overlay [data-rec-upload]');
      await page.waitForFunction(() => window.__again.done);
      outcomes.push(await page.evaluate(() => ({ answer: window.__again.answer, error: window.__again.error })));
    }
    assert.deepEqual(outcomes, [{ answer: { asset_uuid: 'mine' }, error: undefined }, { answer: undefined, error: 'Error: This file could not be imported.' }]);

    // Without an upload to offer, Start stays, disabled; a voice recorder records as before.
    await page.evaluate(() => { window.__plain = window.__open({ video: true }); });
    assert.deepEqual(await recorderState(page), { error: UNAVAILABLE, status: null, start: true, upload: null, input: null });
    assert.equal(await page.isDisabled('.kv-recording-overlay [data-rec-start]'), true);
    await page.keyboard.press('Escape');
    await page.evaluate(() => { window.__voice = window.__open({ script: 'Say this.', upload: async () => null }); });
    assert.deepEqual(await recorderState(page), { error: '', status: 'Ready to record · maximum 5 minutes per take', start: true, upload: null, input: 'Choose your microphone, then start recording.' });
    assert.equal(await page.isEnabled('.kv-recording-overlay [data-rec-start]'), true);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('a Record Myself card: the empty take turns recording into the upload, in the recorder and on the card', async () => {
  const { page, context, pageErrors } = await openPage(MODULES);
  try {
    await mountWorkspace(page, guideRecord());
    await page.evaluate(([upload, blueprint]) => {
      window.__answers.uploadVisual = upload;
      // The controller's recording hooks; an empty take never reaches the save.
      Object.assign(window.__options, { blueprint, saveRecording: async () => null, recordingAudioPreview: async () => null });
    }, [UPLOAD, BLUEPRINT.blueprint]);
    const card = page.locator('[data-sw-guided-next] .gp-task');
    const cardState = async () => ({ title: await card.locator('h2').textContent(), action: await card.locator('[data-guided-action]').textContent() });
    assert.deepEqual(await cardState(), { title: 'Record speaking passage · Scenes 1, 2', action: 'Record complete passage' });

    await card.locator('[data-guided-action]').click();
    await page.locator('.kv-recording-overlay').waitFor();
    await recordEmptyTake(page);
    assert.deepEqual(await recorderState(page), { error: UNAVAILABLE, status: null, start: false, upload: 'Upload existing video', input: null });

    // Back at the scene the page is drawn again and the card offers the same upload; its texts stay.
    await page.click('.kv-recording-overlay [data-aw-close]');
    await waitFor(async () => (await logOf(page, 'refresh')).length === 1, 'the page drawn again');
    await waitFor(async () => (await cardState()).action === 'Upload existing video', 'the card to offer the upload');
    assert.deepEqual(await cardState(), { title: 'Record speaking passage · Scenes 1, 2', action: 'Upload existing video' });

    await card.locator('[data-guided-action]').click();
    await waitFor(async () => (await logOf(page, 'queuePreparation')).length === 1, 'the queued update');
    assert.deepEqual(await logOf(page, 'uploadVisual'), [[false, false]]);
    // The upload supplies the whole passage over scenes 1 and 2, as a take would.
    const ws = await page.evaluate(() => window.__guide.scene_workspace);
    const host = await page.evaluate(() => window.__model.units.filter((unit) => unit.speaker_id === 'host').map((unit) => [unit.key, unit.scene_number]));
    assert.deepEqual([...new Set(host.map(([, scene]) => scene))], [1, 2]);
    assert.deepEqual(Object.keys(ws.unit_sources).sort(), host.map(([key]) => key).sort());
    for (const source of Object.values(ws.unit_sources)) assert.equal(source.asset_uuid, UPLOAD.asset_uuid);
    assert.deepEqual(ws.visuals[1], { kind: 'upload', asset_uuid: UPLOAD.asset_uuid });
    // Next, the uploaded video is reviewed.
    await waitFor(async () => (await card.locator('h2').textContent()) === 'Review your recording', 'the review step');
    assert.equal(await page.evaluate(() => window.__guide.capcut.job), null);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});
