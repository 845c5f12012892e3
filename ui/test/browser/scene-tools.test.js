// The teleprompter, the progress chips and the finished-media picker in a real page: the
// page's clock is Playwright's, so frames and time move only when the test says.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble } from './harness.js';
import { loadModules } from './modules.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const MODULES = ['src/workspace/teleprompter.js', 'src/scene/progress-chips.js', 'src/references/finished-media-picker.js', 'src/common/media-modal.js'];

async function openBlank() {
  const opened = await harness.open({
    native: new NativeDouble({ restore_session: { authenticated: false } }),
    beforeLoad: (page) => page.clock.install({ time: 0 }),
  });
  await opened.page.waitForSelector('#login-email');
  await opened.page.clock.pauseAt(60000);
  await loadModules(opened.page, MODULES);
  return opened;
}

const THIRTY = Array.from({ length: 30 }, (_, i) => `word${i + 1}`).join(' ');

async function mountReader(page, options) {
  await page.evaluate((opts) => {
    const box = document.createElement('div');
    box.id = 'reader';
    box.style.width = '420px';
    document.body.prepend(box);
    window.__docks = [];
    window.__frames = 0;
    const request = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => { window.__frames += 1; return request(callback); };
    window.__reader = window.__kv.mountTeleprompter(box, { ...opts, onDockChange: (flag) => window.__docks.push(flag) });
  }, options);
}

const readerState = (page) => page.evaluate(() => {
  const box = document.getElementById('reader');
  const words = [...box.querySelectorAll('[data-word]')];
  return {
    readout: box.querySelector('[aria-label="Reading duration"]').textContent,
    note: box.querySelector('.kv-reader-timing-note').textContent,
    current: words.findIndex((w) => w.classList.contains('is-current')),
    read: words.filter((w) => w.classList.contains('is-read')).length,
    pause: box.querySelector('[data-reader-pause]').textContent,
    pauseDisabled: box.querySelector('[data-reader-pause]').disabled,
    cue: box.querySelector('[data-reader-cue]').classList.contains('hidden') ? null : box.querySelector('[data-reader-cue]').textContent,
    frames: window.__frames,
  };
});

test('the teleprompter reads out its pace, follows the clock, pauses in place and docks with the word in view', async () => {
  const { page, context, pageErrors } = await openBlank();
  try {
    await mountReader(page, { script: THIRTY, targetSeconds: 7 });
    let state = await readerState(page);
    assert.deepEqual([state.readout, state.note, state.current, state.pauseDisabled],
      ['Speech 7.0s · 257 wpm', 'Fast target pace. Slow the guide if needed; you can keep recording past the target.', 0, true]);
    const slider = page.getByRole('slider', { name: 'Reading pace' });
    await slider.fill('1.4');
    assert.equal((await readerState(page)).readout, 'Speech 5.0s · 360 wpm');
    await slider.fill('1');

    await page.evaluate(() => window.__reader.start(performance.now()));
    await page.clock.runFor(2000);
    state = await readerState(page);
    assert.ok(state.current > 3 && state.current < 15, `after 2 s of 7: ${state.current}`);
    assert.equal(state.read, state.current);
    await page.getByRole('button', { name: 'Pause guide' }).click();
    const paused = (await readerState(page)).current;
    await page.clock.runFor(10000);
    state = await readerState(page);
    assert.deepEqual([state.current, state.pause], [paused, 'Resume guide']);
    await page.getByRole('button', { name: 'Resume guide' }).click();
    await page.clock.runFor(100);
    state = await readerState(page);
    assert.ok(state.current === paused || state.current === paused + 1, `resumed in place: ${paused} → ${state.current}`);

    // Docked and back: the current word stays in view of the words area.
    const inView = () => page.evaluate(() => {
      const area = document.querySelector('#reader .kv-reader-words');
      const word = area.querySelector('.is-current').getBoundingClientRect();
      const box = area.getBoundingClientRect();
      return word.top >= box.top - 1 && word.bottom <= box.bottom + 1;
    });
    const move = page.locator('[data-reader-move]');
    await move.click();
    assert.deepEqual(await move.evaluate((b) => [b.textContent, b.getAttribute('aria-pressed'), b.getAttribute('aria-label'), b.title]),
      ['Move back', 'true', 'Move script back to its column', 'Move script back to its column']);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('reader')).position), 'fixed');
    await page.clock.runFor(1500);
    await page.waitForFunction(() => {
      const area = document.querySelector('#reader .kv-reader-words');
      const word = area.querySelector('.is-current').getBoundingClientRect();
      const box = area.getBoundingClientRect();
      return word.top >= box.top - 1 && word.bottom <= box.bottom + 1;
    });
    await move.click();
    assert.deepEqual(await move.evaluate((b) => [b.textContent, b.getAttribute('aria-pressed'), b.getAttribute('aria-label')]),
      ['Move below webcam', 'false', 'Move script below your webcam']);
    await page.clock.runFor(500);
    await page.waitForFunction(() => {
      const area = document.querySelector('#reader .kv-reader-words');
      const word = area.querySelector('.is-current')?.getBoundingClientRect();
      const box = area.getBoundingClientRect();
      return word && word.top >= box.top - 1 && word.bottom <= box.bottom + 1;
    });
    assert.ok(await inView());
    assert.deepEqual(await page.evaluate(() => window.__docks), [true, false]);

    // Stopped: no more frames, the guide back to its words.
    await page.evaluate(() => window.__reader.stop());
    state = await readerState(page);
    assert.deepEqual([state.note, state.pauseDisabled], ['Recording stopped. Review your take before using it.', true]);
    await page.clock.runFor(2000);
    assert.equal((await readerState(page)).frames, state.frames, 'no frame requested after stop');
    await page.evaluate(() => window.__reader.destroy());
    assert.equal(await page.evaluate(() => document.getElementById('reader').innerHTML), '');
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('after the speech the visual hold counts down from its length, then the frames stop', async () => {
  const { page, context } = await openBlank();
  try {
    await mountReader(page, { script: 'Say these five words now.', targetSeconds: 2, visualHoldSeconds: 3, visualHoldCue: 'Wave at the camera' });
    assert.equal((await readerState(page)).note, 'Then 3.0s of visual action. Recording continues until you click Stop.');
    await page.evaluate(() => {
      window.__cues = [];
      const cue = document.querySelector('[data-reader-cue]');
      new MutationObserver(() => window.__cues.push(cue.textContent)).observe(cue, { childList: true, characterData: true, subtree: true });
      window.__reader.start(performance.now());
    });
    await page.clock.runFor(2100);
    let state = await readerState(page);
    assert.equal(state.note, 'Speech guide finished. Keep filming the visual action; recording is still running.');
    assert.equal(state.pauseDisabled, true);
    assert.equal(await page.evaluate(() => document.querySelector('#reader .kv-reader-words').classList.contains('hidden')), true);
    await page.clock.runFor(3100);
    state = await readerState(page);
    assert.equal(state.cue, 'Visual guide complete. Finish naturally, then click Stop recording.');
    assert.equal(state.note, 'Recording continues until you click Stop recording.');
    const cues = await page.evaluate(() => window.__cues);
    assert.equal(cues[0], 'Wave at the camera · 3.0s remaining');
    const remaining = cues.slice(0, -1).map((text) => Number(/· ([\d.]+)s remaining$/.exec(text)[1]));
    assert.ok(remaining.length > 10);
    assert.ok(remaining.every((value, i) => i === 0 || value <= remaining[i - 1]), 'counts down');
    await page.clock.runFor(1000);
    assert.equal((await readerState(page)).frames, state.frames, 'the loop ended with the hold');

    // Without a hold the guide simply finishes; reset shows the start again.
    await page.evaluate(() => {
      window.__reader.destroy();
      window.__reader = window.__kv.mountTeleprompter(document.getElementById('reader'), { script: 'One two three', targetSeconds: 1, visualHoldSeconds: 0.2 - 0.2 });
      window.__reader.start(performance.now());
    });
    await page.clock.runFor(1200);
    state = await readerState(page);
    assert.deepEqual([state.note, state.cue, state.current, state.read], ['Speech guide finished. Finish your delivery naturally, then click Stop recording.', null, -1, 3]);
    await page.evaluate(() => window.__reader.reset());
    state = await readerState(page);
    assert.deepEqual([state.current, state.read, state.readout], [0, 0, 'Speech 1.0s · 180 wpm']);
  } finally {
    await context.close();
  }
});

test('chips toggle a manual mark and show it', async () => {
  const { page, context } = await openBlank();
  try {
    await page.evaluate(() => {
      const model = {
        inputs: { assets: { take: { asset_uuid: 'take', has_audio: true } }, unit_sources: { vo: { asset_uuid: 'take' } } },
        units: [],
      };
      const scene = {
        number: 2, role: 'broll', footage: 'generate', image_strategy: { method: 'none' },
        speechPassages: [{ id: 'n', text: 'Narration', units: [{ key: 'vo', scene_number: 2, delivery_mode: 'voiceover' }] }],
      };
      const box = document.createElement('div');
      box.id = 'chips';
      document.body.prepend(box);
      const render = () => { box.innerHTML = window.__kv.renderSceneProgress(scene, model); };
      box.addEventListener('click', (event) => {
        const chip = event.target.closest('[data-scene-progress]');
        if (chip && window.__kv.toggleSceneProgress(scene, model, chip.dataset.progressKey)) render();
      });
      render();
    });
    const chips = () => page.$$eval('#chips [data-progress-key]', (list) => list.map((b) => [b.dataset.progressKey, b.getAttribute('aria-pressed'), b.querySelector('.sp-state').textContent, b.querySelector('.sp-check') !== null]));
    assert.deepEqual(await chips(), [['broll', 'false', 'Needed', false], ['audio', 'true', 'Attached', true]]);
    const voiceover = page.locator('#chips [data-progress-key="audio"]');
    assert.match(await voiceover.getAttribute('aria-label'), /^Read the script below and record your voiceover/);
    await voiceover.click();
    await page.locator('#chips [data-progress-key="broll"]').click();
    assert.deepEqual(await chips(), [['broll', 'true', 'Marked done', true], ['audio', 'false', 'To do', false]]);
    await page.locator('#chips [data-progress-key="audio"]').click();
    assert.deepEqual((await chips())[1], ['audio', 'true', 'Marked done', true]);
    assert.equal(await page.locator('#chips svg[stroke-width="1.7"]').count(), 2);
  } finally {
    await context.close();
  }
});

test('the picker loads at most three previews at a time, stops on close and imports a candidate once', async () => {
  const { page, context } = await openBlank();
  const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  try {
    await page.evaluate((pixel) => {
      window.__loads = [];
      window.__active = 0;
      window.__maxActive = 0;
      window.__imports = [];
      const opener = document.createElement('button');
      opener.id = 'opener';
      document.body.appendChild(opener);
      opener.focus();
      window.__invoke = (command, args) => new Promise((resolve, reject) => {
        window.__active += 1;
        window.__maxActive = Math.max(window.__maxActive, window.__active);
        window.__loads.push({
          command, args,
          settle: (ok) => { window.__active -= 1; if (ok) resolve({ data_url: ok === 'bad' ? 'javascript:alert(1)' : pixel }); else reject(new Error('Scene preview returned no image.')); },
        });
      });
      window.__open = (candidates) => {
        window.__answer = undefined;
        window.__kv.chooseFinishedMedia({
          candidates,
          graphic: false,
          overlay: (title, body) => window.__kv.openMediaModal(title, body),
          invoke: window.__invoke,
          importExisting: async (path) => {
            window.__imports.push(path);
            return { asset: { asset_uuid: `imp-${window.__imports.length}`, has_video: true, path } };
          },
        }).then((answer) => { window.__answer = answer; });
      };
      const candidates = Array.from({ length: 10 }, (_, i) => ({
        label: 'Uploaded video', name: `clip-${i}<b>.mp4`, duration: i + 0.96, asset: { asset_uuid: `a${i}`, has_video: true },
      }));
      window.__open(candidates);
    }, PIXEL);
    const options = page.locator('[data-media-option]');
    assert.equal(await options.count(), 10);
    assert.equal(await page.locator('.kv-media-option b').count(), 0, 'names are text');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.mediaOption), '0');
    assert.equal(await options.nth(0).locator('.kv-media-option-duration').textContent(), '0:01.0');
    assert.equal(await page.evaluate(() => window.__loads.length), 3);
    assert.deepEqual(await page.evaluate(() => window.__loads.map((l) => l.args)), [
      { assetUuid: 'a0', sourceTime: 0.48 }, { assetUuid: 'a1', sourceTime: 0.5 }, { assetUuid: 'a2', sourceTime: 0.5 },
    ]);
    await page.evaluate(() => { window.__loads[0].settle(true); window.__loads[1].settle(false); window.__loads[2].settle('bad'); });
    await page.waitForFunction(() => window.__loads.length === 6);
    assert.equal(await options.nth(0).locator('img[alt="Video preview"]').count(), 1);
    assert.equal(await options.nth(1).locator('[data-media-preview]').textContent(), '▶ Video preview unavailable');
    assert.equal(await options.nth(2).locator('[data-media-preview]').textContent(), '▶ Video preview unavailable', 'only data:image/ pictures are shown');
    assert.equal(await page.evaluate(() => window.__maxActive), 3);

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.__answer === null);
    assert.equal(await page.locator('.production-prep-overlay').count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'opener');
    await page.evaluate(() => window.__loads.slice(3).forEach((load) => load.settle(true)));
    await page.clock.runFor(100);
    assert.equal(await page.evaluate(() => window.__loads.length), 6, 'no preview starts after closing');

    // A candidate without an asset is imported once for its preview and its choice.
    await page.evaluate(() => {
      window.__loads = [];
      window.__open([{ label: 'Scene 1 — prepared video clip', name: 'S01.mp4', duration: 3, path: '/media/S01.mp4' }]);
    });
    await page.waitForFunction(() => window.__loads.length === 1);
    await options.nth(0).click();
    await page.getByRole('button', { name: 'Use selected' }).click();
    await page.waitForFunction(() => window.__answer !== undefined);
    assert.deepEqual(await page.evaluate(() => [window.__answer.asset_uuid, window.__imports]), ['imp-1', ['/media/S01.mp4']]);

    // An incompatible choice is shown in the dialog and the buttons come back.
    await page.evaluate(() => {
      window.__open([{ label: 'Uploaded video', name: 'pic.png', asset: { asset_uuid: 'p', has_image: true, has_video: true } }]);
    });
    await options.nth(0).click();
    await page.getByRole('button', { name: 'Use selected' }).click();
    await page.locator('.kv-action-error').waitFor();
    assert.match(await page.locator('.kv-action-error').textContent(), /The selected file is not compatible\. Choose another file\./);
    assert.equal(await page.getByRole('button', { name: 'Use selected' }).isEnabled(), true);
    assert.equal(await page.locator('.prep-close').isEnabled(), true);
    await page.locator('.prep-close').click();
    await page.waitForFunction(() => window.__answer === null);
  } finally {
    await context.close();
  }
});
