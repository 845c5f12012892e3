// The Video Library with a large library in Kelvaro's real window (the test build's window
// program against the loopback double, driven through WebKitWebDriver): sign in once, seed the
// account's stores, start again signed in, then from the "Video Library" click until the view has
// settled (every row in, thumbnails, related work) and through a scroll to the bottom and back.
// WebKit may lack 'longtask', so the figure is the longest gap between animation frames.
// Run by bench/page_views/run under a private display, session bus and Secret Service.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { BIN, openWindow, signIn, startDouble } from '../../ui/test/window/harness.js';
import { libraryRecords } from './library-records.mjs';

const count = Number(process.argv[2] ?? 2000);
const double = await startDouble();
try {
  let window = await openWindow({ double });
  await signIn(window.session);
  await window.close();

  const appData = join(process.env.XDG_DATA_HOME, 'ai.kelvaro.desktop');
  const scope = JSON.parse(readFileSync(join(appData, 'desktop-state.json'), 'utf8')).local_account_scope;
  const account = join(appData, 'accounts', scope);
  const { videos, blueprints, guides } = libraryRecords(count);
  const thumbnail = join(account, 'evidence', 'thumb.jpg');
  mkdirSync(join(account, 'evidence'), { recursive: true });
  execFileSync(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=gray:s=90x160', '-frames:v', '1', thumbnail]);
  for (const video of videos) video.thumbnail_path = thumbnail;
  writeFileSync(join(account, 'library.json'), JSON.stringify(videos, null, 2));
  writeFileSync(join(account, 'blueprints.json'), JSON.stringify(blueprints.map((b) => ({
    blueprint_id: b.blueprint_id, blueprint_job_uuid: `job-${b.blueprint_id}`, title: b.blueprint.title, created_at: b.created_at,
    source_video_ids: b.source_video_ids, source_video_names: b.source_video_names, product_service_id: null,
    product_service_name: b.product_service_name, format_id: null, format_name: null, script_review: null, blueprint: b.blueprint, references: null,
  })), null, 2));
  writeFileSync(join(account, 'production-guides.json'), JSON.stringify(guides.map((g) => ({
    ...g, product_service_name: 'Desk lamp', product_service_url: null, platform_name: null, visual_preferences: null,
    references: null, job_uuid: `job-${g.production_guide_id}`, guide: {},
  })), null, 2));

  window = await openWindow({ double });
  const { session } = window;
  try {
    await session.waitFor("document.querySelector('.app-shell aside.sidebar') !== null", { timeoutMs: 120000 });
    await session.execute(`window.__gaps = { max: 0, last: 0, phase: 'idle', settle: 0, scroll: 0 };
      const tick = (now) => { const g = window.__gaps; if (g.last && g.phase !== 'idle') g[g.phase] = Math.max(g[g.phase], now - g.last); g.last = now; requestAnimationFrame(tick); };
      requestAnimationFrame(tick);`);
    const started = await session.execute(`window.__gaps.phase = 'settle'; window.__t0 = performance.now();
      document.querySelector('.sidebar [data-route="library"]').click(); return window.__t0;`);
    await session.waitFor(`(() => { const list = document.querySelector('.video-list[data-rows-complete]');
      return !!list && [...document.querySelectorAll('img[data-thumb]')].every((img) => img.getAttribute('src'))
        && document.querySelectorAll('[data-tessary-work] details').length > 0; })()`, { timeoutMs: 300000 });
    const settled = await session.executeAsync(`const done = arguments[arguments.length - 1];
      setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now()))), 500);`);
    await session.executeAsync(`const done = arguments[arguments.length - 1];
      (async () => { window.__gaps.phase = 'scroll'; const content = document.querySelector('.content');
        const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
        for (const target of [content.scrollHeight, 0]) { const from = content.scrollTop;
          for (let step = 1; step <= 120; step += 1) { content.scrollTop = from + ((target - from) * step) / 120; await frame(); } }
        window.__gaps.phase = 'idle'; done(null); })();`);
    const gaps = await session.execute('return window.__gaps;');
    console.log(JSON.stringify({
      window: 'real', videos: count, settled_ms: Math.round(settled - started),
      longest_frame_gap_to_settle_ms: Math.round(gaps.settle), longest_frame_gap_scroll_ms: Math.round(gaps.scroll),
    }, null, 2));
  } finally {
    await window.close();
  }
} finally {
  await double.stop();
}
