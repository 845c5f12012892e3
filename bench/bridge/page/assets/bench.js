// The benchmark page, the same for the bare WebKit window and for the Kelvaro shell. Its first
// statement records when the page's first script ran (wall clock, for the start-up figure).
window.__firstScript = Date.now();

// The bare window answers {ok, value} | {ok: false, error} itself; the shell's bridge does the
// same behind window.__kelvaro.
function bareInvoke(cmd, args) {
  return window.webkit.messageHandlers.bench.postMessage({ cmd, args }).then((envelope) => {
    if (!envelope.ok) throw envelope.error;
    return envelope.value;
  });
}

const invoke = (cmd, args = {}) => (window.__kelvaro ? window.__kelvaro.invoke(cmd, args) : bareInvoke(cmd, args));

function quantile(sorted, q) {
  // The page's clock is coarse (1 ms); only the answer times use it.
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

window.runBench = async function runBench(options) {
  const out = {};
  // Small round trips, one at a time.
  for (let i = 0; i < 200; i += 1) await invoke('ping', { i, name: 'warm-up' });
  await invoke('ping_start');
  const start = performance.now();
  // One more call than measured: n + 1 arrivals give n round trips.
  for (let i = 0; i <= options.calls; i += 1) {
    const answer = await invoke('ping', { i, name: 'round trip' });
    if (answer.i !== i) throw new Error('wrong answer');
  }
  const elapsed = performance.now() - start;
  out.small = await invoke('ping_stats');
  out.small.page_mean_ms = elapsed / (options.calls + 1);

  // Data URL answers.
  out.big = {};
  for (const [mib, repeats] of options.sizes) {
    const runs = [];
    const escaping = [];
    let stall = 0;
    for (let r = 0; r < repeats; r += 1) {
      await invoke('stall_start');
      const start = performance.now();
      const text = await invoke('data', { size: mib * 1024 * 1024 });
      runs.push(performance.now() - start);
      stall = Math.max(stall, await invoke('stall_stop'));
      if (window.__kelvaro) escaping.push(await invoke('answer_text_ms'));
      if (typeof text !== 'string' || text.length < mib * 1024 * 1024 || !text.startsWith('data:')) throw new Error('bad data');
    }
    runs.sort((a, b) => a - b);
    escaping.sort((a, b) => a - b);
    out.big[mib] = { median_ms: quantile(runs, 0.5), max_main_loop_stall_ms: stall,
                     answer_text_ms: escaping.length ? quantile(escaping, 0.5) : null };
  }
  return JSON.stringify(out);
};
