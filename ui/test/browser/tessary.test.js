// The Tessary screen in Chromium against the native double: its sections and frames, the
// collapsible cards, the two downloads, the scene list editor, and hostile free-form data.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';
import { nearestFrame, tessaryVideo } from './tessary-fixture.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

function nativeFor(video, overrides = {}) {
  return new NativeDouble(signedInAccount({
    list_local_videos: [video],
    nearest_frame_data_url: ({ timeSeconds }) => nearestFrame(video, timeSeconds),
    ...overrides,
  }));
}

// Opens the Tessary the way the related-work panels do: a button with the video's id in #page.
async function showTessary(page, id = 'vid-1') {
  await page.waitForSelector('.app-shell');
  await page.evaluate((videoId) => {
    const button = document.createElement('button');
    button.setAttribute('data-work-tessary', videoId);
    document.getElementById('page').appendChild(button);
    button.click();
  }, id);
  await page.waitForSelector('.tessary-page');
}

async function open(video, overrides, viewport) {
  const session = await harness.open({ native: nativeFor(video, overrides), viewport });
  await showTessary(session.page, video.video_id);
  return session;
}

test('the screen shows every section, asks each frame time once and fills the frames', async () => {
  const video = tessaryVideo();
  const { page, native, context, pageErrors } = await open(video);
  try {
    const ids = await page.$$eval('section.tessary-card', (cards) => cards.map((card) => card.id));
    assert.deepEqual(ids, ['tessary-transcript', 'tessary-hook', 'tessary-shots', 'tessary-structure', 'tessary-visual',
      'tessary-presenter', 'tessary-audio', 'tessary-tone', 'tessary-cta', 'tessary-closing', 'tessary-persuasion',
      'tessary-moments', 'tessary-works', 'tessary-weaknesses', 'tessary-reusable', 'tessary-uncertainties', 'tessary-rationale']);
    const images = await page.$$eval('img[data-frame-time]', (list) => list.map((img) => img.getAttribute('data-frame-time')));
    const distinct = new Set(images.map((time) => Number(time).toFixed(3)));
    assert.ok(images.length > distinct.size, 'some sections share a frame time');
    await waitFor(() => native.callsOf('nearest_frame_data_url').length === distinct.size, 'every frame asked');
    await page.waitForFunction(() => [...document.querySelectorAll('img[data-frame-time]')].every((img) => img.src.startsWith('data:image/')));
    const asked = native.callsOf('nearest_frame_data_url');
    assert.deepEqual(asked.map((args) => args.timeSeconds.toFixed(3)).sort(), [...distinct].sort());
    assert.ok(asked.every((args) => args.videoId === 'vid-1'));
    const hook = await page.$eval('#tessary-hook figure', (figure) => ({
      placeholder: figure.querySelector('.context-frame-placeholder').classList.contains('hidden'),
      caption: figure.querySelector('figcaption').textContent,
      label: figure.querySelector('.context-frame-label').textContent,
    }));
    assert.deepEqual(hook, { placeholder: true, caption: 'Nearest source frame · 0:00.5', label: 'Hook source frame' });
    const top = await page.$eval('.tessary-topbar', (bar) => ({
      title: bar.querySelector('h1').textContent,
      chips: [...bar.querySelectorAll('.tessary-chip')].map((chip) => chip.textContent),
      buttons: [...bar.querySelectorAll('button')].map((button) => button.textContent),
    }));
    assert.deepEqual(top, {
      title: 'Kitchen demo: before/after',
      chips: ['0:40 duration', '1080×1920', '7 scene sections', '40 source frames', '12 transcript segments'],
      buttons: ['Back to library', 'Reanalyze', 'Download Tessary', 'Download JSON', 'Create Blueprint'],
    });
    assert.equal(await page.$$eval('#tessary-structure .scene-card', (cards) => cards.length), 7);
    assert.equal(await page.$eval('#tessary-cta', (card) => card.querySelector('figure') === null), true, 'CTA inside a beat: no frame');
    assert.equal(await page.$eval('#tessary-visual', (card) => card.textContent.includes('Notes')), false);
    assert.equal(await page.$eval('.tessary-page > [data-tessary-work]', (el) => [el.dataset.tessaryWork, el.dataset.workDetail].join()), 'vid-1,true');
    await page.waitForFunction(() => document.querySelector('[data-tessary-work]').textContent.includes('Created from this Tessary'));
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('Reanalyze goes to the library and starts the analysis of the video again', async () => {
  const video = tessaryVideo({ frames: 2 });
  const { page, native, context } = await open(video, { verify_local_file: { exists: false, size: 0 }, save_local_video: { ok: true } });
  try {
    await page.click('[data-tessary-reanalyze]');
    await waitFor(() => native.callsOf('verify_local_file').length > 0, 'the evidence check');
    assert.deepEqual(native.callsOf('verify_local_file')[0], { path: video.frames[0].path });
    await page.waitForSelector('.tessary-page', { state: 'detached' });
    assert.deepEqual(native.callsOf('quote_video_analysis'), [], 'missing evidence stops before any quote');
  } finally {
    await context.close();
  }
});

test('a frame that fails keeps its placeholder and the console says so', async () => {
  const video = tessaryVideo({ frames: 3 });
  const { page, context, consoleLines } = await open(video, {
    nearest_frame_data_url: ({ timeSeconds }) => {
      if (timeSeconds < 1) throw 'Evidence frame is too large.';
      return timeSeconds < 5 ? { data_url: 'https://elsewhere.example/x.jpg', time_seconds: 1 } : nearestFrame(video, timeSeconds);
    },
  });
  try {
    await waitFor(() => consoleLines.some((line) => line.startsWith('Source evidence frame failed')), 'the failure logged');
    await page.waitForFunction(() => document.querySelector('#tessary-cta img')?.src.startsWith('data:image/')
      || document.querySelectorAll('img[data-frame-time][src]').length > 0);
    const hook = await page.$eval('#tessary-hook figure', (figure) => ({
      placeholder: figure.querySelector('.context-frame-placeholder').classList.contains('hidden'),
      src: figure.querySelector('img').getAttribute('src'),
    }));
    assert.deepEqual(hook, { placeholder: false, src: null });
    const foreign = await page.$$eval('img[data-frame-time]', (list) => list.filter((img) => (img.getAttribute('src') || '').startsWith('http')).length);
    assert.equal(foreign, 0, 'an answer that is not an inline image is never used');
  } finally {
    await context.close();
  }
});

test('cards start closed, open by heading or jump, and keep their state across visits', async () => {
  const video = tessaryVideo({ frames: 4 });
  const { page, context } = await open(video);
  try {
    const state = () => page.$$eval('section.tessary-card', (cards) => Object.fromEntries(cards.map((card) => [card.id,
      !card.classList.contains('is-collapsed')])));
    assert.ok(Object.values(await state()).every((isOpen) => !isOpen), 'all closed at first');
    const toggle = await page.$eval('#tessary-hook .kv-collapse-toggle', (button) => [button.getAttribute('aria-expanded'),
      button.getAttribute('aria-label'), button.title, document.getElementById(button.getAttribute('aria-controls')).classList.contains('hidden')]);
    assert.deepEqual(toggle, ['false', 'Expand Opening Hook', 'Expand', true]);
    await page.click('#tessary-hook .section-title');
    await page.click('.tessary-jumps [data-jump="persuasion"]');
    await page.click('#tessary-transcript .kv-collapse-toggle');
    await page.click('#tessary-transcript .kv-collapse-toggle');
    let now = await state();
    assert.equal(now['tessary-hook'], true);
    assert.equal(now['tessary-persuasion'], true);
    assert.equal(now['tessary-transcript'], false);
    assert.equal(await page.$$eval('.kv-collapse-all', (bars) => bars.length), 1);

    // Away to Settings and back: the same cards open.
    await page.click('.sidebar [data-route="settings"]');
    await page.waitForSelector('.tessary-page', { state: 'detached' });
    await showTessary(page);
    now = await state();
    assert.deepEqual(Object.entries(now).filter(([, isOpen]) => isOpen).map(([id]) => id).sort(), ['tessary-hook', 'tessary-persuasion']);

    await page.click('[data-expand-all]');
    assert.ok(Object.values(await state()).every(Boolean));
    await page.click('.sidebar [data-route="help"]');
    await showTessary(page);
    assert.ok(Object.values(await state()).every(Boolean), 'Expand all is remembered');
    await page.click('[data-collapse-all]');
    assert.ok(Object.values(await state()).every((isOpen) => !isOpen));
  } finally {
    await context.close();
  }
});

test('the downloads use the video name, report their path and re-enable their button', async () => {
  const video = tessaryVideo({ frames: 2 });
  video.display_name = 'Kitchen:a/b?';
  let dialogAnswer = '/home/ana/Downloads/out.zip';
  const { page, native, context } = await open(video, {
    'plugin:dialog|save': () => dialogAnswer,
    export_tessary_assets: ({ targetPath }) => ({ ok: true, path: targetPath, image_count: 3 }),
    save_tessary_json_export: ({ targetPath }) => {
      if (targetPath.includes('fail')) throw 'Could not save Tessary JSON: No space left on device (os error 28)';
      return { ok: true, path: `${targetPath}.json` };
    },
  });
  try {
    const status = () => page.$eval('#tessary-download-status', (el) => [el.className, el.textContent]);
    await page.click('[data-tessary-download]');
    await page.waitForFunction(() => !document.querySelector('#tessary-download-status').classList.contains('hidden'));
    assert.deepEqual(await status(), ['status success', 'Tessary ZIP saved to /home/ana/Downloads/out.zip.']);
    assert.deepEqual(native.callsOf('plugin:dialog|save')[0], {
      options: { defaultPath: 'Kitchen a b - Tessary.zip', filters: [{ name: 'ZIP archive', extensions: ['zip'] }] },
    });
    assert.deepEqual(native.callsOf('export_tessary_assets'), [{ videoId: 'vid-1', targetPath: '/home/ana/Downloads/out.zip' }]);

    dialogAnswer = '/home/ana/t';
    await page.click('[data-tessary-json]');
    await page.waitForFunction(() => document.querySelector('#tessary-download-status').textContent.includes('JSON'));
    assert.deepEqual(await status(), ['status success', 'Tessary JSON saved to /home/ana/t.json.']);
    const [dialog, saved] = [native.callsOf('plugin:dialog|save')[1], native.callsOf('save_tessary_json_export')[0]];
    assert.deepEqual(dialog.options, { defaultPath: 'Kitchen a b - Tessary.json', filters: [{ name: 'JSON file', extensions: ['json'] }] });
    assert.equal(saved.targetPath, '/home/ana/t');
    assert.deepEqual(JSON.parse(saved.jsonText), {
      tessary: video.tessary, detected_shot_boundaries: video.shot_boundaries, evidence_frame_timestamps: [10, 30],
    });
    assert.ok(saved.jsonText.includes('\n  "detected_shot_boundaries": ['));

    dialogAnswer = '/home/ana/fail';
    await page.click('[data-tessary-json]');
    await page.waitForFunction(() => document.querySelector('#tessary-download-status').classList.contains('error'));
    assert.deepEqual(await status(), ['status error', 'Could not save Tessary JSON: No space left on device (os error 28)']);
    assert.equal(await page.$eval('[data-tessary-json]', (button) => button.disabled), false);

    dialogAnswer = null;
    const before = native.calls.length;
    await page.click('[data-tessary-download]');
    await waitFor(() => native.calls.length === before + 1, 'the dialog');
    await page.waitForFunction(() => !document.querySelector('[data-tessary-download]').disabled);
    assert.deepEqual(native.commands().slice(before), ['plugin:dialog|save']);
  } finally {
    await context.close();
  }
});

test('a ZIP export that fails shows the native text', async () => {
  const video = tessaryVideo({ frames: 2 });
  const { page, context } = await open(video, {
    'plugin:dialog|save': '/tmp/x.zip',
    export_tessary_assets: () => { throw 'Command export_tessary_assets not found'; },
  });
  try {
    await page.click('[data-tessary-download]');
    await page.waitForFunction(() => document.querySelector('#tessary-download-status').classList.contains('error'));
    assert.equal(await page.$eval('#tessary-download-status', (el) => el.textContent), 'Command export_tessary_assets not found');
  } finally {
    await context.close();
  }
});

test('a shot edit saves once, re-renders with its notice, and a failed edit changes nothing', async () => {
  const video = tessaryVideo({ frames: 40 });
  let failSave = false;
  const { page, native, context } = await open(video, {
    ensure_evidence_directory: '/data/evidence/vid-1',
    'plugin:shell|execute': { code: 0, stdout: '', stderr: '' },
    save_local_video: () => {
      if (failSave) throw 'Local library lock is unavailable.';
      return { ok: true };
    },
  });
  try {
    await page.click('#tessary-shots .section-title');
    const row = '[data-shot-index="1"]';
    assert.equal(await page.$eval('[data-shot-index="0"] [data-shot-start]', (input) => input.readOnly), true);
    assert.equal(await page.$eval('[data-shot-index="6"] [data-shot-end]', (input) => input.readOnly), true);
    assert.equal(await page.$eval(`${row} [data-shot-start]`, (input) => input.value), '4.200');

    await page.fill(`${row} [data-shot-cut]`, '4.3');
    await page.click(`${row} [data-shot-add-cut]`);
    assert.equal(await page.$eval('#tessary-shot-status', (el) => el.textContent), 'Enter a cut at least 0.15 seconds from each end of this shot.');
    assert.deepEqual(native.callsOf('save_local_video'), []);

    await page.fill(`${row} [data-shot-start]`, '4.5');
    await page.click(`${row} [data-shot-save]`);
    await page.waitForSelector('.shot-map-notice');
    assert.equal(native.callsOf('save_local_video').length, 1);
    assert.deepEqual(native.callsOf('save_local_video')[0].video.shot_boundaries, [0, 4.5, 9.6, 15, 21.4, 28, 34.5]);
    const after = await page.$eval(row, (el) => ({
      notice: el.querySelector('.shot-map-notice').textContent,
      role: el.querySelector('.shot-map-notice').getAttribute('role'),
      status: el.querySelector('.shot-map-status').textContent,
      start: el.querySelector('[data-shot-start]').value,
      line: document.querySelector('#tessary-shot-status').textContent,
      open: !document.querySelector('#tessary-shots').classList.contains('is-collapsed'),
    }));
    assert.deepEqual(after, {
      notice: 'Shot 2 saved. Neighboring shot times were updated.', role: 'status', status: 'Edited · needs review',
      start: '4.500', line: 'Shot 2 saved. Neighboring shot times were updated.', open: true,
    });

    failSave = true;
    await page.click('[data-shot-index="2"] [data-shot-remove]');
    await page.waitForFunction(() => document.querySelector('#tessary-shot-status').classList.contains('error'));
    assert.equal(await page.$eval('#tessary-shot-status', (el) => el.textContent), 'Local library lock is unavailable.');
    assert.equal(await page.$$eval('[data-shot-index]', (rows) => rows.length), 7, 'nothing merged');
    assert.equal(await page.$eval('[data-shot-index="2"] [data-shot-remove]', (button) => button.disabled), false);
    assert.equal(native.callsOf('save_local_video').length, 2);

    failSave = false;
    await page.click('[data-shot-index="2"] [data-shot-remove]');
    await page.waitForFunction(() => document.querySelectorAll('[data-shot-index]').length === 6);
    assert.equal(await page.$eval('[data-shot-index="2"] .shot-map-notice', (el) => el.textContent),
      'Scene 3 merged into the previous scene. Timing, dialogue and timed beats retained.');
    assert.equal(await page.$eval('[data-shot-index="1"] .shot-map-status', (el) => el.textContent), 'Saved');
  } finally {
    await context.close();
  }
});

test('markup in every text and key of the record shows literally and runs nothing', async () => {
  const mark = '<img src=x onerror="window.__pwned=1"><script>window.__pwned=2</script>';
  const video = tessaryVideo({ frames: 3, mark });
  const { page, context, pageErrors } = await open(video);
  try {
    await page.click('[data-expand-all]');
    await page.click('#tessary-transcript summary');
    await page.$$eval('details', (list) => list.forEach((item) => { item.open = true; }));
    const result = await page.evaluate(() => ({
      pwned: window.__pwned ?? null,
      foreign: document.querySelectorAll('#page img:not([data-frame-time]), #page script').length,
      text: document.getElementById('page').innerText,
    }));
    assert.equal(result.pwned, null);
    assert.equal(result.foreign, 0);
    const literal = (result.text.match(/<img src=x onerror="window.__pwned=1">/g) || []).length;
    assert.ok(literal > 60, `the markup shows as text (${literal} times)`);
    const keys = await page.$$eval('.structured-key', (cells) => cells.map((cell) => cell.textContent)
      .filter((text) => text.startsWith('<img Src=x') && text.includes('</script>')));
    for (const key of ['hook Type', 'why It Works', 'tone', 'format', 'energy Level', 'cta Text', 'cta Type', 'ending Type', 'loop Back']) {
      assert.ok(keys.some((text) => text.endsWith(`</script>${key}`)), `${key} in ${keys.join(' | ')}`);
    }
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});
