// The Video Library with a large library in headless Chromium, on the page tests' harness:
// from the "Video Library" click until the view has settled (rows, thumbnails, related work),
// then a scroll to the bottom and back. Reports the time to settle and the longest long task
// ('longtask' entries) of each phase. Usage: node library-chromium.mjs [VIDEOS]
import { startHarness, NativeDouble, signedInAccount } from '../../ui/test/browser/harness.js';
import { libraryRecords, THUMBNAIL } from './library-records.mjs';

const count = Number(process.argv[2] ?? 2000);
const { videos, inbox, blueprints, guides } = libraryRecords(count);
const harness = await startHarness();
try {
  let guideLists = 0;
  const native = new NativeDouble(signedInAccount({
    list_local_videos: videos,
    desktop_video_inbox: { items: inbox },
    list_local_blueprints: blueprints,
    list_local_production_guides: () => { guideLists += 1; return guides; },
    thumbnail_data_url: THUMBNAIL,
  }));
  const { page, context } = await harness.open({ native, viewport: { width: 1280, height: 820 } });
  await page.waitForSelector('.app-shell', { timeout: 300000 });
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ type: 'longtask' });
  });
  const started = await page.evaluate(() => performance.now());
  await page.click('.sidebar [data-route="library"]', { timeout: 300000 });
  await page.waitForSelector('.video-list[data-rows-complete]', { timeout: 300000 });
  const rowsAt = await page.evaluate(() => performance.now());
  const before = guideLists;
  await page.waitForFunction(() => [...document.querySelectorAll('img[data-thumb]')].every((img) => img.hasAttribute('src')), null, { timeout: 600000, polling: 100 });
  while (guideLists === before) await new Promise((resolve) => setTimeout(resolve, 20));
  const settled = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())))));
  const scrollStart = await page.evaluate(() => performance.now());
  await page.evaluate(async () => {
    const content = document.querySelector('.content');
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    for (const target of [content.scrollHeight, 0]) {
      const from = content.scrollTop;
      for (let step = 1; step <= 120; step += 1) {
        content.scrollTop = from + ((target - from) * step) / 120;
        await frame();
      }
    }
  });
  const scrollEnd = await page.evaluate(() => performance.now());
  const tasks = await page.evaluate(() => window.__longTasks);
  const rows = await page.$$eval('.video-row', (items) => items.length);
  const longest = (from, to) => Math.max(0, ...tasks.filter((t) => t.start >= from && t.start < to).map((t) => t.duration));
  console.log(JSON.stringify({
    videos: count, rows,
    all_rows_in_page_ms: Math.round(rowsAt - started),
    settled_ms: Math.round(settled - started),
    longest_task_to_settle_ms: Math.round(longest(started, settled)),
    scroll_ms: Math.round(scrollEnd - scrollStart),
    longest_task_scroll_ms: Math.round(longest(scrollStart, scrollEnd)),
    long_tasks: tasks.length,
    over_100ms: tasks.filter((t) => t.duration > 100).map((t) => ({ at_ms: Math.round(t.start - started), ms: Math.round(t.duration) })),
  }, null, 2));
  await context.close();
} finally {
  await harness.close();
}
