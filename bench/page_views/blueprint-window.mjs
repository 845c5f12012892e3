// Opening a 40-scene Blueprint (about 150 KB) in the real window: from the "View Blueprint" click
// on the Blueprints list to the page's first animation frame after it, beside the same final
// markup and style sheet loaded as a plain page in a bare WebKitGTK window. Medians of RUNS opens
// (KELVARO_BENCH_RUNS, default 11), the first open warming the caches. The Chromium side of the
// same measure is blueprints-chromium.mjs. Run through bench/page_views/run-blueprint-window.
// Usage: node blueprint-window.mjs BUILD_DIR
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

// In the page: the click on "View Blueprint", then {first, markup}: ms to the first animation
// frame after it and the document's markup then.
const OPEN_IN_PAGE = `
  const done = arguments[arguments.length - 1];
  const start = performance.now();
  document.querySelector('[data-bp-view="bp-0"]').click();
  requestAnimationFrame(() => done({ first: performance.now() - start, markup: '<!DOCTYPE html>' + document.documentElement.outerHTML }));`;

const big = blueprintRecord(0, 40);
const double = await startDouble();
let opens = [];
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
      if (i > 0) opens.push(result.first);
      markup = result.markup;
    }
  } finally {
    await window.close();
  }
} finally {
  await double.stop();
}
const file = join(scratch, 'static-blueprint.html');
writeFileSync(file, plainPage(markup));
const reference = bareReference(bare, file, dist, '.tessary-page', runs);
const first = median(opens);
const ratio = first / reference.fromCommit;
console.log(`real window: Blueprint of ${big.blueprint.scenes.length} scenes, record ${JSON.stringify(big).length} bytes, median of ${runs}`);
console.log(`  click to first frame ${first.toFixed(1)} ms; bare WebKitGTK window, same markup and style sheet ${reference.fromCommit.toFixed(1)} ms;`
  + ` ratio ${ratio.toFixed(2)} (target at most 1.5: ${ratio <= 1.5 ? 'met' : 'NOT met'})`);
console.log(`  (the plain page from the load's start, web process start included: ${reference.fromStart.toFixed(1)} ms)`);
