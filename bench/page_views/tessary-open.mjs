// Opening a Tessary (about 20 KB of JSON, 40 prepared frames): from the click that opens it to
// the page's first animation frame after the screen is in, beside the same final markup and
// style sheet loaded as a plain page; in the real window (against a bare WebKitGTK window) and
// in Chromium, in one run. Also: click to every source frame filled and decoded. Medians.
// Run through bench/page_views/run-tessary (private display, session bus and folders).
// Usage: node tessary-open.mjs BUILD_DIR
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { openWindow, startDouble } from '../../ui/test/window/harness.js';
import { startHarness, NativeDouble, signedInAccount } from '../../ui/test/browser/harness.js';
import { tessaryVideo } from '../../ui/test/browser/tessary-fixture.js';
import { bareReference, median, plainPage } from './bare-reference.mjs';

const build = resolve(process.argv[2] ?? 'build/bench');
const bin = join(build, 'bin');
const bare = join(build, 'bench/bench-page-start-bare');
const dist = join(build, 'frontend/dist');
const runs = Number(process.env.KELVARO_BENCH_RUNS ?? 11);
const scratch = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-bench-tessary-'));

const fmt = (value) => value.toFixed(1);

// In the page: opens the Tessary the way the related-work buttons and "View Tessary" do (one
// click that runs openTessary), and answers {first, all, markup}: ms from the click to the first
// animation frame after it, ms to the frame after every source frame is filled and decoded, and
// the document's markup at the first frame.
const OPEN_IN_PAGE = `
  const done = arguments[arguments.length - 1];
  const id = arguments[0];
  const button = document.createElement('button');
  button.setAttribute('data-work-tessary', id);
  document.getElementById('page').appendChild(button);
  const start = performance.now();
  button.click();
  requestAnimationFrame(() => {
    const first = performance.now() - start;
    const markup = '<!DOCTYPE html>' + document.documentElement.outerHTML;
    const filled = () => {
      const images = [...document.querySelectorAll('img[data-frame-time]')];
      return images.length > 0 && images.every((img) => img.src && img.complete);
    };
    const wait = () => {
      if (filled()) requestAnimationFrame(() => done({ first, all: performance.now() - start, markup }));
      else requestAnimationFrame(wait);
    };
    wait();
  });`;

function seedAccount(double, video) {
  const ipc = (command, args) => {
    const run = spawnSync(join(bin, 'kelvaro-ipc'), ['--api-base', double.baseUrl, command, '-'], {
      input: JSON.stringify(args ?? {}), encoding: 'utf8',
    });
    if (run.status !== 0) throw new Error(`${command}: ${run.stdout}`);
    return JSON.parse(run.stdout);
  };
  ipc('send_login_code', { email: 'bench@example.com' });
  ipc('verify_login_code', { email: 'bench@example.com', code: '123456' });
  ipc('desktop_bootstrap');
  const clip = join(scratch, 'clip.mp4');
  execFileSync(join(bin, 'ffmpeg'), ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
    'testsrc2=s=1080x1920:r=30:d=40', '-c:v', 'mpeg4', '-q:v', '8', clip]);
  const record = ipc('import_local_video', { sourcePath: clip, sourceUrl: null, sourceTitle: video.display_name });
  const folder = ipc('ensure_evidence_directory', { videoId: record.video_id });
  // The 40 evidence frames as preparation makes them: 768 px wide JPEGs.
  execFileSync(join(bin, 'ffmpeg'), ['-hide_banner', '-loglevel', 'error', '-y', '-i', clip, '-vf',
    'fps=1,scale=768:-2', '-q:v', '3', join(folder, 'frame_%02d.jpg')]);
  const frames = video.frames.map((frame, index) => ({
    time_seconds: frame.time_seconds, path: join(folder, `frame_${String(index + 1).padStart(2, '0')}.jpg`),
  }));
  ipc('save_local_video', { video: { ...record, ...video, video_id: record.video_id, stored_path: record.stored_path,
    stored_filename: record.stored_filename, thumbnail_path: null, frames } });
  return { id: record.video_id, frames };
}

async function realWindow(video) {
  const double = await startDouble();
  try {
    const { id, frames } = seedAccount(double, video);
    const window = await openWindow({ double });
    const rows = { closed: [], open: [] };
    let markups = {};
    try {
      const { session } = window;
      await session.waitForRendered('.app-shell aside.sidebar');
      for (const series of ['closed', 'open']) {
        for (let i = 0; i < runs + 1; i += 1) {
          await session.click('.sidebar [data-route="settings"]');
          await session.waitForRendered('.settings-grid, #page h1');
          const result = await session.executeAsync(OPEN_IN_PAGE, [id]);
          if (i > 0) rows[series].push(result); // the first open warms the caches
          markups[series] = result.markup;
        }
        // Expand all is remembered: the second series opens with every card open.
        await session.click('[data-expand-all]');
      }
    } finally {
      await window.close();
    }
    const reference = {};
    for (const series of ['closed', 'open']) {
      const file = join(scratch, `static-${series}.html`);
      writeFileSync(file, plainPage(markups[series]));
      const { fromCommit, fromStart } = bareReference(bare, file, dist, '.tessary-page', runs);
      reference[series] = fromCommit;
      reference[`${series}FromStart`] = fromStart;
    }
    return { rows, reference, frames };
  } finally {
    await double.stop();
  }
}

async function chromium(video, frames) {
  const harness = await startHarness();
  try {
    const dataUrls = frames.map((frame) => `data:image/jpeg;base64,${readFileSync(frame.path).toString('base64')}`);
    const native = new NativeDouble(signedInAccount({
      list_local_videos: [{ ...video, frames }],
      nearest_frame_data_url: ({ timeSeconds }) => {
        let best = 0;
        frames.forEach((frame, index) => {
          if (Math.abs(frame.time_seconds - timeSeconds) < Math.abs(frames[best].time_seconds - timeSeconds)) best = index;
        });
        return { data_url: dataUrls[best], time_seconds: frames[best].time_seconds, frame_index: best };
      },
    }));
    const { page, context } = await harness.open({ native });
    const rows = { closed: [], open: [] };
    const reference = {};
    try {
      await page.waitForSelector('.app-shell');
      const markups = {};
      for (const series of ['closed', 'open']) {
        for (let i = 0; i < runs + 1; i += 1) {
          await page.click('.sidebar [data-route="settings"]');
          // The same in-page script as in the real window, with its callback last.
          const result = await page.evaluate(`new Promise((done) => { (function () { ${OPEN_IN_PAGE} }).apply(null, ['vid-1', done]); })`);
          if (i > 0) rows[series].push(result);
          markups[series] = result.markup;
        }
        await page.click('[data-expand-all]');
      }
      const plain = await context.browser().newContext({ viewport: { width: 1280, height: 820 } });
      const reader = await plain.newPage();
      for (const series of ['closed', 'open']) {
        const html = plainPage(markups[series]).replace('</body>',
          '<script>requestAnimationFrame(() => { window.__frame = performance.now(); });</script></body>');
        writeFileSync(join(harness.outdir, `static-${series}.html`), html);
        const times = [];
        for (let i = 0; i < runs + 1; i += 1) {
          await reader.goto(`${harness.origin}/static-${series}.html`);
          await reader.waitForFunction(() => window.__frame !== undefined);
          // From the markup arriving (the response's start) to the first frame, as in WebKit.
          if (i > 0) times.push(await reader.evaluate(() => window.__frame - performance.getEntriesByType('navigation')[0].responseStart));
        }
        reference[series] = median(times);
      }
      await plain.close();
    } finally {
      await context.close();
    }
    return { rows, reference };
  } finally {
    await harness.close();
  }
}

function report(title, { rows, reference }) {
  console.log(title);
  for (const series of ['closed', 'open']) {
    const first = median(rows[series].map((row) => row.first));
    const all = median(rows[series].map((row) => row.all));
    const ratio = first / reference[series];
    console.log(`  cards ${series === 'closed' ? 'closed (first visit)' : 'all open (after Expand all)'}:`);
    console.log(`    click to first frame ${fmt(first)} ms; plain page, same markup and style sheet ${fmt(reference[series])} ms;`
      + ` ratio ${ratio.toFixed(2)} (target at most 1.5: ${ratio <= 1.5 ? 'met' : 'NOT met'})`);
    if (reference[`${series}FromStart`] !== undefined) {
      console.log(`    (the plain page from the load's start, web process start included: ${fmt(reference[`${series}FromStart`])} ms)`);
    }
    console.log(`    click to every source frame filled and decoded ${fmt(all)} ms`);
  }
}

// The fixture's Tessary grown to the size of a long analysis: a minute of timed transcript and
// more notable moments.
const video = tessaryVideo();
video.tessary.transcript_segments = Array.from({ length: 60 }, (_, index) => ({
  start_seconds: index * 0.66, end_seconds: index * 0.66 + 0.6,
  text: `Segment ${index + 1}: every word of the spoken script as the speech track carried it.`,
}));
video.tessary.notable_moments = Array.from({ length: 24 }, (_, index) => ({
  time_seconds: index * 1.6 + 0.3, evidence_type: 'visual_change', observation: `Moment ${index + 1}: a cut to a tighter framing of the product in use.`,
}));
console.log(`Tessary JSON ${JSON.stringify(video.tessary).length} bytes, ${video.frames.length} frames, median of ${runs}`);
const windowed = await realWindow(video);
report('real window (reference: a bare WebKitGTK window loading the plain page)', windowed);
report('Chromium (reference: the plain page in Chromium)', await chromium(video, windowed.frames));
