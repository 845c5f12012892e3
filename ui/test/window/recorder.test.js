// The recorder in Kelvaro's real window with WebKit's mock camera and microphone. These runs use
// the start-up probe (the program's own start-up, page and native side, with a script run in
// the page) rather than WebDriver: a WebDriver session makes WebKit settle capture requests
// itself, so the window's own prompt would never be reached. The probe answers that prompt
// through the test start option.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { TEST_WINDOW } from './harness.js';

const uiRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const PROBE = process.env.KELVARO_SHELL_PROBE || join(dirname(TEST_WINDOW), '../shell/kelvaro-shell-probe');

let bundle;
async function recorderBundle() {
  if (!bundle) {
    const result = await build({
      stdin: { contents: "export * from './src/workspace/recorder.js';", resolveDir: uiRoot, loader: 'js' },
      bundle: true, write: false, format: 'iife', globalName: '__kvRecorder', target: 'es2022', minify: true, logLevel: 'silent',
    });
    bundle = result.outputFiles[0].text;
  }
  return bundle;
}

// Runs `body` (an async function body that sees `recorder`, `waitFor` and `open`) in the real
// window once its page has loaded, with the capture prompt answered `answer`.
async function inWindow(answer, body) {
  const script = `${await recorderBundle()}
    const recorder = __kvRecorder;
    const waitFor = async (condition, what) => {
      const end = Date.now() + 60000;
      while (!condition()) {
        if (Date.now() > end) throw new Error('timed out waiting for ' + what + ': ' + JSON.stringify({
          status: document.querySelector('[data-rec-status]')?.textContent,
          error: document.querySelector('[data-aw-error]')?.textContent }));
        await new Promise((done) => setTimeout(done, 50));
      }
    };
    const text = (selector) => document.querySelector(selector)?.textContent ?? null;
    const click = (selector) => document.querySelector(selector).click();
    ${body}`;
  const out = await new Promise((resolveRun, rejectRun) => {
    execFile(PROBE, [script, answer], { maxBuffer: 1 << 24 }, (error, stdout, stderr) => {
      if (error) rejectRun(new Error(`${error.message}\n${stderr}`));
      else resolveRun(stdout);
    });
  });
  const { result } = JSON.parse(out.split('\n')[0]);
  assert.equal(result.ok, true, result.error);
  return result.value;
}

test('a microphone take from the mock microphone records, decodes with sound and is handed over', async () => {
  const value = await inWindow('allow', `
    const saved = [];
    const toDataUrl = (blob) => new Promise((done) => { const reader = new FileReader(); reader.onload = () => done(reader.result); reader.readAsDataURL(blob); });
    let take = null;
    const answer = recorder.openInAppRecorder({
      script: 'Hello from the mock microphone.',
      saveRecording: async (blob, video, aspectRatio) => {
        take = blob;
        saved.push({ type: blob.type, size: blob.size, video, aspectRatio });
        return { asset_uuid: 'take', path: '/take', duration_seconds: 2, has_video: false };
      },
      audioPreview: async () => toDataUrl(take),
    });
    click('[data-rec-start]');
    await waitFor(() => /Recording · (0:0[2-9]|0:[1-5]\d)/.test(text('[data-rec-status]')), 'two seconds of recording');
    click('[data-rec-stop]');
    await waitFor(() => !document.querySelector('[data-rec-use]').disabled || text('[data-aw-error]'), 'the take to be ready');
    const ready = { status: text('[data-rec-status]'), input: text('[data-rec-input]'), error: text('[data-aw-error]') };
    const context = new AudioContext();
    const decoded = await context.decodeAudioData(await take.arrayBuffer());
    const levels = recorder.measureAudioLevels(decoded);
    click('[data-rec-use]');
    return { saved, ready, levels, answer: await answer, type: recorder.pickRecorderMimeType(false) };`);
  assert.equal(value.saved.length, 1);
  assert.equal(value.saved[0].video, false);
  assert.match(value.saved[0].type, /^audio\/mp4/);
  assert.ok(value.saved[0].size > 0);
  assert.equal(value.type, 'audio/mp4');
  assert.deepEqual(value.ready, { status: '2.0 seconds recorded. Preview this take, then use it or retake.', input: 'Microphone sound captured.', error: '' });
  assert.equal(value.levels.silent, false);
  assert.equal(value.answer.asset_uuid, 'take');
});

test('a refused prompt shows the access text in the recorder', async () => {
  const value = await inWindow('deny', `
    const answer = recorder.openInAppRecorder({ script: 'Say this.' });
    click('[data-rec-start]');
    await waitFor(() => text('[data-aw-error]'), 'the error');
    const shown = { error: text('[data-aw-error]'), startEnabled: !document.querySelector('[data-rec-start]').disabled };
    click('[data-aw-close]');
    return { shown, answer: await answer };`);
  assert.deepEqual(value, {
    shown: { error: 'Camera or microphone access was denied. Allow access in device settings, or upload a recording.', startEnabled: true },
    answer: null,
  });
});

test('a camera take that comes out empty is never saved and camera recording stays off for the run', async () => {
  const value = await inWindow('allow', `
    let saves = 0;
    const options = { video: true, script: 'Say this.', saveRecording: async () => { saves += 1; return null; } };
    const first = recorder.openInAppRecorder(options);
    click('[data-rec-start]');
    await waitFor(() => /Recording · (0:0[2-9]|0:[1-5]\d)/.test(text('[data-rec-status]')), 'two seconds of recording');
    click('[data-rec-stop]');
    await waitFor(() => text('[data-aw-error]') || text('[data-rec-status]').includes('seconds recorded'), 'the end of the take');
    const ended = { error: text('[data-aw-error]'), startDisabled: document.querySelector('[data-rec-start]').disabled, saves,
      input: document.querySelector('[data-rec-input]').classList.contains('hidden') ? null : text('[data-rec-input]') };
    click('[data-aw-close]');
    await first;
    const second = recorder.openInAppRecorder(options);
    const reopened = { error: text('[data-aw-error]'), startDisabled: document.querySelector('[data-rec-start]').disabled };
    click('[data-aw-close]');
    const voice = recorder.openInAppRecorder({ script: 'Say this.' });
    const voiceStart = !document.querySelector('[data-rec-start]').disabled;
    click('[data-aw-close]');
    return { ended, reopened, voiceStart, answers: [await second, await voice] };`);
  const unavailable = 'Recording is unavailable here. Upload a recording instead.';
  // Should this web view ever record camera takes, the take is saved (and refused here for the
  // null asset the test's save answers) and none of the rest applies.
  if (value.ended.saves === 1) {
    assert.equal(value.ended.error, 'The recording has no usable duration. Please retake it.');
    return;
  }
  assert.deepEqual(value, {
    // Nothing is said about the microphone: the take is empty because of the camera.
    ended: { error: unavailable, startDisabled: true, saves: 0, input: null },
    reopened: { error: unavailable, startDisabled: true },
    voiceStart: true,
    answers: [null, null],
  });
});
