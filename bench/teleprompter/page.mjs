// Writes the two bench pages: each measures the intervals between its animation frames for a
// given time; "teleprompter" also runs the teleprompter on a 750-word, 5-minute script, "bare"
// runs nothing else. The page reports through its title ("done:" + JSON figures).
// Usage: node page.mjs OUTDIR SECONDS

import { writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const ui = resolve(here, '../../ui');
// The page's own bundler, from the page's tools.
const { build } = createRequire(join(ui, 'package.json'))('esbuild');
const [outdir, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText);

const probe = `
import { mountTeleprompter } from ${JSON.stringify(join(ui, 'src/workspace/teleprompter.js'))};
const WORDS = 'so here is the thing, nobody tells you how much time a good morning routine saves. '.split(' ').filter(Boolean);
export function run(mode, seconds) {
  const box = document.getElementById('reader');
  let reader = null;
  if (mode === 'teleprompter') {
    const script = Array.from({ length: 750 }, (_, i) => WORDS[i % WORDS.length]).join(' ');
    reader = mountTeleprompter(box, { script, targetSeconds: 300, visualHoldSeconds: 0 });
  }
  const intervals = [];
  let last = null;
  let end = null;
  const finish = () => {
    if (reader) reader.destroy();
    const sorted = [...intervals].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    document.title = 'done:' + JSON.stringify({ mode, frames: intervals.length, p50: at(0.5), p95: at(0.95), max: sorted.at(-1) });
  };
  // The first second of frames settles the window and is not counted.
  let counting = null;
  const frame = (t) => {
    if (last !== null && counting !== null && t >= counting) intervals.push(t - last);
    last = t;
    if (end === null) {
      counting = t + 1000;
      end = counting + seconds * 1000;
      if (reader) reader.start(performance.now());
    }
    if (t < end) requestAnimationFrame(frame);
    else finish();
  };
  requestAnimationFrame(frame);
}
`;

const script = await build({
  stdin: { contents: probe, resolveDir: ui, loader: 'js' },
  bundle: true, write: false, format: 'iife', globalName: 'kvBench', logLevel: 'silent',
});
const style = await build({ entryPoints: [join(ui, 'styles/index.css')], bundle: true, write: false, logLevel: 'silent', loader: { '.png': 'empty', '.svg': 'empty', '.woff2': 'empty' } });
for (const mode of ['bare', 'teleprompter']) {
  const html = `<!doctype html><html><head><meta charset="utf-8"><style>${style.outputFiles[0].text}</style></head>
<body><main style="max-width:720px;margin:24px auto"><div id="reader"></div></main>
<script>${script.outputFiles[0].text}
kvBench.run(${JSON.stringify(mode)}, ${seconds});</script></body></html>`;
  writeFileSync(join(outdir, `${mode}.html`), html);
}
