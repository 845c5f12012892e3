// Blueprint screens in headless Chromium on the page tests' harness:
// - the Blueprints list with 500 Blueprints and 1,000 guides: from the "Blueprints" click until
//   it has settled, then a scroll to the bottom and back; the longest long task of each phase;
// - the Blueprint view of a 40-scene Blueprint (about 150 KB): from the "View Blueprint" click to
//   its first painted frame (the first task after the rendering update of the first animation
//   frame: that frame's style, layout and paint done), beside the same final markup and style
//   sheet put into a plain page, alternating, medians of RUNS opens; the time to the first
//   animation-frame callback (before that frame's style and layout) is shown beside it.
//   Usage: node blueprints-chromium.mjs [RUNS]
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { startHarness, NativeDouble, signedInAccount } from '../../ui/test/browser/harness.js';
import { blueprintRecord as record } from './blueprint-records.mjs';

const runs = Number(process.argv[2] ?? 11);
// Waits until the page has asked nothing of the native side for half a second, so the list's
// reloads are not inside the measured frame.
let quiet;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
// In the page: {first, painted} ms from START to the first animation-frame callback and to the
// first task after that frame's rendering update (a message posted from the callback).
const FRAME_TIMES = `(start, resolve) => requestAnimationFrame(() => {
  const first = performance.now() - start;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => resolve({ first, painted: performance.now() - start });
  channel.port2.postMessage(null);
})`;

const harness = await startHarness();
try {
  const big = record(0, 40);
  const many = [big, ...Array.from({ length: 499 }, (_, i) => record(i + 1, 3))];
  const guides = Array.from({ length: 1000 }, (_, i) => ({ production_guide_id: `g-${i}`, blueprint_id: `bp-${i % 500}`, blueprint_title: 'B', guide_type: 'ai_platform', platform_key: 'capcut', platform_name: 'CapCut', created_at: '2026-02-01T00:00:00Z' }));
  const native = new NativeDouble(signedInAccount({
    list_local_blueprints: many, list_local_production_guides: guides,
    script_review_request: { jobs: [] }, list_local_videos: Array.from({ length: 50 }, (_, i) => ({ video_id: `v-${i}`, display_name: `Video ${i}`, status: 'tessary_ready', tessary: {} })),
  }));
  const { page, context } = await harness.open({ native, viewport: { width: 1280, height: 820 } });
  quiet = async () => {
    let count = -1;
    while (count !== native.calls.length) {
      count = native.calls.length;
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  };
  await page.waitForSelector('.app-shell', { timeout: 300000 });
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => { for (const entry of list.getEntries()) window.__longTasks.push({ start: entry.startTime, duration: entry.duration }); }).observe({ type: 'longtask' });
  });
  const started = await page.evaluate(() => performance.now());
  // A loaded machine can hold the page past the click's default 10 s wait for its answer.
  await page.click('.sidebar [data-route="blueprints"]', { timeout: 300000 });
  await page.waitForSelector('.bp-card', { timeout: 300000 });
  const settled = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())))));
  const scrollStart = settled;
  await page.evaluate(async () => {
    const content = document.querySelector('.content');
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    for (const target of [content.scrollHeight, 0]) {
      const from = content.scrollTop;
      for (let step = 1; step <= 120; step += 1) { content.scrollTop = from + ((target - from) * step) / 120; await frame(); }
    }
  });
  const scrollEnd = await page.evaluate(() => performance.now());
  const tasks = await page.evaluate(() => window.__longTasks);
  const longest = (from, to) => Math.max(0, ...tasks.filter((t) => t.start >= from && t.start < to).map((t) => t.duration));

  const css = readdirSync(join(harness.outdir, 'assets')).find((name) => name.endsWith('.css'));
  const sheet = readFileSync(join(harness.outdir, 'assets', css), 'utf8');
  const plain = await context.newPage();
  await plain.goto(`${harness.origin}/assets/${css}`);
  const views = [];
  const plains = [];
  for (let run = 0; run < runs; run += 1) {
    // Headless Chromium gives frames late to the page that is not in front, which would time
    // the frame scheduler rather than the view: each side is brought to front before its open.
    await page.bringToFront();
    await page.evaluate(() => { document.querySelector('.sidebar [data-route="blueprints"]').click(); });
    await page.waitForSelector('[data-bp-view="bp-0"]', { timeout: 300000 });
    await quiet();
    views.push(await page.evaluate(`new Promise((resolve) => {
      const t0 = performance.now();
      document.querySelector('[data-bp-view="bp-0"]').click();
      (${FRAME_TIMES})(t0, resolve);
    })`));
    // The final markup: once the page has settled, so work that follows the view's first frame
    // (removing the previous screen, the view's own reloads) is done.
    await quiet();
    const markup = await page.evaluate(() => document.documentElement.outerHTML.replace(/<script[\s\S]*?<\/script>/g, ''));
    await plain.bringToFront();
    const html = markup.replace(/<link[^>]*stylesheet[^>]*>/g, `<style>${sheet}</style>`);
    plains.push(await plain.evaluate(`new Promise((resolve) => {
      const html = ${JSON.stringify(html)};
      const t0 = performance.now();
      document.documentElement.innerHTML = html;
      (${FRAME_TIMES})(t0, resolve);
    })`));
  }
  if (process.env.KELVARO_BENCH_PROFILE) {
    await page.evaluate(() => { document.querySelector('.sidebar [data-route="blueprints"]').click(); });
    await page.waitForSelector('[data-bp-view="bp-0"]', { timeout: 300000 });
    await quiet();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    await cdp.send('Profiler.start');
    await page.evaluate(() => new Promise((resolve) => { document.querySelector('[data-bp-view="bp-0"]').click(); requestAnimationFrame(resolve); }));
    const { profile } = await cdp.send('Profiler.stop');
    const self = new Map();
    const dt = profile.timeDeltas;
    profile.samples.forEach((id, i) => {
      const node = profile.nodes.find((n) => n.id === id);
      const name = `${node.callFrame.functionName || '(anon)'} ${node.callFrame.url.split('/').pop()}:${node.callFrame.lineNumber}`;
      self.set(name, (self.get(name) || 0) + (dt[i] || 0) / 1000);
    });
    console.error([...self].sort((a, b) => b[1] - a[1]).slice(0, 15).map(([n, ms]) => `${ms.toFixed(1)} ${n}`).join('\n'));
  }
  const painted = (list) => median(list.map((item) => item.painted));
  const first = (list) => median(list.map((item) => item.first));
  const viewSize = await page.evaluate(() => document.getElementById('page').innerHTML.length);
  console.log(JSON.stringify({
    list: { blueprints: many.length, guides: guides.length, settled_ms: Math.round(settled - started), longest_task_to_settle_ms: Math.round(longest(started, settled)), longest_task_scroll_ms: Math.round(longest(scrollStart, scrollEnd)), over_100ms: tasks.filter((t) => t.duration > 100).length },
    view: {
      scenes: 40, record_bytes: JSON.stringify(big).length, markup_chars: viewSize,
      click_to_painted_frame_ms: Math.round(painted(views)), plain_page_painted_ms: Math.round(painted(plains)), ratio: Number((painted(views) / painted(plains)).toFixed(2)),
      click_to_first_frame_callback_ms: Math.round(first(views)), plain_page_first_frame_callback_ms: Math.round(first(plains)), ratio_first_frame_callback: Number((first(views) / first(plains)).toFixed(2)),
    },
  }, null, 2));
  await context.close();
} finally {
  await harness.close();
}
