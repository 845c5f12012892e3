// The Video Library with a large library in the real window: the account's own store seeded with
// VIDEOS prepared videos (KELVARO_BENCH_VIDEOS, default 2000; ~20 KB Tessaries, a thumbnail file
// each made by the import's own frame line), 30 Video Inbox entries from the service double,
// 200 Blueprints and 200 guides pointing back at the videos. Each run goes to another screen,
// then clicks "Video Library" in the sidebar and records every requestAnimationFrame callback:
// the longest gap between two of them from the click until the view has settled (every row in
// the page, every thumbnail shown, the related work refreshed, then a second with no change),
// and while the list scrolls to the bottom and back a step per frame. WebKit has no 'longtask'
// entries, so a gap between animation frames is the measure of the longest task. Medians of RUNS
// opens (KELVARO_BENCH_RUNS, default 5) after one warming open; beside them the longest gap of
// the same window idle for 2 s before each click, which shows what the machine's load adds.
// On a machine without a GPU, WebKit's GL drawing runs in software (Mesa's llvmpipe) and is most
// of the scroll's cost; WEBKIT_SKIA_ENABLE_CPU_RENDERING=1 measures WebKit's CPU drawing instead.
// The Chromium side: library-chromium.mjs.
// Run through bench/page_views/run-library-window.
import { spawnSync } from 'node:child_process';
import { linkSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { BIN, openWindow, runIpc, startDouble } from '../../ui/test/window/harness.js';
import { evidenceFrameArgs } from '../../ui/src/library/tool-lines.js';
import { libraryRecords } from './library-records.mjs';
import { median } from './bare-reference.mjs';

const count = Number(process.env.KELVARO_BENCH_VIDEOS ?? 2000);
const runs = Number(process.env.KELVARO_BENCH_RUNS ?? 5);
const root = process.env.KELVARO_TEST_ROOT;
if (!root || !process.env.XDG_DATA_HOME) throw new Error('run through bench/page_views/run-library-window (private folders)');

function ffmpeg(args) {
  const run = spawnSync('ffmpeg', args, { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`ffmpeg: ${run.stderr}`);
}

// How many records a list command answers, through kelvaro-ipc (whose answer outgrows runIpc's
// buffer).
function listedCount(double, command) {
  const run = spawnSync(join(BIN, 'kelvaro-ipc'), ['--api-base', double.baseUrl, command, '-'], {
    input: '{}', encoding: 'utf8', maxBuffer: 1 << 30,
  });
  if (run.status !== 0) throw new Error(`${command}: ${run.error ?? ''}${run.stderr}`);
  return JSON.parse(run.stdout).length;
}

// The account's folder, made by the sign-in and the page's start.
function accountDir() {
  const accounts = join(process.env.XDG_DATA_HOME, 'ai.kelvaro.desktop/accounts');
  const found = readdirSync(accounts);
  if (found.length !== 1) throw new Error(`expected one account folder, found ${found.length}`);
  return join(accounts, found[0]);
}

// The store files as the program writes them, with paths inside the account's folder; every
// video's first evidence frame (its thumbnail) is a real file, one frame of a portrait clip made
// by the import's own frame line, and no two are alike, as with imported videos (the same image
// for every row would be decoded once).
function seedStore(dir, { videos, blueprints, guides }) {
  const clip = join(root, 'portrait.mp4');
  ffmpeg(['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
    `testsrc2=size=1080x1920:rate=30:duration=${Math.ceil(videos.length / 30) + 1}`, '-pix_fmt', 'yuv420p', '-preset', 'ultrafast', clip]);
  // The frame line, writing one frame per video instead of one.
  const frameArgs = evidenceFrameArgs(clip, 0, join(root, 'frame_%05d.jpg'));
  frameArgs[frameArgs.indexOf('-frames:v') + 1] = String(videos.length);
  ffmpeg(frameArgs);
  const stored = videos.map((video, i) => {
    const evidence = join(dir, 'evidence', video.video_id);
    mkdirSync(evidence, { recursive: true });
    const frames = video.frames.map((item, k) => ({ ...item, path: join(evidence, `frame_0${k + 1}.jpg`) }));
    linkSync(join(root, `frame_${String(i + 1).padStart(5, '0')}.jpg`), frames[0].path);
    return {
      ...video,
      stored_filename: `${video.video_id}.mp4`,
      stored_path: join(dir, 'videos', `${video.video_id}.mp4`),
      codec: 'h264', fps: 30, file_size_bytes: 5_000_000 + i * 1000, content_sha256: i.toString(16).padStart(64, '0'),
      frames, thumbnail_path: frames[0].path,
      prepared_at: new Date(Date.parse(video.imported_at) + 60e3).toISOString(),
      shot_boundaries: [2.5, 7, 12.25],
      ...(video.tessary ? { analyzed_at: new Date(Date.parse(video.imported_at) + 120e3).toISOString() } : {}),
    };
  });
  writeFileSync(join(dir, 'library.json'), JSON.stringify(stored, null, 2));
  // The records with the fields the stores require and the list answers leave out.
  const storedBlueprints = blueprints.map((item, i) => ({
    source_type: 'video', comparison_id: null, product_service_id: null, product_service_mode: null,
    format_id: null, format_name: 'Talking head', job_uuid: `job-bp-${i}`, ...item,
  }));
  const storedGuides = guides.map((item, i) => ({
    product_service_name: 'Desk lamp', product_service_url: null, platform_name: item.platform_key,
    job_uuid: `job-pg-${i}`, guide: { title: item.name }, ...item,
  }));
  writeFileSync(join(dir, 'blueprints.json'), JSON.stringify(storedBlueprints, null, 2));
  writeFileSync(join(dir, 'production-guides.json'), JSON.stringify(storedGuides, null, 2));
}

// In the page: from now on every animation frame's time, the first click's time, the time of
// the last change inside #page and how many thumbnails were set.
const PROBE = `
  const probe = { frames: [], clickAt: null, changedAt: performance.now(), on: true };
  window.__kvProbe = probe;
  const tick = (now) => { probe.frames.push(performance.now()); if (probe.on) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  document.addEventListener('click', () => { probe.clickAt = probe.clickAt ?? performance.now(); }, { capture: true, once: true });
  probe.thumbs = 0;
  probe.observer = new MutationObserver((records) => {
    probe.changedAt = performance.now();
    for (const record of records) {
      if (record.attributeName !== 'src' || !record.target.hasAttribute('data-thumb')) continue;
      probe.thumbs += 1;
      probe.lastThumbAt = probe.changedAt;
    }
  });
  probe.observer.observe(document.getElementById('page'), { subtree: true, childList: true, attributes: true, characterData: true });`;

// In the page, for at most 20 s: waits until the library has every row and thumbnail and #page
// has not changed for a second (the related work is refreshed after the thumbnails); answers
// {settled, at: that last change's time, thumbs: how many are shown}.
const SETTLED = `
  const done = arguments[arguments.length - 1];
  const probe = window.__kvProbe;
  const until = performance.now() + 20000;
  // The thumbnails are counted as they are set; the rows are read only once that count says
  // they may all be in, so the probe does not walk 2,000 rows inside the frames it measures.
  const allShown = () => [...document.querySelectorAll('img[data-thumb]')].every((img) => img.hasAttribute('src'));
  const check = () => {
    const list = document.querySelector('.library-view .video-list[data-rows-complete]');
    const total = list ? (probe.total ??= list.querySelectorAll('img[data-thumb]').length) : Infinity;
    const complete = probe.thumbs >= total && allShown();
    const settled = complete && performance.now() - probe.changedAt > 1000;
    if (settled || performance.now() > until) done({ settled, at: probe.changedAt, thumbs: probe.thumbs });
    else setTimeout(check, 250);
  };
  check();`;

// In the page: the list scrolled to the bottom and back, a step per frame (as the Chromium side
// does); answers its start and end.
const SCROLL = `
  const done = arguments[arguments.length - 1];
  (async () => {
    const content = document.querySelector('.content');
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const start = performance.now();
    for (const target of [content.scrollHeight, 0]) {
      const from = content.scrollTop;
      for (let step = 1; step <= 120; step += 1) {
        content.scrollTop = from + ((target - from) * step) / 120;
        await frame();
      }
    }
    done({ start, end: performance.now() });
  })();`;

// In the page: stops the probe; for each [from, to] the longest gap between animation frames
// whose later frame falls in it (null: the click), with the click's time and the rows.
const COLLECT = `
  const probe = window.__kvProbe;
  probe.on = false;
  probe.observer.disconnect();
  const longest = ([from, to]) => {
    let gap = 0;
    for (let i = 1; i < probe.frames.length; i += 1) {
      const at = probe.frames[i];
      if (at > (from ?? probe.clickAt) && at <= (to ?? probe.clickAt)) gap = Math.max(gap, at - probe.frames[i - 1]);
    }
    return gap;
  };
  // Gaps over 80 ms after the click, for KELVARO_BENCH_VERBOSE: [ms after the click, length,
  // ms after the last thumbnail].
  const long = [];
  for (let i = 1; i < probe.frames.length; i += 1) {
    const gap = probe.frames[i] - probe.frames[i - 1];
    if (probe.frames[i] > probe.clickAt && gap > 80) {
      long.push([probe.frames[i - 1] - probe.clickAt, gap, probe.frames[i - 1] - (probe.lastThumbAt ?? 0)].map(Math.round));
    }
  }
  return { gaps: arguments[0].map(longest), clickAt: probe.clickAt, long,
    rows: document.querySelectorAll('.video-list .video-row').length,
    inboxRows: document.querySelectorAll('.video-list .inbox-library-row').length };`;

// The resident memory (MB) of this run's web process, told apart from any other by the private
// folders in its environment; null when it is not found.
function webProcessMemory() {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebProcess')) continue;
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`KELVARO_TEST_ROOT=${root}`)) continue;
      const resident = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      return resident ? Math.round(Number(resident[1]) / 1024) : null;
    } catch {
      // Gone meanwhile, or another user's.
    }
  }
  return null;
}

const records = libraryRecords(count);
const double = await startDouble();
const settle = [];
const scroll = [];
const toSettled = [];
const idle = [];
const memory = [];
try {
  // Sign in through the program's own commands (a separate process with the same folders), so
  // the window starts on a restored session with the seeded store, as a returning user's does.
  runIpc(double, 'send_login_code', { email: 'bench@example.com' });
  runIpc(double, 'verify_login_code', { email: 'bench@example.com', code: '123456' });
  runIpc(double, 'desktop_bootstrap', {});
  const dir = accountDir();
  seedStore(dir, records);
  for (const [command, expected] of [['list_local_videos', count], ['list_local_blueprints', 200], ['list_local_production_guides', 200]]) {
    const listed = listedCount(double, command);
    if (listed !== expected) throw new Error(`${command} lists ${listed}, not ${expected}`);
  }
  // The inbox as the service answers it: once at the page's start, and for each refresh.
  const inbox = { ok: true, items: records.inbox, initial_source_url: null, initial_source_id: null, initial_source_analyzed: false };
  for (let i = 0; i < 4; i += 1) await double.script('GET', '/video-inbox/desktop.php', 200, inbox);

  const window = await openWindow({ double, timeoutMs: 120000 });
  try {
    const { session } = window;
    await session.command('POST', '/timeouts', { script: 600000 });
    await session.waitForRendered('.app-shell aside.sidebar', { timeoutMs: 120000 });
    for (let i = 0; i < runs + 1; i += 1) {
      await session.click('.sidebar [data-route="help"]');
      await session.waitFor('document.querySelector(\'.sidebar [data-route="help"].active\') && !document.querySelector(\'.library-view\')');
      await session.executeAsync('const done = arguments[arguments.length - 1];'
        + ' requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => done(null), 300)));');
      await session.execute(PROBE, []);
      await session.executeAsync('const done = arguments[arguments.length - 1]; setTimeout(() => done(null), 2000);');
      await session.click('.sidebar [data-route="library"]');
      let settled;
      do {
        settled = await session.executeAsync(SETTLED, []);
        if (process.env.KELVARO_BENCH_VERBOSE) console.error(`  open ${i}: ${settled.thumbs} thumbnails shown`);
      } while (!settled.settled);
      const settledAt = settled.at;
      memory.push(webProcessMemory());
      const scrolled = await session.executeAsync(SCROLL, []);
      const result = await session.execute(COLLECT, [[[null, settledAt + 1000], [scrolled.start, scrolled.end], [0, null]]]);
      if (result.rows !== count + records.inbox.length || result.inboxRows !== records.inbox.length) {
        throw new Error(`the library shows ${result.rows} rows (${result.inboxRows} from the inbox)`);
      }
      if (process.env.KELVARO_BENCH_VERBOSE) {
        console.error(`  open ${i}: gaps over 80 ms [after the click, length, after the last thumbnail]: ${JSON.stringify(result.long)}`);
      }
      if (i === 0) continue;  // warms the caches
      settle.push(result.gaps[0]);
      scroll.push(result.gaps[1]);
      idle.push(result.gaps[2]);
      toSettled.push(settledAt - result.clickAt);
    }
  } finally {
    await window.close();
  }
} finally {
  await double.stop();
}
const worst = (list) => Math.max(...list);
const verdict = (value) => (value <= 100 ? 'met' : 'NOT met');
const load = loadavg().map((value) => value.toFixed(2)).join(', ');
console.log(`real window: ${count} videos and ${records.inbox.length} inbox entries in the list, ${records.blueprints.length} Blueprints,`
  + ` ${records.guides.length} guides; median of ${runs} opens; load average ${load}`);
console.log(`  "Video Library" click until settled (${median(toSettled).toFixed(0)} ms): longest gap between animation frames`
  + ` ${median(settle).toFixed(1)} ms (worst ${worst(settle).toFixed(1)}; target at most 100: ${verdict(median(settle))})`);
console.log(`  scroll to the bottom and back: longest gap ${median(scroll).toFixed(1)} ms`
  + ` (worst ${worst(scroll).toFixed(1)}; target at most 100: ${verdict(median(scroll))})`);
console.log(`  (the same window idle on another screen for 2 s before each click: longest gap ${median(idle).toFixed(1)} ms, worst ${worst(idle).toFixed(1)})`);
console.log(`  web process resident memory when settled, each open (the first warms the caches): ${memory.join(' ')} MB`);
console.log(`  each open, settle: ${settle.map((v) => v.toFixed(0)).join(' ')}; scroll: ${scroll.map((v) => v.toFixed(0)).join(' ')}`);
