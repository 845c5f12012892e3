// The scene workspace page in a loaded page: mounted over a stand-in guide view with a model
// built from a small guide, its options logging what the page asks of the controller.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, waitFor } from './harness.js';
import { loadModules } from './modules.js';
import { BLUEPRINT, MODULES, guideRecord, logOf, mountWorkspace, openWorkspacePage } from './workspace-fixture.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const openBlank = (handlers) => openWorkspacePage(harness, NativeDouble, handlers);

const shown = (page) => page.evaluate(() => ({
  panel: document.querySelector('[data-sw-section]:not(.hidden)')?.getAttribute('data-sw-section'),
  details: [...document.querySelectorAll('[data-sw-detail]:not(.hidden)')].map((d) => d.getAttribute('data-sw-detail')),
  strip: [...document.querySelectorAll('[data-sw-timeline-scene]:not(.hidden)')].map((b) => b.getAttribute('data-sw-timeline-scene')),
  pressed: [...document.querySelectorAll('[data-sw-timeline-scene][aria-pressed="true"]')].map((b) => b.getAttribute('data-sw-timeline-scene')),
  filter: document.querySelector('[data-sw-build-filter][aria-pressed="true"]')?.getAttribute('data-sw-build-filter'),
  empty: !document.querySelector('[data-sw-build-empty]')?.classList.contains('hidden'),
  ui: window.__guide.scene_workspace.ui,
}));

test('mounting keeps the guide view out of sight, lifts its controls and restores the saved choices', async () => {
  const { page, context, pageErrors } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord({
      scene_workspace: {
        version: 1,
        last_notice: 'Saved earlier.',
        ui: { panel: 'finish', timeline_scene: 3, build_filter: 'attention', layout_version: 2, reference_prompt_version: 3, creator_workflow_version: 1, build_layout_version: 1 },
      },
    }));
    const state = await page.evaluate(() => {
      const container = document.getElementById('ws');
      const root = window.__handle.scope;
      return {
        classes: container.className,
        children: [...container.children].map((c) => c.className),
        legacyHidden: container.querySelector('.sw-legacy').classList.contains('hidden'),
        eyebrow: root.querySelector('.sw-eyebrow').textContent,
        heading: root.querySelector('h1').textContent,
        header: window.__handle.slot('header').textContent,
        status: window.__handle.slot('status').textContent,
        finish: !!window.__handle.slot('finish-actions').querySelector('#capcut-send'),
        tool: root.querySelector('[data-sw-reference-tools="2"] [data-tools="2"]')?.classList.contains('hidden'),
        ratio: root.style.getPropertyValue('--guide-ratio'),
        nextStep: !root.querySelector('[data-sw-guided-next]').classList.contains('hidden'),
        continueText: root.querySelector('[data-sw-continue]').textContent,
      };
    });
    assert.deepEqual(state, {
      classes: 'sw-workspace', children: ['sw-legacy hidden', 'sw-shell'], legacyHidden: true,
      eyebrow: 'PRODUCTION GUIDE CapCut', heading: 'Desk <b>tour</b>', header: 'Export', status: 'Saved earlier.',
      finish: true, tool: false, ratio: '16 / 9', nextStep: true, continueText: 'Back to guides',
    });
    const restored = await shown(page);
    assert.equal(restored.panel, 'finish');
    assert.deepEqual([restored.filter, restored.strip, restored.pressed, restored.details], ['attention', ['2', '3'], ['3'], ['3']]);
    // After the current task: background work starts, and with the job completed and nothing
    // pending no preparation is queued.
    await waitFor(async () => (await logOf(page, 'startBackgroundImages')).length === 1, 'background start');
    assert.equal((await logOf(page, 'startBackgroundExamples')).length, 1);
    assert.equal((await logOf(page, 'queuePreparation')).length, 0);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('build details out of sight drawn after the first frame end as the page drawn at once; a click draws them at once', async () => {
  const { page, context, pageErrors } = await openBlank();
  const ui = { panel: 'timeline', timeline_scene: 1, build_filter: 'all', layout_version: 2, reference_prompt_version: 3, creator_workflow_version: 1, build_layout_version: 1 };
  const markup = () => page.evaluate(() => document.getElementById('ws').innerHTML.replace(/sw\d+-/g, 'sw-'));
  try {
    await mountWorkspace(page, guideRecord({ scene_workspace: { version: 1, ui } }));
    const atOnce = await markup();
    assert.deepEqual(await page.evaluate(() => window.__drawnAtMount), ['1', '2', '3']);

    await mountWorkspace(page, guideRecord({ scene_workspace: { version: 1, ui } }), { later: true });
    assert.deepEqual(await page.evaluate(() => window.__drawnAtMount), ['1']);
    await page.waitForFunction(() => document.querySelectorAll('[data-sw-detail]').length === 3);
    assert.equal(await markup(), atOnce);
    // The scene's tool, kept in the guide view until its detail was drawn, is in that detail.
    assert.equal(await page.locator('[data-sw-reference-tools="2"] [data-tools="2"]').count(), 1);

    // A click on the page draws the details left, whether or not their frame came yet.
    await mountWorkspace(page, guideRecord({ scene_workspace: { version: 1, ui } }), { later: true });
    const afterClick = await page.evaluate(() => {
      document.querySelector('[data-sw-timeline-scene="3"]').click();
      return [...document.querySelectorAll('[data-sw-detail]')].map((detail) => `${detail.getAttribute('data-sw-detail')}${detail.classList.contains('hidden') ? '' : ' shown'}`);
    });
    assert.deepEqual(afterClick, ['1', '2', '3 shown']);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('tabs switch by click and by arrow, Home and End keys, and every switch is saved', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord());
    const tabState = () => page.evaluate(() => [...document.querySelectorAll('[data-sw-panel]')].map((t) => [t.textContent, t.getAttribute('aria-selected'), t.tabIndex]));
    assert.deepEqual(await tabState(), [['Build Your Video', 'true', 0], ['Review & Send', 'false', -1]]);
    assert.equal(await page.textContent('[data-sw-continue]'), 'Review & Send');
    const steps = [
      ['ArrowRight', 'finish'], ['ArrowRight', 'timeline'], ['ArrowLeft', 'finish'], ['Home', 'timeline'], ['End', 'finish'],
    ];
    await page.focus('[data-sw-panel="timeline"]');
    for (const [key, expected] of steps) {
      await page.keyboard.press(key);
      const now = await shown(page);
      assert.equal(now.panel, expected, key);
      assert.equal(now.ui.panel, expected, key);
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-sw-panel')), expected, key);
    }
    assert.equal((await logOf(page, 'save')).length, steps.length);
    // "Back" on the second tab goes to the first; on the first it leaves the page.
    await page.click('[data-sw-back]');
    assert.equal((await shown(page)).panel, 'timeline');
    await page.click('[data-sw-back]');
    assert.equal((await logOf(page, 'back')).length, 1);
    // "Continue" moves on, then on the last tab leaves.
    await page.click('[data-sw-continue]');
    await waitFor(async () => (await shown(page)).panel === 'finish', 'continue to finish');
    await page.click('[data-sw-continue]');
    await waitFor(async () => (await logOf(page, 'back')).length === 2, 'continue leaves');
  } finally {
    await context.close();
  }
});

test('the strip, the filter and the scene navigation keep one build detail in view', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord({ references: { scene_images: [{ scene_number: 2, path: '/refs/s2.jpg', job_uuid: 'j2' }] } }));
    let now = await shown(page);
    assert.deepEqual([now.details, now.pressed, now.filter, now.empty], [['1'], ['1'], 'all', false]);
    assert.equal(await page.isDisabled('[data-sw-detail="1"] [data-sw-scene-previous]'), true);
    await page.click('[data-sw-detail="1"] [data-sw-scene-next]');
    now = await shown(page);
    assert.deepEqual([now.details, now.ui.timeline_scene], [['2'], 2]);
    // Scene 2 has its reference now: Missing Images lists only the graphic and moves there.
    await page.click('[data-sw-build-filter="attention"]');
    now = await shown(page);
    assert.deepEqual([now.strip, now.details, now.ui.build_filter, now.empty], [['3'], ['3'], 'attention', false]);
    assert.equal(await page.isDisabled('[data-sw-detail="3"] [data-sw-scene-next]'), true);
    assert.equal(await page.isDisabled('[data-sw-detail="3"] [data-sw-scene-previous]'), true);
    // The strip shows scene 2's reference as its picture.
    assert.equal(await page.getAttribute('[data-sw-timeline-scene="2"] img', 'data-local-image'), '/refs/s2.jpg');
    await page.click('[data-sw-build-filter="all"]');
    await page.click('[data-sw-timeline-scene="1"]');
    now = await shown(page);
    assert.deepEqual([now.strip, now.details, now.pressed], [['1', '2', '3'], ['1'], ['1']]);
    assert.ok((await logOf(page, 'save')).length >= 4);
  } finally {
    await context.close();
  }
});

test('an image announced by the guide view shows in the strip button and the card of its scene at once, never over a graphic', async () => {
  const { page, context, pageErrors } = await openBlank();
  try {
    await loadModules(page, [...MODULES, 'src/common/scene-image-saved.js']);
    await mountWorkspace(page, guideRecord({
      visual_preferences: { footage_mode: 'all_ai' },
      scene_workspace: { version: 1, ui: { panel: 'timeline', timeline_scene: 1, build_filter: 'all' } },
    }));
    await page.evaluate(() => {
      window.__previews = () => [2, 3].map((n) => [`[data-sw-timeline-scene="${n}"]`, `[data-sw-detail="${n}"]`].map((selector) => {
        const box = document.querySelector(selector);
        const image = box.querySelector('img[alt$=" reference"]');
        return image ? `${image.className}|${image.getAttribute('data-local-image')}` : box.querySelectorAll('.sw-strip-empty, .sw-empty-preview').length;
      }));
    });
    assert.deepEqual(await page.evaluate(() => window.__previews()), [[1, 1], [1, 1]]);
    // Read in the announcement's own task: nothing waits for a later refresh.
    const { previews, hydrated } = await page.evaluate(() => {
      const before = window.__hydrated;
      const container = document.getElementById('ws');
      window.__kv.announceSceneImage(container, 2, { path: '/refs/new-2.jpg' });
      window.__kv.announceSceneImage(container, 3, { path: '/refs/new-3.jpg' });
      return { previews: window.__previews(), hydrated: window.__hydrated > before };
    });
    assert.deepEqual(previews, [['sw-strip-thumb|/refs/new-2.jpg', '|/refs/new-2.jpg'], [1, 1]]);
    assert.equal(hydrated, true);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('with no scene missing an image, Missing Images shows the empty message and no build detail', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord({
      references: { scene_images: [{ scene_number: 2, path: '/refs/s2.jpg', job_uuid: 'j2' }, { scene_number: 3, path: '/refs/s3.jpg', job_uuid: 'j3' }] },
      scene_workspace: { version: 1, ui: { timeline_scene: 2, build_filter: 'attention' } },
    }));
    let now = await shown(page);
    assert.deepEqual([now.strip, now.details, now.empty], [[], [], true]);
    assert.equal(await page.textContent('[data-sw-build-empty]'), 'No missing images. Choose All Scenes to review your video.');
    await page.click('[data-sw-build-filter="all"]');
    now = await shown(page);
    assert.deepEqual([now.details, now.empty], [['2'], false]);
  } finally {
    await context.close();
  }
});

test('badges: progress, scene image generation counts and the persisted error', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord({
      capcut: { job: { job_uuid: 'j1', status: 'failed', error_message: 'The recording could not be matched.', result: {} } },
      scene_workspace: {
        version: 1,
        reference_generation: { running: true, numbers: [1, 2, 3], states: { 1: 'Saved', 2: 'Saved', 3: 'Generating' }, message: 'Almost there.' },
      },
    }));
    const read = () => page.evaluate(() => {
      const root = window.__handle.scope;
      return {
        title: root.querySelector('.sw-progress-title').textContent,
        text: root.querySelector('.sw-progress-text').textContent,
        bar: [root.querySelector('progress').max, root.querySelector('progress').value],
        button: [root.querySelector('[data-sw-generate-scenes]').textContent, root.querySelector('[data-sw-generate-scenes]').disabled],
        background: root.querySelector('[data-sw-background]').textContent,
        running: root.querySelector('[data-sw-background]').classList.contains('is-running'),
        status: root.querySelector('[data-sw-status]').textContent,
        persisted: root.querySelector('[data-sw-section="timeline"] > [data-sw-persisted-error] pre')?.textContent ?? null,
        task: root.querySelector('[data-sw-scene="3"] [data-sw-next-task]').className.replace(' hidden', ''),
        visual: root.querySelector('[data-sw-scene="3"] .sw-visual-status').textContent,
        badge: [root.querySelector('[data-sw-image-label="3"]').textContent, root.querySelector('[data-sw-image-label="3"]').className],
        generate: [root.querySelector('[data-sw-reference-generate="3"]').textContent, root.querySelector('[data-sw-reference-generate="3"]').disabled],
        note: root.querySelector('[data-sw-image-note="3"]').textContent,
      };
    });
    const running = await read();
    assert.deepEqual(running, {
      title: 'Your production progress',
      text: '0 of 3 scene visuals added. Select a scene to get started.',
      bar: [3, 0],
      button: ['Generating… 2/3', true],
      background: 'Preparing scene images · 2 of 3 saved. Almost there. You can keep working.',
      running: true,
      status: 'Preparing scene images · 2 of 3 saved. Almost there. You can keep working.',
      persisted: 'The recording could not be matched.',
      task: 'sw-next-task is-generating',
      visual: 'Generating scene image…',
      badge: ['Scene Reference Required', 'sw-image-badge is-required'],
      generate: ['Generate Image', true],
      note: 'Generating image…',
    });
    // Generation ends with an error; the status line that showed its progress shows the error.
    await page.evaluate(() => {
      window.__guide.scene_workspace.reference_generation = { running: false, numbers: [1, 2, 3], states: { 1: 'Saved' }, error: 'Image service busy.' };
      window.__handle.badges();
    });
    const ended = await read();
    assert.deepEqual([ended.button, ended.status, ended.running], [['Generate Scene Images', false], 'Image service busy.', false]);
    assert.deepEqual([ended.generate, ended.note], [['Generate Image', false], '']);
    assert.match(ended.background, /Image service busy\./);
    assert.equal(await page.locator('[data-sw-view-prepared]').textContent(), 'View prepared scenes');
    // Switching tabs moves the persisted error to the shown tab.
    await page.click('[data-sw-panel="finish"]');
    assert.equal(await page.locator('[data-sw-persisted-error]').count(), 1);
    assert.equal(await page.locator('[data-sw-section="finish"] > [data-sw-persisted-error]').count(), 1);
  } finally {
    await context.close();
  }
});

test('Full Script lists a single speaker as "You", fills per speaker and copies the text', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord());
    await page.click('[data-sw-full-script]');
    const dialog = page.locator('.sw-choice-overlay .sw-build-dialog[role="dialog"]');
    await dialog.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Close');
    assert.deepEqual(await dialog.locator('option').allTextContents(), ['Everyone', 'You']);
    assert.equal(await dialog.locator('textarea').inputValue(), 'Hello there.\n\nThis product works well.');
    await dialog.locator('select').selectOption('host');
    await dialog.locator('[data-sw-script-copy]').click();
    assert.deepEqual(await logOf(page, 'copy'), [['Hello there.\n\nThis product works well.']]);
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.sw-choice-overlay').count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement.hasAttribute('data-sw-full-script')), true);
  } finally {
    await context.close();
  }
});

test('Tab and Shift+Tab keep the focus inside the Full Script dialog, wrapping at both ends', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord());
    await page.click('[data-sw-full-script]');
    await page.locator('.sw-choice-overlay .sw-build-dialog[role="dialog"]').waitFor();
    // Where the focus is: a name for the dialog's controls, "outside" for anything else.
    const focused = () => page.evaluate(() => {
      const active = document.activeElement;
      if (!active?.closest('.sw-build-dialog')) return `outside: ${active?.outerHTML.slice(0, 80)}`;
      if (active.classList.contains('sw-choice-close')) return 'close';
      return ['data-sw-script-speaker', 'data-sw-script-text', 'data-sw-script-copy'].find((name) => active.hasAttribute(name));
    });
    const walk = async (key, presses) => {
      const seen = [];
      for (let i = 0; i < presses; i += 1) {
        await page.keyboard.press(key);
        seen.push(await focused());
      }
      return seen;
    };
    assert.equal(await focused(), 'close');
    const cycle = ['data-sw-script-speaker', 'data-sw-script-text', 'data-sw-script-copy', 'close'];
    assert.deepEqual(await walk('Tab', 8), [...cycle, ...cycle]);
    assert.deepEqual(await walk('Shift+Tab', 8), [...cycle.slice(0, 3).reverse(), 'close', ...cycle.slice(0, 3).reverse(), 'close']);
  } finally {
    await context.close();
  }
});

// Scene 1's card shows these controls only in other states (a generated clip, a complete
// visual): the test places the ones its card lacks, as the cards render them.
async function addSceneControls(page) {
  await page.evaluate(() => {
    const detail = document.querySelector('[data-sw-detail="1"]');
    const controls = [['data-sw-upload-visual', 'Upload existing video'], ['data-sw-copy-prompt', 'Copy video prompt'], ['data-sw-play-visual', '▶ Preview']];
    for (const [hook, label] of controls) {
      if (!detail.querySelector(`[${hook}="1"]`)) detail.insertAdjacentHTML('beforeend', `<button type="button" ${hook}="1">${label}</button>`);
    }
  });
}

test('while a preparation runs, attaching is refused with the busy message and copying still works', async () => {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const { page, context, native } = await openBlank({ capcut_prep_request: () => held.then(() => ({ ok: true, job: { status: 'completed' } })) });
  try {
    await mountWorkspace(page, guideRecord());
    await addSceneControls(page);
    await page.evaluate(() => {
      const kv = window.__kv;
      kv.preparingGuides.set('g1', kv.invoke('capcut_prep_request', { productionGuideId: 'g1', assetUuids: [], requestUuid: null, quoteOnly: false })
        .finally(() => kv.preparingGuides.delete('g1')));
    });
    await waitFor(() => native.callsOf('capcut_prep_request').length === 1, 'the preparation request');
    await page.click('[data-sw-upload-visual="1"]');
    const error = page.locator('[data-sw-section="timeline"] > [data-sw-operation-error]');
    await error.waitFor();
    assert.match(await error.textContent(), /Preparation is running\. Wait before replacing a recording\./);
    assert.equal(await page.evaluate(() => document.activeElement.hasAttribute('data-sw-operation-error')), true);
    assert.equal((await logOf(page, 'uploadVisual')).length, 0);
    await page.click('[data-sw-copy-prompt="1"]');
    const prompt = await page.evaluate(() => window.__model.scenes[0].prompt);
    assert.ok(prompt.length > 0);
    assert.deepEqual(await logOf(page, 'copy'), [[prompt]]);
    await page.click('[data-sw-play-visual="1"]');
    await waitFor(async () => (await logOf(page, 'playVisual')).length === 1, 'preview allowed');
    assert.equal(await page.evaluate(() => window.__guide.capcut.job?.job_uuid), 'j1');
    // Once the preparation answers, the same button works and removes the old error.
    release();
    await page.waitForFunction(() => !window.__kv.preparingGuides.has('g1'));
    await page.click('[data-sw-upload-visual="1"]');
    await waitFor(async () => (await logOf(page, 'uploadVisual')).length === 1, 'the upload');
    assert.equal(await page.locator('[data-sw-operation-error]').count(), 0);
  } finally {
    await context.close();
  }
});

test('a video with sound on the creator scene clears the prepared project and queues the update', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord({ scene_workspace: { version: 1, ui: { timeline_scene: 2 } } }));
    await addSceneControls(page);
    await page.evaluate(() => {
      window.__answers.uploadVisual = { asset_uuid: 'a'.repeat(64), filename: 'take.mp4', has_audio: true, has_video: true, has_image: false, duration_seconds: 5 };
    });
    // Scene 2 is in view: the upload comes from scene 1's hidden detail, as from a dialog.
    await page.locator('[data-sw-upload-visual="1"]').first().dispatchEvent('click');
    await waitFor(async () => (await logOf(page, 'refresh')).length === 1, 'the re-render');
    const after = await page.evaluate(() => {
      const g = window.__guide;
      const ws = g.scene_workspace;
      return {
        job: g.capcut.job, imagesReady: g.capcut.images_ready, local: g.local_media_job,
        visual: ws.visuals[1], pending: ws.processing_pending, notice: ws.last_notice, background: ws.background_preparation,
        scene: ws.ui.timeline_scene, speech: ws.speakers.host.scenes[1], units: ws.unit_sources,
      };
    });
    const id = 'a'.repeat(64);
    assert.deepEqual(after, {
      job: null, imagesReady: false, local: null,
      visual: { kind: 'upload', asset_uuid: id }, pending: true,
      notice: 'Saved. Scene timing and the project will update automatically in the background.',
      background: { status: 'queued', message: 'Saved. Scene timing and the project will update automatically in the background.' },
      scene: 1, speech: { asset_uuid: id },
      // Both on-camera units of scene 1 take the video's speech; scene 2's unit keeps its own.
      units: { 'p1:1:host:section-1:0': { asset_uuid: id }, 'p1:1:host:section-2:2': { asset_uuid: id } },
    });
    assert.deepEqual(await logOf(page, 'uploadVisual'), [[false, false]]);
    assert.deepEqual(await logOf(page, 'queuePreparation'), [[]]);
    assert.ok((await logOf(page, 'save')).length >= 1);
  } finally {
    await context.close();
  }
});

test('errors show in the dialog that holds the control, else in the speaker row, else the shown tab', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord());
    await addSceneControls(page);
    await page.evaluate(() => {
      window.__answers.uploadVisual = () => Promise.reject(new Error('The selected recording does not exist.'));
      window.__answers.uploadSpeech = () => Promise.reject(new Error('Choose a recording containing speech.'));
      document.querySelector('[data-sw-detail="1"]').insertAdjacentHTML('beforeend',
        '<div class="sw-speaker-actions"><button type="button" data-sw-upload-speech="host">Upload audio</button></div>');
    });
    await page.click('[data-sw-upload-visual="1"]');
    const inTab = page.locator('[data-sw-section="timeline"] > [data-sw-operation-error]');
    await inTab.waitFor();
    assert.match(await inTab.locator('pre').textContent(), /^The selected recording does not exist\.$/);
    assert.equal(await page.isDisabled('[data-sw-upload-visual="1"]'), false);
    await page.click('[data-sw-upload-speech="host"]');
    const inRow = page.locator('.sw-speaker-actions > [data-sw-operation-error]');
    await inRow.waitFor();
    assert.match(await inRow.textContent(), /Choose a recording containing speech\./);
    // The page's first error block went when the second action started.
    assert.equal(await inTab.count(), 0);
    // Inside a build dialog, the error lands in the dialog, marked as a dialog error.
    await page.click('[data-sw-full-script]');
    await page.evaluate(() => {
      document.querySelector('.sw-build-dialog-body').insertAdjacentHTML('beforeend', '<button type="button" data-sw-upload-visual="1" id="in-dialog">Upload</button>');
    });
    await page.click('#in-dialog');
    const inDialog = page.locator('.sw-choice-overlay .sw-choice-dialog > [data-sw-operation-error][data-sw-error]');
    await inDialog.waitFor();
    assert.match(await inDialog.textContent(), /The selected recording does not exist\./);
  } finally {
    await context.close();
  }
});

test('one action at a time: a second click while one runs does nothing', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord());
    await addSceneControls(page);
    await page.evaluate(() => {
      window.__answers.playVisual = () => new Promise((resolve) => { window.__finishPlay = resolve; });
    });
    await page.click('[data-sw-play-visual="1"]');
    assert.equal(await page.isDisabled('[data-sw-play-visual="1"]'), true);
    await page.click('[data-sw-upload-visual="1"]');
    await page.evaluate(() => window.__finishPlay());
    await page.waitForFunction(() => !document.querySelector('[data-sw-play-visual="1"]').disabled);
    assert.equal((await logOf(page, 'playVisual')).length, 1);
    assert.equal((await logOf(page, 'uploadVisual')).length, 0);
  } finally {
    await context.close();
  }
});

test('a checklist mark toggles and is saved; a failed save restores it and shows the error by the button', async () => {
  const { page, context } = await openBlank();
  try {
    await mountWorkspace(page, guideRecord());
    const mark = '[data-scene-progress="1"][data-progress-key="video"]';
    assert.equal(await page.getAttribute(mark, 'aria-pressed'), 'false');
    await page.click(mark);
    assert.equal(await page.getAttribute(mark, 'aria-pressed'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.matches('[data-scene-progress="1"][data-progress-key="video"]')), true);
    assert.equal(await page.evaluate(() => window.__guide.scene_workspace.ui.scene_progress[1].video.done), true);
    await page.evaluate(() => { window.__answers.save = () => Promise.reject(new Error('Disk full')); });
    await page.click(mark);
    const error = page.locator('[data-scene-progress-controls="1"] + [data-sw-progress-error]');
    await error.waitFor();
    assert.match(await error.textContent(), /Disk full/);
    assert.equal(await page.getAttribute(mark, 'aria-pressed'), 'true');
    assert.equal(await page.evaluate(() => window.__guide.scene_workspace.ui.scene_progress[1].video.done), true);
  } finally {
    await context.close();
  }
});

test('a Regenerate batch: each image it saves shows at the next badge refresh, before the batch ends', async () => {
  const { page, context, pageErrors } = await openBlank({ save_local_production_guide: { ok: true }, list_local_production_guides: [] });
  try {
    // The batch's own saving code, so the images land in the list the program keeps.
    await loadModules(page, [...MODULES, 'src/references/prepare-images-runs.js', 'src/guides/reference-entries.js']);
    // The AI-footage cards show each scene's picture.
    await mountWorkspace(page, guideRecord({
      visual_preferences: { footage_mode: 'all_ai' },
      references: { scene_images: [{ scene_number: 3, path: '/refs/s3-old.jpg', job_uuid: 'j-old', reference_key: 'k3' }], scene_choices: { 2: 'generate', 3: 'generate' } },
    }));
    await page.evaluate((blueprint) => {
      const guide = window.__guide;
      const state = { running: true, numbers: [2, 3], error: null, states: {}, message: 'Saving the generation request…' };
      guide.scene_workspace.reference_generation = state;
      // As the controller's run: the scenes being replaced are marked stale first, and every
      // progress report repaints the badges.
      guide.references.scene_stale = { 2: true, 3: true };
      window.__handle.badges();
      window.__made = {};
      const jobs = {
        getOrCreateSceneReference: (g, r, index) => new Promise((resolve) => { window.__made[blueprint.blueprint.scenes[index].scene_number] = resolve; }),
        rememberPreviousReference: window.__kv.rememberPreviousReference,
      };
      const progress = (n, word) => {
        state.states[n] = word;
        window.__handle.badges();
      };
      window.__batchEnded = false;
      window.__kv.generateSceneReferences(guide, blueprint, [2, 3], [], progress, jobs).finally(() => { window.__batchEnded = true; });
    }, BLUEPRINT);
    const made = (n, path) => page.evaluate(({ scene, file }) => {
      window.__made[scene]({ scene_number: scene, job_uuid: `j${scene}`, path: file, reference_key: `k${scene}` });
    }, { scene: n, file: path });
    const card = (n) => page.evaluate((scene) => ({
      preview: document.querySelector(`[data-sw-detail="${scene}"] img[data-local-image]`)?.getAttribute('data-local-image') ?? null,
      strip: document.querySelector(`[data-sw-timeline-scene="${scene}"] img`)?.getAttribute('data-local-image') ?? null,
      status: document.querySelector(`[data-sw-scene="${scene}"] .sw-visual-status`).textContent,
    }), n);
    await page.waitForFunction(() => Object.keys(window.__made).length === 2);

    await made(2, '/refs/s2-new.jpg');
    await page.waitForFunction(() => window.__guide.scene_workspace.reference_generation.states[2] === 'Saved');
    const second = await card(2);
    assert.deepEqual([second.preview, second.strip], ['/refs/s2-new.jpg', '/refs/s2-new.jpg']);
    assert.equal((await card(3)).status, 'Generating scene image…');
    assert.equal(await page.evaluate(() => window.__batchEnded), false);

    await made(3, '/refs/s3-new.jpg');
    await page.waitForFunction(() => window.__guide.scene_workspace.reference_generation.states[3] === 'Saved');
    assert.deepEqual(await page.evaluate(() => window.__guide.references.scene_images.map((image) => [image.scene_number, image.path])),
      [[2, '/refs/s2-new.jpg'], [3, '/refs/s3-new.jpg']]);
    // "Use graphic" takes the image the batch just saved.
    await page.evaluate(() => { window.__answers.importExisting = { asset_uuid: 'e'.repeat(64), filename: 's3.jpg', has_audio: false, has_video: false, has_image: true, duration_seconds: 0 }; });
    await page.click('[data-sw-timeline-scene="3"]');
    await page.click('[data-sw-add-graphic="3"]');
    await waitFor(async () => (await logOf(page, 'importExisting')).length === 1, 'the graphic import');
    assert.deepEqual(await logOf(page, 'importExisting'), [['/refs/s3-new.jpg']]);
    assert.equal(await page.locator('[data-sw-operation-error]').count(), 0);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});
