// The local image loader of the CapCut views in a real page: four workers at most, one request
// per picture across redraws, the thumbnail's fallback to the stored file, and the oldest of
// more than 120 pictures dropped from the cache.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, waitFor } from './harness.js';
import { loadModules } from './modules.js';

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

async function openLoader(handlers) {
  const native = new NativeDouble({ restore_session: { authenticated: false }, ...handlers });
  const opened = await harness.open({ native });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, ['src/capcut/capcut-images.js']);
  return { ...opened, native };
}

// Draws markup into a fresh container and runs the loader on it; answers when it settled.
const hydrate = (page, markup) => page.evaluate(async (html) => {
  let box = document.getElementById('images');
  if (!box) {
    box = document.createElement('div');
    box.id = 'images';
    document.body.appendChild(box);
  }
  box.innerHTML = html;
  await window.__kv.hydrateCapcutImages(box);
}, markup);

test('four workers load the shown pictures once each; a failed thumbnail falls back or says so', async () => {
  let running = 0;
  let most = 0;
  const { page, context, native } = await openLoader({
    capcut_scene_thumbnail: async ({ assetUuid }) => {
      running += 1;
      most = Math.max(most, running);
      await new Promise((resolve) => { setTimeout(resolve, 20); });
      running -= 1;
      if (assetUuid.startsWith('bad')) throw 'Scene preview returned no image.';
      return { data_url: PIXEL };
    },
    local_image_data_url: ({ path }) => {
      if (path.includes('missing')) throw 'Invalid local image path.';
      return PIXEL;
    },
  });
  try {
    const thumbs = Array.from({ length: 8 }, (_, i) => `<img data-cc-thumbnail="a${i}" data-cc-time="${i}.5">`).join('');
    await hydrate(page, `${thumbs}
      <img id="same-time" data-cc-thumbnail="a1" data-cc-time="1.5000">
      <img id="no-time" data-cc-thumbnail="z">
      <img id="fallback" data-cc-thumbnail="bad1" data-cc-time="2" data-local-image="/store/frame.jpg">
      <img id="broken" data-cc-thumbnail="bad2">
      <img id="plain" data-local-image="/store/ref.jpg">
      <div class="hidden"><img id="tucked" data-local-image="/store/hidden.jpg"></div>
      <img id="done" data-local-image="/store/done.jpg" data-cc-loaded>`);
    assert.ok(most <= 4 && most >= 2, `at most four at once (${most})`);
    const thumbnailCalls = native.callsOf('capcut_scene_thumbnail');
    assert.equal(thumbnailCalls.filter((args) => args.assetUuid === 'a1').length, 1, 'one request per asset and time');
    assert.deepEqual(thumbnailCalls.find((args) => args.assetUuid === 'z'), { assetUuid: 'z', sourceTime: 0 });
    assert.deepEqual(native.callsOf('local_image_data_url').map((args) => args.path).sort(), ['/store/frame.jpg', '/store/ref.jpg']);
    const shown = await page.evaluate(() => [...document.querySelectorAll('#images img')].map((img) => [img.id, img.getAttribute('src') !== null, img.classList.contains('hidden')]));
    assert.deepEqual(shown.filter(([id]) => id), [
      ['same-time', true, false], ['no-time', true, false], ['fallback', true, false], ['broken', false, true],
      ['plain', true, false], ['tucked', false, false], ['done', false, false],
    ]);
    assert.equal(await page.$eval('#broken + .cc-preview-unavailable', (note) => note.textContent), 'Preview unavailable');

    // A redraw of the same pictures asks nothing again, except the failed one.
    const before = native.calls.length;
    await hydrate(page, '<img data-cc-thumbnail="a3" data-cc-time="3.5"><img data-local-image="/store/ref.jpg"><img data-cc-thumbnail="bad2">');
    assert.deepEqual(native.calls.slice(before).map((call) => call.cmd), ['capcut_scene_thumbnail']);
  } finally {
    await context.close();
  }
});

test('the cache drops its oldest picture once it holds more than 120', async () => {
  const { page, context, native } = await openLoader({ local_image_data_url: PIXEL });
  try {
    const markup = (from, to) => Array.from({ length: to - from }, (_, i) => `<img data-local-image="/store/p${from + i}.jpg">`).join('');
    await hydrate(page, markup(0, 122));
    assert.equal(native.callsOf('local_image_data_url').length, 122);
    assert.equal(await page.evaluate(() => window.__kv.imageDataCache.size), 121);
    await hydrate(page, '<img data-local-image="/store/p1.jpg"><img data-local-image="/store/p121.jpg">');
    assert.equal(native.callsOf('local_image_data_url').length, 122, 'kept pictures are not asked again');
    await hydrate(page, '<img id="oldest" data-local-image="/store/p0.jpg">');
    assert.equal(native.callsOf('local_image_data_url').length, 123);
    assert.deepEqual(native.callsOf('local_image_data_url').at(-1), { path: '/store/p0.jpg' });
    await waitFor(() => page.$eval('#oldest', (img) => img.complete && img.naturalWidth === 1), 'the re-requested picture');
  } finally {
    await context.close();
  }
});
