// The reference of the real-window benchmarks: a page's final markup as a plain page in a bare
// WebKitGTK window (bench-page-start-bare), timed from the page's commit (its markup arriving) to
// its first frame, which leaves out the start of WebKit's web process. Medians.
import { spawnSync } from 'node:child_process';

export const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};

// The markup as a plain page: no scripts and no content security policy of the app's.
export function plainPage(markup) {
  return markup
    .replace(/<script\b[^>]*>[\s\S]*?<\/script>/gi, '')
    .replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/i, '');
}

// Loads FILE (with the built page's assets from DIST) runs + 1 times, the first warming the
// caches; answers {fromCommit, fromStart}: medians in ms to the first frame after SELECTOR shows.
// `options`: bench-page-start-bare's --after-paint (to the end of that frame's rendering update)
// and --warm (the second load in one view timed).
export function bareReference(bare, file, dist, selector, runs, { afterPaint = false, warm = false } = {}) {
  const fromCommit = [];
  const fromStart = [];
  const extra = [...(afterPaint ? ['--after-paint'] : []), ...(warm ? ['--warm'] : [])];
  for (let i = 0; i < runs + 1; i += 1) {
    const run = spawnSync(bare, ['--static', file, dist, selector, ...extra], { encoding: 'utf8' });
    const frame = Number(run.stdout.trim().split('\n').at(-1));
    const mark = (name) => Number((new RegExp(`mark ${name} ([\\d.]+)`).exec(run.stderr) ?? [])[1]);
    if (i > 0) {
      fromCommit.push(frame - mark('committed'));
      fromStart.push(frame - mark('started'));
    }
  }
  return { fromCommit: median(fromCommit), fromStart: median(fromStart) };
}
