// The import view and the Video Library in Chromium against a native double that keeps a small
// library and answers the companion-tool runs: import batches with their limits, the duplicate
// question, a blocked download, inbox rows, rename and delete, the analysis flow and its texts,
// the sidebar while a tool run is pending, and markup in every value shown as text.
import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startHarness, NativeDouble, signedInAccount, waitFor, screenshotDir } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const EVIL = '<img src=x onerror="window.__pwned=1">"\'&';

// A native side with a library in memory. Tool runs: ffprobe answers the duration of
// `durations[path]` (default 12 s); the cut run finds none; frames are written.
function libraryNative({ videos = [], durations = {}, overrides = {}, inbox = [] } = {}) {
  const store = { videos: structuredClone(videos), counter: 0 };
  const native = new NativeDouble(signedInAccount({
    list_local_videos: () => structuredClone(store.videos),
    desktop_video_inbox: { items: inbox },
    list_local_production_guides: [],
    import_local_video: ({ sourcePath, sourceUrl, sourceTitle }) => {
      store.counter += 1;
      const name = sourcePath.split('/').pop();
      const record = {
        video_id: `new-${store.counter}`, original_filename: name, display_name: sourceTitle || name.replace(/\.[^.]+$/, ''),
        stored_path: `/acct/videos/new-${store.counter}.mp4`, source_url: sourceUrl, status: 'preparing', frames: [],
        imported_at: `2026-12-13T10:00:0${store.counter}Z`,
      };
      store.videos.push(record);
      return record;
    },
    save_local_video: ({ video }) => {
      const index = store.videos.findIndex((item) => item.video_id === video.video_id);
      if (index >= 0) store.videos[index] = video; else store.videos.push(video);
      return { ok: true };
    },
    reset_evidence_directory: ({ videoId }) => `/acct/evidence/${videoId}`,
    ensure_evidence_directory: ({ videoId }) => `/acct/evidence/${videoId}`,
    verify_local_file: { exists: true, size: 100 },
    find_local_video_by_sha256: { sha256: 'a'.repeat(64), duplicate: false, existing: null },
    thumbnail_data_url: null,
    'plugin:shell|execute': ({ program, args }) => {
      if (program === 'binaries/ffprobe') {
        const duration = durations[args.at(-1)] ?? 12;
        return { code: 0, stdout: JSON.stringify({ format: { duration: String(duration) }, streams: [{ codec_type: 'video', width: 360, height: 640 }] }), stderr: '' };
      }
      return { code: 0, stdout: '', stderr: '' };
    },
    ...overrides,
  }));
  native.store = store;
  return native;
}

async function openAt(native, route, viewport) {
  const session = await harness.open({ native, viewport });
  await session.page.waitForSelector('.app-shell');
  await session.page.click(`.sidebar [data-route="${route}"]`);
  return session;
}

const cards = (page) => page.$$eval('#import-progress .import-progress-card', (items) => items.map((card) => ({
  name: card.querySelector('.import-progress-name').textContent,
  message: card.querySelector('.import-progress-message').textContent,
  width: card.querySelector('.progress > div').style.width,
  buttons: [...card.querySelectorAll('button')].map((button) => button.textContent),
})));

test('a file batch: the limit, a too-long file, the duplicate question and its three answers', async () => {
  const paths = Array.from({ length: 11 }, (_, i) => `/home/me/clip${i}.mp4`);
  let answer = paths;
  const duplicates = new Set();
  const native = libraryNative({
    videos: [{ video_id: 'old', original_filename: 'old.mp4', display_name: 'Old one', status: 'tessary_ready', tessary: { a: 1 }, frames: [], imported_at: '2026-01-01T00:00:00Z' }],
    durations: { '/home/me/long.mp4': 301 },
    overrides: {
      'plugin:dialog|open': () => answer,
      find_local_video_by_sha256: ({ sourcePath }) => (duplicates.has(sourcePath)
        ? { sha256: 'b'.repeat(64), duplicate: true, existing: { video_id: 'old', display_name: 'Old one', original_filename: 'old.mp4', status: 'tessary_ready', has_tessary: true } }
        : { sha256: 'c'.repeat(64), duplicate: false, existing: null }),
    },
  });
  const { page, pageErrors } = await openAt(native, 'library');
  await page.click('#library-import');
  await page.waitForSelector('#import-choose');
  assert.equal(await page.textContent('#page .page-title'), 'Import Videos');

  await page.click('#import-choose');
  await page.waitForSelector('#import-status:not(.hidden)');
  assert.equal(await page.textContent('#import-status'), 'This account can import up to 10 videos at once.');
  assert.equal(native.callsOf('import_local_video').length, 0);
  const dialog = native.callsOf('plugin:dialog|open')[0];
  assert.deepEqual(dialog, { options: { multiple: true, directory: false, filters: [{ name: 'Videos', extensions: ['mp4', 'mov', 'webm', 'm4v'] }] } });

  // A too-long file fails its card; a duplicate cancelled is skipped; the next imports.
  answer = ['/home/me/long.mp4', '/home/me/dup.mp4', '/home/me/fine.mp4'];
  duplicates.add('/home/me/dup.mp4');
  await page.click('#import-choose');
  await page.waitForSelector('.production-prep-overlay [role="dialog"]');
  const question = await page.evaluate(() => ({
    text: document.querySelector('.production-prep-modal').innerText,
    focused: document.activeElement.textContent,
    labelled: document.querySelector('[role="dialog"]').getAttribute('aria-labelledby'),
    buttons: [...document.querySelectorAll('.production-prep-modal button')].map((b) => b.textContent),
  }));
  assert.match(question.text, /Duplicate video detected/);
  assert.match(question.text, /dup\.mp4 matches an existing video by SHA-256 content hash, even if its filename is different\./);
  assert.match(question.text, /A completed Tessary is available\./);
  assert.equal(question.focused, 'View Existing Tessary');
  assert.equal(question.labelled, 'duplicate-video-title');
  assert.deepEqual(question.buttons, ['Cancel', 'View Existing Tessary', 'Analyze Again']);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Analyze Again');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Cancel');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#import-status.success');
  assert.deepEqual(await cards(page), [
    { name: 'long.mp4', message: 'Preparation failed: Error: This video is 301 seconds long, the maximum video size is 300 seconds. Please add a shorter length video.', width: '100%', buttons: [] },
    { name: 'dup.mp4', message: 'Import cancelled.', width: '100%', buttons: [] },
    { name: 'fine.mp4', message: 'Ready for analysis', width: '100%', buttons: ['Analyze'] },
  ]);
  assert.equal(await page.textContent('#import-status'), 'Import processing finished.');
  assert.deepEqual(native.callsOf('import_local_video').map((args) => args.sourcePath), ['/home/me/fine.mp4']);
  assert.equal(native.store.videos.find((video) => video.video_id === 'new-1').status, 'ready');

  // "View Existing Tessary" ends the batch at once; the route follows the existing video.
  answer = ['/home/me/dup.mp4', '/home/me/other.mp4'];
  await page.click('#import-choose');
  await page.click('[data-duplicate-choice="view"]');
  await waitFor(() => page.evaluate(() => !document.querySelector('#import-choose')), 'the import view to go');
  assert.equal(native.callsOf('import_local_video').length, 1, 'later files are not imported');
  assert.equal(await page.$('.production-prep-overlay'), null);
  assert.deepEqual(pageErrors, []);
});

test('a URL batch: blank input, an imported address, a refused option and a blocked download', async () => {
  const native = libraryNative({
    videos: [{ video_id: 'v1', original_filename: 'a.mp4', source_url: 'https://www.tiktok.com/@a/video/1', status: 'ready', frames: [{ time_seconds: 0, path: '/e/f.jpg' }], imported_at: '2026-01-01T00:00:00Z' }],
    overrides: {
      bundled_deno_path: '/app/deno',
      create_download_workspace: '/acct/downloads/1',
      'plugin:shell|execute': ({ args }) => (args.includes('--skip-download')
        ? { code: 0, stdout: 'KV_PRE:20\t"Clip"\n', stderr: '' }
        : { code: 1, stdout: '', stderr: 'ERROR: [generic] Unable to download webpage: HTTP Error 403: Forbidden' }),
    },
  });
  const { page, consoleLines } = await openAt(native, 'library');
  await page.click('#library-import');
  await page.click('#import-url-button');
  assert.equal(await page.textContent('#import-status'), 'Paste at least one URL.');
  await page.fill('#import-urls', '  \r\n\n');
  await page.click('#import-url-button');
  assert.equal(await page.textContent('#import-status'), 'Paste at least one URL.');

  await page.fill('#import-urls', 'https://tiktok.com/@a/video/1/?utm_source=x\n--exec=touch /tmp/x\r\nhttps://host.example/v');
  // A second press while the batch runs does nothing.
  await page.evaluate(() => {
    document.querySelector('#import-url-button').click();
    document.querySelector('#import-url-button').click();
  });
  await page.waitForSelector('#import-status.success');
  const [known, refused, blocked] = await cards(page);
  assert.deepEqual(known, { name: 'https://tiktok.com/@a/video/1/?utm_source=x', message: 'This video has already been imported.', width: '100%', buttons: ['Open Video'] });
  assert.equal(refused.message, 'Error: Kelvaro does not support downloads from this website. Try a YouTube, TikTok, Instagram, Facebook, or other supported video URL.');
  assert.equal(blocked.message, 'Error: The video host blocked this download. Kelvaro could not retrieve this video. Try again shortly or update the desktop downloader.');
  const style = await page.$eval('#import-progress .import-progress-card:nth-child(3) .import-progress-message', (el) => [getComputedStyle(el).color, getComputedStyle(el).fontWeight]);
  assert.deepEqual(style, ['rgb(220, 38, 38)', '600']);
  assert.equal(await page.textContent('#import-status'), 'URL import processing finished.');
  const runs = native.callsOf('plugin:shell|execute');
  assert.equal(runs.length, 2, 'one probe and one download, for the last address only');
  assert.ok(runs.every((run) => run.args.at(-1) === 'https://host.example/v'));
  assert.ok(consoleLines.some((line) => line.startsWith('yt-dlp URL import failed')));
  assert.equal(native.callsOf('bundled_deno_path').length, 2, 'asked for every address that gets that far');
  assert.equal(native.callsOf('import_local_video').length, 0);
});

const inboxItems = [
  { inbox_uuid: 'in-1', status: 'pending', source_url: 'https://x.example/new', title: 'A very long title that goes on and on and on and on and on until it is cut off', platform: 'TikTok', created_at: '2024-05-01 10:00:00' },
  { inbox_uuid: 'in-2', status: 'failed', source_url: 'https://x.example/failed', error_code: 'Kelvaro could not download this video.', created_at: '2024-05-02 10:00:00' },
  { inbox_uuid: 'in-3', status: 'claimed', source_url: 'https://x.example/claimed', created_at: '2024-05-03 10:00:00' },
  { inbox_uuid: 'in-4', status: 'pending', source_url: 'https://www.x.example/known/', created_at: '2024-05-04 10:00:00' },
];

test('inbox rows, filters and sort; renaming and deleting a video', async () => {
  const native = libraryNative({
    inbox: inboxItems,
    videos: [
      { video_id: 'v1', original_filename: 'known.mp4', display_name: 'Known', source_url: 'https://x.example/known', status: 'tessary_ready', tessary: { t: 1 }, frames: [], duration_seconds: 65, width: 360, height: 640, imported_at: '2024-04-01T00:00:00Z', analysis_payment_source: 'user_api_key' },
      { video_id: 'v2', original_filename: 'b.mp4', status: 'prepare_failed', analysis_error: 'Error: ffprobe failed', frames: [], imported_at: null, prepared_at: null },
    ],
    overrides: { delete_local_video: ({ videoId }) => { native.store.videos = native.store.videos.filter((v) => v.video_id !== videoId); return { ok: true }; } },
  });
  const { page } = await openAt(native, 'library');
  await page.waitForSelector('.video-list');
  const rows = () => page.$$eval('.video-row', (items) => items.map((row) => row.dataset.videoRow || `inbox:${row.dataset.inboxRow}`));
  assert.deepEqual(await rows(), ['inbox:in-3', 'inbox:in-2', 'inbox:in-1', 'v1', 'v2']);
  assert.deepEqual(await page.$$eval('[data-library-filter]', (tabs) => tabs.map((tab) => [tab.textContent, tab.classList.contains('active')])),
    [['All Videos', true], ['New (3)', false], ['Analyzed', false]]);
  const inbox = await page.$eval('[data-inbox-row="in-1"]', (row) => ({
    title: row.querySelector('.video-name').textContent,
    thumb: row.querySelector('.thumb').textContent,
    badges: [...row.querySelectorAll('.badge')].map((b) => b.textContent),
    analyze: row.querySelector('[data-inbox-action="analyze"]').disabled,
  }));
  assert.equal(inbox.title, 'A very long title that goes on and on and on and on and on until it is…');
  assert.deepEqual([inbox.thumb, inbox.badges, inbox.analyze], ['INBOX', ['New', 'Video Inbox'], false]);
  assert.deepEqual(await page.$$eval('[data-inbox-action="analyze"]', (b) => b.map((x) => [x.textContent, x.disabled])),
    [['Analyze', true], ['Retry', false], ['Analyze', false]]);
  assert.equal(await page.textContent('[data-inbox-row="in-2"] .inline-error'), 'Kelvaro could not download this video.');
  const known = await page.$eval('[data-video-row="v1"]', (row) => ({
    meta: [...row.querySelectorAll('.video-meta')].map((m) => m.textContent),
    badges: [...row.querySelectorAll('.badge')].map((b) => b.textContent),
    actions: [...row.querySelectorAll('.video-actions button')].map((b) => b.textContent),
  }));
  assert.equal(known.meta[0], 'known.mp4 · 1:05 · 360×640 · 0 frames');
  assert.deepEqual(known.badges, ['Tessary ready', 'URL import', 'Your API key']);
  assert.deepEqual(known.actions, ['View Tessary', 'Reanalyze', 'Rename', 'Delete']);
  assert.equal(await page.textContent('[data-video-row="v2"] .video-meta:nth-child(3)'), 'Date Added: Not recorded');
  assert.deepEqual(await page.$$eval('[data-video-row="v2"] .video-actions button', (b) => b.map((x) => x.textContent)), ['Retry preparation', 'Rename', 'Delete']);

  await page.selectOption('#library-sort', 'oldest');
  assert.deepEqual(await rows(), ['v2', 'v1', 'inbox:in-1', 'inbox:in-2', 'inbox:in-3']);
  await page.click('[data-library-filter="analyzed"]');
  assert.deepEqual(await rows(), ['v1']);
  await page.click('[data-library-filter="new"]');
  assert.deepEqual(await rows(), ['v2', 'inbox:in-1', 'inbox:in-2', 'inbox:in-3']);
  await page.click('[data-library-filter="all"]');

  // Rename: spaces folded and trimmed; blank and too long refused.
  const answers = ['   ', 'x'.repeat(201), '  New   name\there  '];
  page.on('dialog', (dialog) => (dialog.type() === 'prompt' ? dialog.accept(answers.shift()) : dialog.accept()));
  await page.click('[data-video-row="v1"] [data-video-action="rename"]');
  await waitFor(() => page.textContent('#library-status').then((t) => t === 'Video title cannot be blank.'), 'blank refusal');
  await page.click('[data-video-row="v1"] [data-video-action="rename"]');
  await waitFor(() => page.textContent('#library-status').then((t) => t === 'Video title must be 200 characters or fewer.'), 'long refusal');
  await page.click('[data-video-row="v1"] [data-video-action="rename"]');
  await waitFor(() => page.textContent('#library-status').then((t) => t === 'Video title updated. The stored video filename was not changed.'), 'rename');
  assert.equal(native.callsOf('save_local_video').at(-1).video.display_name, 'New name here');
  assert.equal(await page.textContent('[data-video-row="v1"] .video-name'), 'New name here');

  await page.click('[data-video-row="v2"] [data-video-action="delete"]');
  await waitFor(async () => (await rows()).length === 4, 'the deleted row to go');
  assert.deepEqual(native.callsOf('delete_local_video'), [{ videoId: 'v2' }]);

  // Remove archives the entry; an inbox entry already imported is never claimed.
  native.set({ desktop_video_inbox_status: { ok: true } });
  await page.click('[data-inbox-row="in-1"] [data-inbox-action="remove"]');
  await waitFor(() => native.callsOf('desktop_video_inbox_status').length === 1, 'the archive');
  assert.deepEqual(native.callsOf('desktop_video_inbox_status')[0], { inboxUuid: 'in-1', status: 'archived', tessaryUuid: null, errorCode: null });
});

const READY = {
  video_id: 'v1', original_filename: 'clip.mp4', display_name: 'Clip', stored_path: '/acct/videos/v1.mp4', duration_seconds: 12,
  status: 'ready', frames: [{ time_seconds: 1, path: '/acct/evidence/v1/frame_01.jpg' }], imported_at: '2026-01-01T00:00:00Z',
};

function analysisNative(overrides) {
  return libraryNative({
    videos: [READY],
    overrides: {
      quote_video_analysis: { ok: true, duration_seconds: 12, quote: { credits_required: 4 } },
      authorize_video_analysis: { ok: true, request_uuid: 'r1', authorization: { payment_source: 'credits' } },
      transcribe_video_audio: { ok: true },
      remove_analysis_audio: { ok: true, removed: true },
      create_video_analysis: { ok: true, job: {} },
      sync_video_analysis: { ...READY, status: 'analyzing' },
      ...overrides,
    },
  });
}

test('the analysis flow: a credit shortage, a free quote, a quote without a figure and a double click', async () => {
  // Credit shortage at authorisation: the message and "Buy Credits".
  let native = analysisNative({ authorize_video_analysis: () => { throw 'KV_INSUFFICIENT_CREDITS::Insufficient AI credits. Current balance: 2'; } });
  let session = await openAt(native, 'library');
  let confirms = [];
  session.page.on('dialog', (dialog) => { confirms.push(dialog.message()); dialog.accept(); });
  await session.page.click('[data-video-action="analyze"]');
  await session.page.waitForSelector('#library-status.error');
  assert.equal(await session.page.textContent('#library-status'), 'Insufficient AI credits. Current balance: 2 Buy Credits');
  assert.equal(await session.page.getAttribute('#library-status button', 'data-commerce-link'), 'credits');
  assert.equal(confirms[0], 'Analyze “Clip”?\n\nVideo duration: 0:12.\nRequired Kelvaro credits: 4.\n\nContinue?');
  await session.context.close();

  // A free quote: the zero-charge line, then the queued text naming the allowance.
  native = analysisNative({
    quote_video_analysis: { ok: true, duration_seconds: 12, quote: { payment_source: 'free_allowance', credits_required: 4 } },
    authorize_video_analysis: { ok: true, request_uuid: 'r1', authorization: { payment_source: 'free_allowance' } },
  });
  session = await openAt(native, 'library');
  confirms = [];
  session.page.on('dialog', (dialog) => { confirms.push(dialog.message()); dialog.accept(); });
  // Two clicks before the first answer: one quote, one authorisation.
  await session.page.waitForSelector('[data-video-action="analyze"]');
  await session.page.evaluate(() => {
    const button = document.querySelector('[data-video-action="analyze"]');
    button.click();
    button.click();
  });
  await session.page.waitForSelector('#library-status.success');
  assert.equal(await session.page.textContent('#library-status'), 'Analysis queued using your free analysis allowance. The background worker is processing it.');
  assert.match(confirms[0], /This will use your free analysis allowance\. Kelvaro credit charge: 0 credits\./);
  assert.equal(native.callsOf('quote_video_analysis').length, 1);
  assert.equal(native.callsOf('authorize_video_analysis').length, 1);
  assert.equal(confirms.length, 1);
  await session.context.close();

  // A quote without a figure: refused before any authorisation.
  native = analysisNative({ quote_video_analysis: { ok: true, quote: { pricing: {} } } });
  session = await openAt(native, 'library');
  session.page.on('dialog', (dialog) => dialog.accept());
  await session.page.click('[data-video-action="analyze"]');
  await session.page.waitForSelector('#library-status.error');
  assert.equal(await session.page.textContent('#library-status'), 'Error: Kelvaro returned a price quote without an exact credit requirement. Analysis was not authorized.');
  assert.equal(native.callsOf('authorize_video_analysis').length, 0);
  await session.context.close();
});

test('the sidebar works while a tool run is pending', async () => {
  let finish;
  const native = libraryNative({
    overrides: {
      'plugin:dialog|open': ['/home/me/slow.mp4'],
      'plugin:shell|execute': () => new Promise((resolve) => { finish = resolve; }),
    },
  });
  const { page } = await openAt(native, 'library');
  await page.click('#library-import');
  await page.click('#import-choose');
  await waitFor(() => typeof finish === 'function', 'the tool run to start');
  await page.click('.sidebar [data-route="blueprints"]');
  assert.equal(await page.textContent('#page .page-title'), 'Blueprints');
  await page.click('.sidebar [data-route="library"]');
  assert.equal(await page.textContent('#page .page-title'), 'Video Library');
  finish({ code: 1, stdout: '', stderr: 'stopped' });
  await waitFor(() => page.evaluate(() => true), 'the page to stay alive');
});

test('a library larger than one slice: every row in order once settled; a refreshed panel updates, an unchanged one stays open', async () => {
  const videos = Array.from({ length: 45 }, (_, i) => ({
    video_id: `v${i}`, original_filename: `clip-${i}.mp4`, status: 'tessary_ready', tessary: { t: i }, frames: [],
    imported_at: new Date(Date.UTC(2026, 0, 1, 0, i)).toISOString(),
  }));
  const blueprint = (id, video) => ({ blueprint_id: id, source_video_ids: [video], created_at: '2026-02-01T00:00:00Z', blueprint: { title: `Plan ${id}` } });
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  const native = libraryNative({
    videos, inbox: inboxItems,
    overrides: { list_local_blueprints: [blueprint('b1', 'v3')], thumbnail_data_url: async () => { await gate; return null; } },
  });
  const { page, pageErrors } = await openAt(native, 'library');
  await page.waitForSelector('.video-list[data-rows-complete]');
  const expected = [...videos.map((v) => v.video_id).reverse(), ...['in-4', 'in-3', 'in-2', 'in-1'].map((id) => `inbox:${id}`)];
  assert.deepEqual(await page.$$eval('.video-row', (items) => items.map((row) => row.dataset.videoRow || `inbox:${row.dataset.inboxRow}`)), expected);
  await page.click('[data-tessary-work="v3"] summary');
  native.set({ list_local_blueprints: [blueprint('b1', 'v3'), blueprint('b2', 'v7')] });
  release();
  await page.waitForSelector('[data-tessary-work="v7"] details');
  assert.equal(await page.$eval('[data-tessary-work="v3"] details', (details) => details.open), true);
  assert.equal(await page.textContent('[data-tessary-work="v7"] .work-title'), 'Plan b2');
  assert.equal(await page.$$eval('.video-row', (items) => items.length), expected.length);
  assert.deepEqual(pageErrors, []);
});

test('thumbnails arrive scaled to cover their frame at the screen density; one that cannot be read shows as it was', async () => {
  const maker = await harness.open();
  const portrait = await maker.page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 768;
    canvas.height = 1365;
    const context = canvas.getContext('2d');
    context.fillStyle = '#c33';
    context.fillRect(0, 0, 768, 1365);
    return canvas.toDataURL('image/jpeg', 0.8);
  });
  await maker.context.close();
  const broken = 'data:image/jpeg;base64,AAAA';
  const videos = [{ video_id: 'v1', display_name: 'Tall', status: 'ready', frames: [] }, { video_id: 'v2', display_name: 'Broken', status: 'ready', frames: [] }];
  for (const [width, deviceScaleFactor, natural] of [[1280, 1, [120, 214]], [1100, 1, [120, 214]], [1280, 2, [240, 427]]]) {
    const native = libraryNative({ videos, overrides: { thumbnail_data_url: ({ videoId }) => (videoId === 'v1' ? portrait : broken) } });
    const { page, context, pageErrors } = await harness.open({ native, viewport: { width, height: 820 }, deviceScaleFactor });
    await page.waitForSelector('.app-shell');
    await page.click('.sidebar [data-route="library"]');
    await page.waitForFunction(() => document.querySelector('[data-thumb="v1"]')?.complete && document.querySelector('[data-thumb="v2"]')?.getAttribute('src'));
    const [tall, unreadable] = await page.evaluate(() => ['v1', 'v2'].map((id) => {
      const image = document.querySelector(`[data-thumb="${id}"]`);
      const frame = image.parentElement.getBoundingClientRect();
      return {
        source: image.getAttribute('src').slice(0, 23),
        natural: [image.naturalWidth, image.naturalHeight],
        covers: image.naturalWidth >= frame.width * devicePixelRatio && image.naturalHeight >= frame.height * devicePixelRatio,
      };
    }));
    const label = `${width} px at ${deviceScaleFactor}x`;
    assert.equal(tall.source.startsWith('blob:'), true, label);
    assert.deepEqual([tall.natural, tall.covers], [natural, true], label);
    assert.equal(unreadable.source, broken.slice(0, 23), label);
    assert.deepEqual(pageErrors, [], label);
    await context.close();
  }
});

test('markup in every record, inbox and answer value shows as text and runs nothing', async () => {
  const native = libraryNative({
    inbox: [{ inbox_uuid: EVIL, status: 'failed', source_url: EVIL, title: EVIL, platform: EVIL, created_at: EVIL, error_code: EVIL }],
    videos: [{
      video_id: EVIL, original_filename: EVIL, display_name: EVIL, source_url: `https://x.example/${EVIL}`, status: EVIL,
      analysis_error: EVIL, analysis_payment_source: EVIL, frames: [], imported_at: EVIL, width: EVIL, height: EVIL,
    }, {
      video_id: 'ok', display_name: 'Fine', status: 'tessary_ready', tessary: { a: 1 }, frames: [],
    }],
    overrides: {
      list_local_blueprints: [{ blueprint_id: EVIL, source_video_ids: ['ok'], product_service_name: EVIL, created_at: EVIL, blueprint: { title: EVIL } }],
      list_local_production_guides: [{ production_guide_id: EVIL, blueprint_id: EVIL, name: EVIL, platform_name: EVIL, guide_type: EVIL }],
      thumbnail_data_url: 'javascript:alert(1)',
    },
  });
  const { page, pageErrors } = await openAt(native, 'library');
  await page.waitForSelector('[data-tessary-work="ok"] details');
  const seen = await page.evaluate(() => ({
    pwned: window.__pwned,
    images: [...document.querySelectorAll('#page img')].map((img) => img.getAttribute('src')),
    text: document.querySelector('#page').innerText,
  }));
  assert.equal(seen.pwned, undefined);
  assert.deepEqual(seen.images.filter(Boolean), []);
  assert.ok(seen.text.includes(EVIL));
  assert.equal(await page.$$eval('#page [onerror]', (items) => items.length), 0);
  assert.deepEqual(pageErrors, []);
});

test('screenshots of the import view and the library at the layout sizes', async () => {
  const dir = screenshotDir();
  for (const width of [1280, 1250, 1200, 1100, 1050, 780, 760, 620, 600]) {
    const viewport = { width, height: 820 };
    const native = libraryNative({ inbox: inboxItems.slice(0, 2), videos: [READY, { ...READY, video_id: 'v2', status: 'tessary_ready', tessary: {}, source_url: 'https://www.tiktok.com/@someone/video/123456789012345678?lang=en' }] });
    const { page, context } = await openAt(native, 'library', viewport);
    await page.waitForSelector('.video-list');
    await page.screenshot({ path: join(dir, `library-${width}.png`), fullPage: true });
    await page.click('#library-import');
    await page.screenshot({ path: join(dir, `import-${width}.png`), fullPage: true });
    await context.close();
  }
});
