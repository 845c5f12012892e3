// The Audio dialog and the recording dialogs in a loaded page: the sources and setup views,
// saved recordings page by page, assigning a stretch of a recording to a scene, a scene's
// audio timing and playing saved speech. Hooks are page functions that record their calls.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble } from './harness.js';
import { loadModules } from './modules.js';
import { toneWav } from './tone-wav.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

// A host sentence over scenes 1 and 2, a narrator off camera over scenes 2 and 3.
const BLUEPRINT = {
  scenes: [
    { scene_number: 1, start_seconds: 0, end_seconds: 2 },
    { scene_number: 2, start_seconds: 2, end_seconds: 4 },
    { scene_number: 3, start_seconds: 4, end_seconds: 6 },
  ],
  audio_timeline: [
    { segment_id: 'p1', speaker_id: 'host', text: 'Welcome to the show that starts now.', start_seconds: 0, end_seconds: 4 },
    { segment_id: 'p3', speaker_id: 'narrator', text: 'And it lasts.', start_seconds: 2, end_seconds: 4, delivery_mode: 'voiceover' },
    { segment_id: 'p2', speaker_id: 'narrator', text: 'Meanwhile the product works and keeps working well past the end of this long line.', start_seconds: 4, end_seconds: 6, delivery_mode: 'voiceover' },
  ],
};
const SCENES = [
  { number: 1, role: 'creator', title: 'Hello', duration: 2, filming: {} },
  { number: 2, role: 'creator', title: 'Show', duration: 2, filming: {} },
  { number: 3, role: 'broll', title: 'Product', duration: 2, filming: {} },
];

const WAV = toneWav();

async function openWorkspace({ blueprint = BLUEPRINT, workspace = {} } = {}) {
  const opened = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }) });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, [
    'src/workspace/audio-dialog.js', 'src/workspace/audio-timing.js', 'src/workspace/saved-speech.js', 'src/scene/shared-scene.js',
  ]);
  await opened.page.evaluate(({ blueprint: body, workspace: inputs, scenes, wav }) => {
    const ws = { version: 1, speakers: {}, visuals: {}, assets: {}, ui: {}, ...inputs };
    window.__wav = wav;
    window.__calls = [];
    window.__pending = [];
    const note = (name, value) => window.__calls.push([name, value === undefined ? null : JSON.parse(JSON.stringify(value))]);
    window.__model = { inputs: ws, scenes, units: window.__kv.sceneSpeechUnits(body, ws) };
    window.__hooks = {
      blueprint: body,
      isBusy: () => window.__busy === true,
      uploadSpeech: (options) => { note('uploadSpeech', options); return window.__upload ?? null; },
      audioPreview: (asset) => {
        note('audioPreview', asset.asset_uuid);
        return window.__holdPreview ? new Promise((resolve) => window.__pending.push(() => resolve(wav))) : wav;
      },
      save: () => note('save'),
      refresh: () => note('refresh'),
    };
    window.__onChanged = (options) => note('onChanged', options);
    window.__args = () => ({ model: window.__model, hooks: window.__hooks, onChanged: window.__onChanged });
  }, { blueprint, workspace, scenes: SCENES, wav: WAV });
  return opened;
}

const calls = (page, name) => page.evaluate((n) => window.__calls.filter(([c]) => c === n).map(([, v]) => v), name);
const workspace = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.__model.inputs)));
const alertText = (page) => page.locator('.sw-choice-overlay').last().locator('[data-aw-error]').textContent();
const dialogs = (page) => page.locator('.sw-choice-overlay').count();
const asset = (id, extra = {}) => ({ asset_uuid: id, filename: `${id}.wav`, has_audio: true, has_video: false, duration_seconds: 1, ...extra });

test('sources: both cards, the narration choice opens on the target scene, an upload is assigned to its passage', async () => {
  const { page, context, pageErrors } = await openWorkspace({ workspace: { ui: { audio_target_scene: 3 } } });
  try {
    await page.evaluate(() => { window.__dialog = window.__kv.openAudioDialog(window.__args()); });
    const view = page.locator('[data-aw-view="sources"]');
    await view.waitFor();
    assert.equal(await page.getByRole('dialog', { name: 'Audio' }).count(), 1);
    assert.equal(await page.textContent('[data-aw-mode]'), 'On-camera speech + recorded voiceover');
    assert.equal(await page.getByRole('button', { name: 'Change speakers and speech' }).count(), 1);
    assert.equal(await page.locator('[data-aw-camera] h3').textContent(), 'On-camera speech');
    assert.deepEqual(await page.locator('[data-aw-passage] option').allTextContents(), [
      'Full narration',
      'Scene 2 · And it lasts.',
      `Scene 3 · ${'Meanwhile the product works and keeps working well past the end of this long line.'.slice(0, 57)}…`,
    ]);
    assert.equal(await page.inputValue('[data-aw-passage]'), '1', 'opens on the passage of the target scene');
    assert.equal((await workspace(page)).ui.audio_target_scene, undefined);
    assert.match(await page.textContent('[data-aw-narration]'), /^Meanwhile the product works/);
    assert.equal(await page.isDisabled('text=Generate (AI) · Coming Soon'), true);
    assert.equal(await page.locator('[data-aw-library]').isHidden(), true, 'no recordings saved yet');

    // A cancelled file choice changes nothing; a chosen file supplies the chosen passage.
    await page.click('[data-aw-upload-audio]');
    await page.waitForFunction(() => window.__calls.some(([c]) => c === 'uploadSpeech'));
    assert.deepEqual(await calls(page, 'onChanged'), []);
    await page.evaluate((voice) => { window.__upload = voice; }, asset('voice'));
    await page.click('[data-aw-upload-audio]');
    await page.locator('[data-aw-library]', { hasText: '1 recording saved · Set scene start and end points' }).waitFor();
    assert.deepEqual(await calls(page, 'uploadSpeech'), [{ video: false }, { video: false }]);
    assert.deepEqual(await calls(page, 'onChanged'), [{ refresh: false }]);
    const ws = await workspace(page);
    const units = await page.evaluate(() => window.__model.units.map((unit) => [unit.key, unit.scene_number, unit.speaker_id]));
    const narrator3 = units.find(([, scene, speaker]) => scene === 3 && speaker === 'narrator')[0];
    assert.deepEqual(Object.keys(ws.unit_sources), [narrator3]);
    assert.deepEqual(ws.ui, {}, 'an upload is not marked as a reviewed take');

    // While a preparation runs the dialog refuses to attach speech.
    await page.evaluate(() => { window.__busy = true; });
    await page.click('[data-aw-upload-audio]');
    assert.equal(await alertText(page), 'Preparation is running. Wait before replacing a recording.');
    assert.equal((await calls(page, 'uploadSpeech')).length, 2);

    await page.keyboard.press('Escape');
    assert.equal(await dialogs(page), 0);
    assert.equal((await calls(page, 'refresh')).length, 1);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('on-camera: starting the scenes selects the first speaking scene; a full video supplies every on-camera unit', async () => {
  const { page, context } = await openWorkspace();
  try {
    await page.evaluate(() => window.__kv.openAudioDialog(window.__args()));
    await page.click('summary:has-text("I already have a recording")');
    await page.click('[data-aw-camera-script]');
    const hostTexts = await page.evaluate(() => window.__model.units.filter((u) => u.speaker_id === 'host').map((u) => u.text));
    assert.equal(hostTexts.length, 2);
    assert.equal(await page.getByRole('dialog', { name: 'Your speaking script' }).locator('.aw-script-text').textContent(), hostTexts.join('\n\n'));
    // The keys belong to the dialog on top: Tab moves within the script, Escape closes it only.
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Close');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Done');
    await page.keyboard.press('Escape');
    assert.equal(await dialogs(page), 1);

    await page.evaluate((video) => { window.__upload = video; }, asset('full', { filename: 'me.mp4', has_video: true, duration_seconds: 6 }));
    await page.click('[data-aw-upload-video]');
    await page.waitForFunction(() => window.__calls.some(([c]) => c === 'onChanged'));
    const ws = await workspace(page);
    assert.equal(ws.full_visual_asset, 'full');
    assert.deepEqual(ws.recordings.host, { full_asset: 'full', scenes: {} });
    const hostKeys = await page.evaluate(() => window.__model.units.filter((u) => u.speaker_id === 'host').map((u) => u.key));
    assert.deepEqual(ws.unit_sources, Object.fromEntries(hostKeys.map((key) => [key, { asset_uuid: 'full', full: true }])));
    assert.deepEqual(ws.speakers, {}, "the speaker's own speech source is left alone");

    // A speaking video without sound would leave the scenes silent: refused, nothing written.
    await page.evaluate((video) => { window.__upload = video; }, asset('mute', { has_audio: false, has_video: true }));
    await page.click('[data-aw-upload-video]');
    await page.locator('[data-aw-error]:has-text("This video has no audio. Keep the existing audio instead.")').waitFor();
    assert.equal((await workspace(page)).assets.mute, undefined);

    await page.click('[data-aw-start-scenes]');
    assert.equal(await dialogs(page), 0);
    const ui = (await workspace(page)).ui;
    assert.deepEqual([ui.timeline_scene, ui.recording_brief_scene, ui.build_filter], [1, 1, 'all']);
    assert.deepEqual((await page.evaluate(() => window.__calls.map(([c]) => c))).slice(-2), ['save', 'refresh']);
  } finally {
    await context.close();
  }
});

test('setup: refused without a spoken script, delivery emptied off mixed, and a closed setup writes nothing', async () => {
  const silent = await openWorkspace({ blueprint: { scenes: BLUEPRINT.scenes } });
  try {
    const { page } = silent;
    await page.evaluate(() => window.__kv.openAudioDialog(window.__args()));
    assert.equal(await page.textContent('[data-aw-mode]'), 'No speech');
    assert.equal(await page.textContent('.aw-none'), 'No spoken audio is required. Add your visuals; music and ambient sound are optional.');
    await page.click('[data-aw-change]');
    await page.check('input[value="voiceover"]');
    await page.click('[data-aw-save-setup]');
    assert.equal(await alertText(page), 'This Blueprint has no spoken script.');
    assert.equal(await page.locator('[data-aw-view="setup"]').count(), 1);
    assert.equal((await workspace(page)).audio_config, undefined);
    assert.deepEqual(await calls(page, 'onChanged'), []);
  } finally {
    await silent.context.close();
  }

  const { page, context } = await openWorkspace({ workspace: { audio_config: { mode: 'mixed', delivery: { x: 'voiceover' } } } });
  try {
    await page.evaluate(() => window.__kv.openAudioDialog(window.__args()));
    await page.click('[data-aw-change]');
    assert.equal(await page.isChecked('input[value="mixed"]'), true);
    await page.check('input[value="camera"]');
    await page.click('[data-aw-back]');
    assert.equal(await page.textContent('[data-aw-mode]'), 'On-camera speech + recorded voiceover', 'Back keeps the setup');
    await page.click('[data-aw-change]');
    await page.check('input[value="camera"]');
    await page.keyboard.press('Escape');
    assert.deepEqual((await workspace(page)).audio_config, { mode: 'mixed', delivery: { x: 'voiceover' } });

    await page.evaluate(() => window.__kv.openAudioDialog(window.__args()));
    await page.click('[data-aw-change]');
    await page.check('input[value="camera"]');
    await page.click('[data-aw-save-setup]');
    await page.locator('[data-aw-view="sources"]').waitFor();
    assert.equal(await page.textContent('[data-aw-mode]'), 'On-camera speech only');
    const ws = await workspace(page);
    assert.deepEqual([ws.audio_config, ws.active], [{ mode: 'camera', delivery: {} }, true]);
    assert.deepEqual(await calls(page, 'onChanged'), [{ refresh: false }]);
  } finally {
    await context.close();
  }
});

test('recordings: four to a page, the scene check, and a range assigned to a scene after a refused one', async () => {
  const saved = Object.fromEntries(['r1', 'r2', 'r3', 'r4', 'r5'].map((id) => [id, asset(id, { duration_seconds: id === 'r5' ? 3.25 : 1 })]));
  saved.video = asset('video', { has_audio: false, has_video: true });
  const { page, context, pageErrors } = await openWorkspace({ workspace: { assets: saved } });
  try {
    await page.evaluate(() => window.__kv.openAudioDialog(window.__args()));
    assert.equal(await page.textContent('[data-aw-library] span'), '5 recordings saved · Set scene start and end points');
    await page.click('[data-aw-manage]');
    const library = page.locator('[data-aw-view="library"]');
    await library.waitFor();
    assert.deepEqual(await library.locator('.aw-file').allTextContents(), ['r1.wav', 'r2.wav', 'r3.wav', 'r4.wav']);
    assert.deepEqual([await page.textContent('[data-aw-page]'), await page.isDisabled('[data-aw-previous]'), await page.isDisabled('[data-aw-next]')],
      ['1 of 2', true, false]);
    await page.click('[data-aw-next]');
    assert.deepEqual(await library.locator('li').allTextContents().then((rows) => rows.map((row) => row.replace(/\s+/g, ' ').trim())),
      ['r5.wav 3.3 seconds Assign to scene']);
    assert.deepEqual([await page.textContent('[data-aw-page]'), await page.isDisabled('[data-aw-previous]'), await page.isDisabled('[data-aw-next]')],
      ['2 of 2', false, true]);
    assert.equal(await page.textContent('[data-aw-summary]'), 'Recording needed');
    await page.selectOption('[data-aw-check]', '3');
    assert.equal(await page.textContent('[data-aw-summary]'), 'Recording needed');

    await page.click('[data-aw-assign="r5"]');
    const assign = page.getByRole('dialog', { name: 'Assign recording to a scene' });
    await assign.waitFor();
    assert.equal(await dialogs(page), 2, 'the library closed; the Audio dialog stays under the assignment');
    // Opens on the first voiceover unit: scene 2, voiceover.
    assert.deepEqual([await page.inputValue('[data-aw-scene]'), await page.inputValue('[data-aw-type]')], ['2', 'voiceover']);
    assert.deepEqual(await page.locator('[data-aw-scene] option').allTextContents(), ['Scene 1 · Hello', 'Scene 2 · Show', 'Scene 3 · Product']);
    assert.deepEqual([await page.inputValue('[data-aw-start]'), await page.inputValue('[data-aw-end]')], ['0', '3.250']);
    assert.equal(await page.textContent('[data-aw-script]'), 'And it lasts.');
    await page.selectOption('[data-aw-scene]', '1');
    assert.equal(await page.textContent('[data-aw-script]'), 'No matching speech in this scene. Choose the other speech type.');
    assert.equal(await page.isDisabled('[data-aw-assign]'), true);
    await page.selectOption('[data-aw-scene]', '2');

    await page.fill('[data-aw-end]', '3.5');
    await page.click('[data-aw-assign]');
    assert.equal(await alertText(page), 'Choose a start and end within this recording.');
    assert.equal(await assign.count(), 1, 'a refused range leaves the dialog open');
    assert.equal((await workspace(page)).unit_sources, undefined);

    await page.click('[data-aw-load]');
    await page.waitForFunction(() => document.querySelector('[data-aw-player]').readyState >= 1);
    assert.equal(await page.locator('[data-aw-load]').isHidden(), true);
    await page.fill('[data-aw-start]', '0.5');
    await page.fill('[data-aw-end]', '3');
    await page.click('[data-aw-assign]');
    await assign.waitFor({ state: 'detached' });
    const ws = await workspace(page);
    const narrator2 = await page.evaluate(() => window.__model.units.find((u) => u.scene_number === 2 && u.speaker_id === 'narrator').key);
    assert.deepEqual(ws.unit_sources, { [narrator2]: { asset_uuid: 'r5', range_start: 0.5, range_end: 3, source: 'recorded_audio' } });
    assert.deepEqual(await calls(page, 'onChanged'), [{ refresh: false }]);
    assert.equal(await dialogs(page), 1);

    await page.click('[data-aw-manage]');
    await page.selectOption('[data-aw-check]', '2');
    assert.equal(await page.textContent('[data-aw-summary]'), 'Recording needed; r5.wav (0.50–3.00s)');
    await page.click('[data-aw-view="library"] [data-aw-done]');
    assert.equal(await dialogs(page), 1);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('scene timing: opens on the saved range, checks the range, saves it; a late preview after closing is dropped', async () => {
  const { page, context, pageErrors } = await openWorkspace({ workspace: { assets: { v: asset('v', { filename: 'voice.wav', duration_seconds: 1 }) } } });
  try {
    const missing = await page.evaluate(() => {
      try {
        window.__kv.openSceneAudioTiming({ ...window.__args(), scene: window.__model.scenes[1] });
        return null;
      } catch (error) {
        return String(error);
      }
    });
    assert.equal(missing, 'Error: Add a recording for this scene first.');

    await page.evaluate(() => {
      const narrator = window.__model.units.find((u) => u.scene_number === 2 && u.speaker_id === 'narrator');
      window.__model.inputs.unit_sources = { [narrator.key]: { asset_uuid: 'v', range_start: 0.25, range_end: 0.75 } };
      window.__holdPreview = true;
      window.__kv.openSceneAudioTiming({ ...window.__args(), scene: window.__model.scenes[1] });
    });
    await page.getByRole('dialog', { name: 'Scene 2 · audio timing' }).waitFor();
    assert.deepEqual(await page.locator('[data-aw-source] option').allTextContents(), ['voice.wav · Voiceover']);
    assert.deepEqual([await page.inputValue('[data-aw-start]'), await page.inputValue('[data-aw-end]')], ['0.25', '0.75']);
    assert.equal(await page.textContent('[data-aw-status]'), 'Loading saved recording…');
    await page.click('[data-aw-preview]');
    assert.equal(await alertText(page), 'Wait for the recording to load.');
    await page.evaluate(() => window.__pending.shift()());
    await page.waitForFunction(() => document.querySelector('[data-aw-status]').textContent === '');

    const cases = [['0.5', '0.5'], ['-1', '0.5'], ['0', '1.5'], ['', '0.5']];
    for (const [start, end] of cases) {
      await page.fill('[data-aw-start]', start);
      await page.fill('[data-aw-end]', end);
      await page.click('[data-aw-preview]');
      assert.equal(await alertText(page), 'Choose a valid start and end within this recording.', `${start}–${end}`);
    }
    await page.fill('[data-aw-start]', '0.1');
    await page.fill('[data-aw-end]', '0.9');
    await page.click('[data-aw-preview]');
    assert.equal(await alertText(page), '');
    await page.waitForFunction(() => document.querySelector('[data-aw-player]').paused === false || document.querySelector('[data-aw-player]').currentTime > 0);
    await page.click('[data-aw-save]');
    assert.equal(await dialogs(page), 0);
    const ws = await workspace(page);
    assert.deepEqual(Object.values(ws.unit_sources), [{ asset_uuid: 'v', range_start: 0.1, range_end: 0.9, source: 'recorded_audio' }]);
    assert.deepEqual(await calls(page, 'onChanged'), [null]);

    // Closed before its recording arrived: the late answer is not used.
    await page.evaluate(() => window.__kv.openSceneAudioTiming({ ...window.__args(), scene: window.__model.scenes[1] }));
    await page.keyboard.press('Escape');
    await page.evaluate(() => window.__pending.shift()());
    assert.equal(await dialogs(page), 0);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('saved speech plays whole or as a stretch, and an invalid preview is refused', async () => {
  const { page, context, pageErrors } = await openWorkspace();
  try {
    const refusals = await page.evaluate(async () => {
      const play = (asset, audioPreview) => window.__kv.playSavedSpeech(asset, { audioPreview }).then(() => null, (error) => String(error));
      return [
        await play({ asset_uuid: 'm', has_audio: false }, () => window.__wav),
        await play({ asset_uuid: 'a', has_audio: true }, () => 'not a data url'),
      ];
    });
    assert.deepEqual(refusals, [
      'Error: This scene has no saved speech recording.',
      'Error: The local audio preview was invalid. Your recording is still saved.',
    ]);
    assert.equal(await dialogs(page), 0);

    await page.evaluate(() => window.__kv.playSavedSpeech({ asset_uuid: 'a', filename: 'take.wav', has_audio: true },
      { audioPreview: () => ({ data_url: window.__wav }), start: 0.2, end: 0.6 }));
    const dialog = page.getByRole('dialog', { name: 'Scene audio selection' });
    await dialog.waitFor();
    assert.equal(await dialog.locator('.aw-hint').textContent(), '0.20–0.60 seconds from your recording.');
    await page.waitForFunction(() => document.querySelector('[data-aw-player]').currentTime >= 0.2);
    await page.waitForFunction(() => document.querySelector('[data-aw-player]').paused);
    assert.ok(await page.evaluate(() => document.querySelector('[data-aw-player]').currentTime) >= 0.6, 'pauses at the end');
    await page.click('[data-aw-done]');

    await page.evaluate(() => window.__kv.playSavedSpeech({ asset_uuid: 'a', filename: 'take.wav', has_audio: true }, { audioPreview: () => window.__wav }));
    const whole = page.getByRole('dialog', { name: 'Full speech recording' });
    assert.equal(await whole.locator('.aw-hint').textContent(), 'Full source recording. Scene timing updates automatically in the background.');
    assert.equal(await whole.locator('[data-aw-error]').textContent(), '');
    await page.keyboard.press('Escape');
    assert.equal(await dialogs(page), 0);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});
