// Opening a 40-scene Blueprint (about 150 KB) in the real window: from the "View Blueprint" click
// on the Blueprints list to its first painted frame, beside the same final markup and style sheet
// loaded as a plain page in a bare WebKitGTK window, timed from its commit to its first painted
// frame. "Painted" on both sides: the first task after the rendering update of the first
// animation frame that has the view (that frame's style, layout and paint done). The bare page is
// timed in a warm view (its second load), as the real window is a long-running one; the cold
// first load is shown beside it. Medians of RUNS opens (KELVARO_BENCH_RUNS, default 11), the
// first open warming the caches. The Chromium side of the same measure is blueprints-chromium.mjs.
// Run through bench/page_views/run-blueprint-window. Usage: node blueprint-window.mjs BUILD_DIR
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { openWindow, pageInvokeValue, signIn, startDouble } from '../../ui/test/window/harness.js';
import { blueprintRecord } from './blueprint-records.mjs';
import { bareReference, median, plainPage } from './bare-reference.mjs';

const build = resolve(process.argv[2] ?? 'build/bench');
const bare = join(build, 'bench/bench-page-start-bare');
const dist = join(build, 'frontend/dist');
const runs = Number(process.env.KELVARO_BENCH_RUNS ?? 11);
const scratch = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-bench-blueprint-'));

// In the page: the list shown, and no answer from the native side changing it for half a second
// (its reloads and the pending reviews are not inside the measured frame).
const LIST_QUIET = `
  const done = arguments[arguments.length - 1];
  let last = document.getElementById('page').innerHTML;
  let since = performance.now();
  const check = () => {
    const now = document.getElementById('page').innerHTML;
    if (now !== last) { last = now; since = performance.now(); }
    if (document.querySelector('[data-bp-view="bp-0"]') && performance.now() - since > 500) done(true);
    else setTimeout(check, 50);
  };
  check();`;

// In the page: the click on "View Blueprint", then {first, painted}: ms to the first animation
// frame after it and ms to the first task after that frame's rendering update (a message posted
// from the frame callback).
const OPEN_IN_PAGE = `
  const done = arguments[arguments.length - 1];
  const start = performance.now();
  document.querySelector('[data-bp-view="bp-0"]').click();
  requestAnimationFrame(() => {
    const first = performance.now() - start;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => done({ first, painted: performance.now() - start });
    channel.port2.postMessage(null);
  });`;

// In the page: the document's final markup, once the view has gone unchanged for half a second
// (work that follows its first frame, such as removing the previous screen, is done by then).
const SETTLED_MARKUP = `
  const done = arguments[arguments.length - 1];
  let last = document.documentElement.outerHTML;
  let since = performance.now();
  const check = () => {
    const now = document.documentElement.outerHTML;
    if (now !== last) { last = now; since = performance.now(); }
    if (performance.now() - since > 500) done('<!DOCTYPE html>' + now);
    else setTimeout(check, 50);
  };
  check();`;

const big = blueprintRecord(0, 40);
const double = await startDouble();
const opens = [];
const frames = [];
let markup = '';
try {
  const window = await openWindow({ double });
  try {
    const { session } = window;
    await signIn(session);
    for (const record of [big, ...Array.from({ length: 9 }, (_, i) => blueprintRecord(i + 1, 3))]) {
      await pageInvokeValue(session, 'save_local_blueprint', { blueprint: record });
    }
    for (let i = 0; i < runs + 1; i += 1) {
      await session.click('.sidebar [data-route="blueprints"]');
      await session.executeAsync(LIST_QUIET, []);
      const result = await session.executeAsync(OPEN_IN_PAGE, []);
      if (i > 0) {
        opens.push(result.painted);
        frames.push(result.first);
      }
      markup = await session.executeAsync(SETTLED_MARKUP, []);
    }
  } finally {
    await window.close();
  }
} finally {
  await double.stop();
}
const file = join(scratch, 'static-blueprint.html');
writeFileSync(file, plainPage(markup));
const reference = bareReference(bare, file, dist, '.tessary-page', runs, { afterPaint: true, warm: true });
const cold = bareReference(bare, file, dist, '.tessary-page', runs, { afterPaint: true });
const painted = median(opens);
const ratio = painted / reference.fromCommit;
console.log(`real window: Blueprint of ${big.blueprint.scenes.length} scenes, record ${JSON.stringify(big).length} bytes, median of ${runs}`);
console.log(`  click to painted frame ${painted.toFixed(1)} ms; bare WebKitGTK window, same markup and style sheet, commit to painted frame`
  + ` ${reference.fromCommit.toFixed(1)} ms; ratio ${ratio.toFixed(2)} (target at most 1.5: ${ratio <= 1.5 ? 'met' : 'NOT met'})`);
console.log(`  (click to the first animation-frame callback ${median(frames).toFixed(1)} ms; the bare page's cold first load,`
  + ` commit to painted frame ${cold.fromCommit.toFixed(1)} ms, from the load's start with the web process's start ${cold.fromStart.toFixed(1)} ms)`);
