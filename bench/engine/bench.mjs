// Engine benchmarks. Run through bench/engine/run, which starts each case in
// a process of its own so that peak memory is measured per case.
//   bench.mjs e2e [record_myself|all_ai|plan]  end to end, 60 s, 12 scenes
//   bench.mjs caption N                        captionSpellings, N x N tokens
//   bench.mjs hints N                          sequenceHints, N x N tokens
//   bench.mjs baseline                         the modules loaded, nothing run

import { captionSpellings, sequenceHints } from '../../src/capcut/engine/recording-alignment.mjs';
import {
  makeJob, makeRecording, runEngine, scriptFixture, source, engineInput, FFMPEG, FFPROBE,
} from '../../tests/engine/support.mjs';

function peakKiB() {
  const status = Deno.readTextFileSync('/proc/self/status');
  return Number(/VmHWM:\s+(\d+)/.exec(status)[1]);
}

function tokens(n, seed) {
  return Array.from({ length: n }, (_, k) => `w${(k * seed) % (n * 3)}`);
}

// Resets the peak so that the figure covers the measured call only.
function resetPeak() {
  try {
    Deno.writeTextFileSync('/proc/self/clear_refs', '5');
  } catch { /* older kernels: the peak then includes the set-up */ }
}

// The first call warms the compiler and sizes the heap; the second is measured.
function timed(run) {
  run();
  const before = Deno.memoryUsage().rss / 1024;
  resetPeak();
  const start = performance.now();
  const result = run();
  const seconds = (performance.now() - start) / 1000;
  return { seconds, result, rss_before_kib: Math.round(before), peak_during_kib: peakKiB(), growth_kib: peakKiB() - Math.round(before) };
}

const [what, arg] = Deno.args;

if (what === 'baseline') {
  console.log(JSON.stringify({ case: 'baseline', peak_kib: peakKiB() }));
} else if (what === 'caption') {
  const n = Number(arg);
  const script = tokens(n, 7);
  script[n >> 1] = 'Smith';
  const words = tokens(n, 7).map((word, k) => ({ word: k === n >> 1 ? 'Smyth' : word, start: k, end: k + 0.5 }));
  words[n >> 2].word = 'inserted';
  const { result, ...figures } = timed(() => captionSpellings(words, script.join(' '), `Hello ${script.join(' ')}`));
  console.log(JSON.stringify({ case: `captionSpellings ${n}x${n}`, ...figures, corrections: result.corrections.length }));
} else if (what === 'hints') {
  const n = Number(arg);
  const expected = tokens(n, 11);
  const words = expected.map((word, k) => ({ word, start: k * 0.3, end: k * 0.3 + 0.2 }));
  words.splice(n >> 2, 1);
  const rows = [];
  for (let k = 0; k < n; k += 20) rows.push(expected.slice(k, k + 20).join(' '));
  const { result, ...figures } = timed(() => sequenceHints(rows, words));
  console.log(JSON.stringify({ case: `sequenceHints ${n}x${n - 1}, ${rows.length} rows`, ...figures, hints: result.filter(Boolean).length }));
} else if (what === 'e2e') {
  const mode = arg ?? 'record_myself';
  const root = await Deno.makeTempDir({ prefix: 'kelvaro-engine-bench-' });
  try {
    // ffmpeg and ffprobe run through timing wrappers; their summed times are
    // the share spent inside the tools.
    const times = `${root}/tool-times`;
    const wrap = async (name, real) => {
      const path = `${root}/capcut-local/bin/${name}`;
      await Deno.mkdir(`${root}/capcut-local/bin`, { recursive: true });
      await Deno.writeTextFile(path, `#!/bin/sh\nstart=$(date +%s%N)\n${real} "$@"\nrc=$?\necho ${name} $(( $(date +%s%N) - start )) >> ${times}\nexit $rc\n`);
      await Deno.chmod(path, 0o755);
      return path;
    };
    const ffmpeg = await wrap('ffmpeg', FFMPEG);
    const ffprobe = await wrap('ffprobe', FFPROBE);
    const fixture = scriptFixture({ scenes: 12, words: 150, seconds: 60, kinds: ['person', 'talking head', 'product', 'person', 'title card', 'person'] });
    const job = await makeJob(root);
    await Deno.mkdir(`${job.capcutLocal}/assets/rec`, { recursive: true });
    const recording = await makeRecording(`${job.capcutLocal}/assets/rec/recording.mp4`, { seconds: 60 });
    const src = source('a'.repeat(64), recording, { duration: 60, words: fixture.transcript });
    const mediaPlan = mode === 'plan' ? {
      version: 1, active: true, speakers: { narrator: { full_asset: src.asset_uuid, scenes: {} } },
      recordings: { narrator: { full_asset: src.asset_uuid, scenes: {} } }, visuals: {}, music: { required: true, prompt: '' },
    } : null;
    const input = { ...engineInput({ blueprint: fixture.blueprint, mode: mode === 'plan' ? 'record_myself' : mode, sources: [src], mediaPlan }), ffmpeg, ffprobe };
    const run = await runEngine(job, input, { ffmpeg, ffprobe });
    if (run.code !== 0) throw new Error(run.stderr);
    const lines = (await Deno.readTextFile(times)).trim().split('\n').map((l) => l.split(' '));
    const inTools = lines.reduce((sum, [, ns]) => sum + Number(ns) / 1e9, 0);
    console.log(JSON.stringify({
      case: `end to end ${mode}, 60 s 1080x1920, 12 scenes`,
      wall_seconds: run.seconds,
      tool_runs: lines.length,
      inside_tools_seconds: inTools,
      outside_tools_share: (run.seconds - inTools) / run.seconds,
    }));
  } finally {
    await Deno.remove(root, { recursive: true });
  }
} else {
  console.error('usage: bench.mjs e2e [record_myself|all_ai|plan] | caption N | hints N | baseline');
  Deno.exit(2);
}
