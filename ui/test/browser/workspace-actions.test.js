// The workspace page's action layer in a loaded page: section uploads that keep the page, the
// graphic that must still exist, the inline audio preview of a stretch, the start-up work and
// the scene issues.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, waitFor } from './harness.js';
import { guideRecord, logOf, mountWorkspace, openWorkspacePage } from './workspace-fixture.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const openBlank = (handlers) => openWorkspacePage(harness, NativeDouble, handlers);

const AUDIO_ID = 'c'.repeat(64);

test('a section upload updates the workspace without re-rendering and shows the saved notice', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord());
    await page.evaluate((id) => {
      window.__answers.uploadSpeech = { asset_uuid: id, filename: 'part2.wav', has_audio: true, has_video: false, has_image: false, duration_seconds: 4 };
      document.querySelector('[data-sw-detail="1"]').insertAdjacentHTML('beforeend',
        '<div class="sw-speaker-actions"><button type="button" data-sw-upload-speech="host" data-section="host:section-2">Upload section audio</button></div>');
    }, AUDIO_ID);
    await page.click('[data-sw-upload-speech="host"]');
    await waitFor(async () => (await logOf(page, 'queuePreparation')).length === 1, 'the queued update');
    assert.deepEqual(await logOf(page, 'uploadSpeech'), [[{ video: false, speaker: 'host', scene: null }]]);
    assert.equal((await logOf(page, 'refresh')).length, 0);
    assert.equal(await page.textContent('[data-sw-status]'), 'Saved. Scene timing and the project will update automatically in the background.');
    assert.equal(await page.textContent('.sw-progress-title'), 'Recordings saved · background update queued');
    const ws = await page.evaluate(() => window.__guide.scene_workspace);
    assert.deepEqual(ws.speakers.host.sections['host:section-2'], { asset_uuid: AUDIO_ID, section_id: 'host:section-2' });
    assert.equal(await page.evaluate(() => window.__guide.capcut.job), null);
  } finally {
    await context.close();
  }
});

test('"Use graphic" imports the current reference, and refuses one marked stale since the page was drawn', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord({
      references: { scene_images: [{ scene_number: 3, path: '/refs/s3.jpg', job_uuid: 'j3' }] },
      scene_workspace: { version: 1, ui: { timeline_scene: 3 } },
    }));
    await page.evaluate(() => {
      window.__answers.importExisting = { asset_uuid: 'd'.repeat(64), filename: 's3.jpg', has_audio: false, has_video: false, has_image: true, duration_seconds: 0 };
      document.querySelector('[data-sw-detail="3"]').insertAdjacentHTML('beforeend', '<button type="button" data-sw-add-graphic="3">Use graphic</button>');
      window.__guide.references.scene_stale = { 3: true };
    });
    await page.click('[data-sw-add-graphic="3"]');
    const error = page.locator('[data-sw-operation-error]');
    await error.waitFor();
    assert.match(await error.textContent(), /Generate or upload a graphic first\./);
    assert.equal((await logOf(page, 'importExisting')).length, 0);
    await page.evaluate(() => { delete window.__guide.references.scene_stale; });
    await page.click('[data-sw-add-graphic="3"]');
    await waitFor(async () => (await logOf(page, 'refresh')).length === 1, 'the re-render');
    assert.deepEqual(await logOf(page, 'importExisting'), [['/refs/s3.jpg']]);
    assert.deepEqual(await page.evaluate(() => window.__guide.scene_workspace.visuals[3]), { kind: 'upload', asset_uuid: 'd'.repeat(64) });
  } finally {
    await context.close();
  }
});

test('the inline preview plays a stretch from its start, pauses at its end and starts again from the start', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord({
      scene_workspace: { version: 1, assets: { [AUDIO_ID]: { asset_uuid: AUDIO_ID, filename: 'take.wav', has_audio: true, has_video: false, duration_seconds: 3 } } },
    }));
    await page.evaluate((id) => {
      // Three seconds of silence as 8 kHz 8-bit WAV.
      const rate = 8000;
      const samples = rate * 3;
      const bytes = new Uint8Array(44 + samples).fill(128);
      const view = new DataView(bytes.buffer);
      const text = (at, value) => [...value].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
      text(0, 'RIFF'); view.setUint32(4, 36 + samples, true); text(8, 'WAVE'); text(12, 'fmt ');
      view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true); view.setUint32(24, rate, true);
      view.setUint32(28, rate, true); view.setUint16(32, 1, true); view.setUint16(34, 8, true); text(36, 'data'); view.setUint32(40, samples, true);
      let binary = '';
      for (const byte of bytes) binary += String.fromCharCode(byte);
      window.__answers.audioPreview = `data:audio/wav;base64,${btoa(binary)}`;
      document.querySelector('[data-sw-detail="1"]').insertAdjacentHTML('beforeend',
        `<div class="sw-assigned-row"><button type="button" data-sw-preview-assigned="${id}" data-start="1" data-end="1.4">▶ Preview</button></div>`);
    }, AUDIO_ID);
    await page.click('[data-sw-preview-assigned]');
    const player = page.locator('.sw-assigned-row audio[data-sw-inline-audio]');
    await player.waitFor({ state: 'attached' });
    assert.equal(await player.getAttribute('aria-label'), 'Scene audio · take.wav');
    await page.waitForFunction(() => {
      const audio = document.querySelector('audio[data-sw-inline-audio]');
      return audio.paused && audio.currentTime >= 1.4;
    });
    const position = await player.evaluate((audio) => audio.currentTime);
    assert.ok(position >= 1.4 && position < 2.5, String(position));
    // Playing again from the end starts the stretch over.
    // Read where the play event leaves it: a loaded machine may play on past the stretch before a later read.
    const restarted = await player.evaluate((audio) => new Promise((resolve) => {
      audio.addEventListener('play', () => resolve(audio.currentTime), { once: true });
      audio.play();
    }));
    assert.ok(restarted >= 1 && restarted < 1.4, String(restarted));
    assert.equal(await page.locator('audio[data-sw-inline-audio]').count(), 1);
  } finally {
    await context.close();
  }
});

test('start-up work: the automatic product review once, and a preparation when there is no job', async () => {
  const { page, context } = await openBlank();
  try {
    await page.evaluate(() => { window.__enrich = (model) => { model.scenes[1].productRequired = true; }; });
    await mountWorkspace(page, guideRecord({ capcut: { job: null } }));
    await waitFor(async () => (await logOf(page, 'queuePreparation')).length === 1, 'the first preparation');
    assert.deepEqual(await logOf(page, 'reviewProductImage'), [[]]);
    assert.equal(await page.evaluate(() => window.__guide.scene_workspace.ui.product_prompt_seen), true);
    // With the prompt seen and an error kept, neither happens again.
    await page.evaluate(() => { window.__guide.scene_workspace.last_error = 'Transcription failed.'; });
    await mountWorkspace(page, await page.evaluate(() => window.__guide));
    await waitFor(async () => (await logOf(page, 'startBackgroundImages')).length === 1, 'the second start-up');
    assert.deepEqual([(await logOf(page, 'reviewProductImage')).length, (await logOf(page, 'queuePreparation')).length], [0, 0]);
    assert.match(await page.textContent('[data-sw-persisted-error]'), /Transcription failed\./);
  } finally {
    await context.close();
  }
});

test('scene issues: a boundary note offers timing, other issues show as errors; examples follow their preparation', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord({
      capcut: { job: { status: 'completed', result: { missing: [
        { scene_number: 1, reason: 'Suggested scene boundary at 2.1 s.' },
        { scene_number: 2, reason: 'The words "works well" were not found.' },
      ] } } },
      references: { scene_errors: { 3: 'The image service refused the prompt.' } },
      scene_workspace: { version: 1, example_preparation: { 1: { phase: 'ready' }, 2: { phase: 'error', error: 'Clip missing.' } } },
    }));
    const issues = await page.evaluate(() => [1, 2, 3].map((n) => document.querySelector(`[data-sw-scene-issues="${n}"]`).textContent.replace(/\s+/g, ' ').trim()));
    assert.match(issues[0], /^Check where this scene starts and ends in your recording\. Your full recording is saved\. Adjust timing$/);
    assert.match(issues[1], /Scene 2: recording needs review\. The words "works well" were not found\./);
    assert.match(issues[2], /Scene 3: The image service refused the prompt\./);
    await page.evaluate(() => {
      for (const n of [1, 2, 3]) {
        document.querySelector(`[data-sw-detail="${n}"]`).insertAdjacentHTML('beforeend',
          `<button type="button" data-sw-example="${n}" disabled>Preparing original scene…</button><p data-sw-example-status="${n}"></p>`);
      }
      window.__handle.updateExamples();
    });
    const examples = await page.evaluate(() => [1, 2, 3].map((n) => [
      document.querySelector(`[data-sw-example="${n}"]`).textContent, document.querySelector(`[data-sw-example="${n}"]`).disabled,
      document.querySelector(`[data-sw-example-status="${n}"]`).textContent]));
    assert.deepEqual(examples, [['▶ Watch original scene', false, ''], ['Retry original scene', false, 'Clip missing.'], ['Preparing original scene…', true, '']]);
  } finally {
    await context.close();
  }
});

test('an AI-footage guide gets its setup panels; avatar actions stay allowed while a preparation runs', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord({ visual_preferences: { footage_mode: 'all_ai' } }));
    assert.deepEqual(await page.locator('[data-sw-build-setup] > .sw-build-setup-detail > summary').allTextContents(), ['Avatar Setup', 'Full Audio Recordings']);
    assert.equal(await page.locator('[data-sw-guided-next]').isHidden(), true);
    await page.evaluate(() => {
      window.__kv.preparingGuides.set('g1', new Promise(() => {}));
      window.__model.avatars = [{ id: 'host', appearance: 'Warm smile.', voice: '', selected: { path: '/refs/host.jpg' } }];
      document.querySelector('[data-sw-build-setup]').insertAdjacentHTML('beforeend', `<div class="test-avatar">
<button type="button" data-sw-avatar-mode="existing" data-character="host">Use Existing Avatar</button>
<button type="button" data-sw-avatar-pick="host" data-option="1">Use this avatar</button>
<button type="button" data-sw-avatar-copy="host" data-kind="appearance">Copy appearance prompt</button>
<button type="button" data-sw-avatar-copy="host" data-kind="voice">Copy voice creation prompt</button>
<button type="button" data-sw-avatar-download="host">Download image</button></div>`);
      document.querySelector('[data-sw-build-setup] > details').open = true;
    });
    await page.click('[data-sw-avatar-mode]');
    await waitFor(async () => (await logOf(page, 'refresh')).length === 1, 'the re-render after the mode');
    await page.click('[data-sw-avatar-pick]');
    await waitFor(async () => (await logOf(page, 'avatarAction')).length === 1, 'the pick');
    await page.click('[data-sw-avatar-copy][data-kind="appearance"]');
    await page.click('[data-sw-avatar-copy][data-kind="voice"]');
    await page.click('[data-sw-avatar-download]');
    assert.deepEqual(await logOf(page, 'avatarMode'), [['host', 'existing']]);
    assert.deepEqual(await logOf(page, 'avatarAction'), [['pick', 'host', 1]]);
    assert.deepEqual(await logOf(page, 'copy'), [['Warm smile.']]);
    assert.deepEqual(await logOf(page, 'downloadReference'), [['/refs/host.jpg', 'avatar-reference.jpg']]);
    assert.equal(await page.locator('[data-sw-operation-error]').count(), 0);
  } finally {
    await context.close();
  }
});

test('the next-step panel reviews a take while a preparation runs, and "Use this take" marks it reviewed', async () => {
  const { page, context } = await openBlank();
  try {
    const take = { asset_uuid: AUDIO_ID, filename: 'take.wav', has_audio: true, has_video: false, duration_seconds: 3 };
    await mountWorkspace(page, guideRecord({
      scene_workspace: {
        version: 1,
        assets: { [AUDIO_ID]: take },
        unit_sources: { 'p1:1:host:section-1:0': { asset_uuid: AUDIO_ID } },
        ui: { build_filter: 'attention' },
      },
    }));
    const card = page.locator('[data-sw-guided-next] .gp-task');
    assert.equal(await card.locator('h2').textContent(), 'Review your recording');
    await page.evaluate(() => window.__kv.preparingGuides.set('g1', new Promise(() => {})));
    await card.locator('[data-guided-action]').click();
    await waitFor(async () => (await logOf(page, 'previewAssignedAudio')).length === 1, 'the preview');
    assert.deepEqual(await logOf(page, 'previewAssignedAudio'), [[AUDIO_ID, null, null]]);
    // The step shows every scene again and selects its own.
    const ui = await page.evaluate(() => window.__guide.scene_workspace.ui);
    assert.deepEqual([ui.build_filter, ui.timeline_scene], ['all', 1]);
    await card.locator('[data-guided-accept]').click();
    await waitFor(async () => (await logOf(page, 'refresh')).length === 1, 'the re-render');
    assert.deepEqual(await page.evaluate(() => window.__guide.scene_workspace.ui.reviewed_assets), { [AUDIO_ID]: true });
  } finally {
    await context.close();
  }
});

test('"Adjust timing" for a scene whose recording is gone shows the refusal next to the control', async () => {
  const take = { asset_uuid: AUDIO_ID, creator_reference: null, filename: 'take.wav', has_audio: true, has_image: false, has_video: false, duration_seconds: 8, path: '/media/take.wav', sha256: 'f'.repeat(64), storage_mode: 'local' };
  const cases = [
    {
      name: 'the recording row of the scene card, after the recording left the workspace',
      guide: guideRecord({
        visual_preferences: { footage_mode: 'all_ai' },
        scene_workspace: { version: 1, assets: { [AUDIO_ID]: take }, speakers: { host: { full_asset: AUDIO_ID, scenes: {} } } },
      }),
      control: '[data-sw-detail="1"] [data-sw-adjust-audio="1"]',
      gone: () => { delete window.__guide.scene_workspace.assets['c'.repeat(64)]; },
    },
    {
      name: 'the boundary note of a scene without a recording',
      guide: guideRecord({ capcut: { job: { status: 'completed', result: { missing: [{ scene_number: 1, reason: 'Suggested scene boundary at 2.1 s.' }] } } } }),
      control: '[data-sw-issue-timing="1"]',
      gone: () => {},
    },
  ];
  for (const c of cases) {
    const { page, context, pageErrors } = await openBlank();
    try {
      await mountWorkspace(page, c.guide);
      await page.evaluate(c.gone);
      await page.click(c.control);
      const error = page.locator('[data-sw-section="timeline"] > [data-sw-operation-error]');
      await error.waitFor();
      assert.match(await error.textContent(), /Add a recording for this scene first\./, c.name);
      assert.equal(await page.locator('.sw-choice-overlay').count(), 0, c.name);
      assert.deepEqual(pageErrors, [], c.name);
    } finally {
      await context.close();
    }
  }
});
