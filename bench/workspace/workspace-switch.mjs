// The scene workspace page of a 40-scene recorded CapCut guide, mounted in the real window:
// a click on a strip button to the first animation frame with that scene's build detail in
// view, beside assigning the same two build details as static markup in the same window,
// interleaved, medians. Also the longest gap between animation frames while the page mounts,
// from a requestAnimationFrame probe (this WebKitGTK has no long-task API). Run through
// bench/workspace/run.
import { readFileSync } from 'node:fs';
import { bundleModules } from '../../ui/test/browser/modules.js';
import { openWindow, signIn, startDouble } from '../../ui/test/window/harness.js';

const runs = Number(process.env.KELVARO_BENCH_RUNS ?? 21);
const MOUNTS = 7;
const SCENES = 40;

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};
const fmt = (value) => value.toFixed(1);

function fixtures() {
  const roles = ['person', 'product', 'graphic'];
  const scenes = Array.from({ length: SCENES }, (_, index) => ({
    scene_number: index + 1,
    start_seconds: index * 3,
    end_seconds: index * 3 + 3,
    visual_subject_type: roles[index % 3] === 'product' ? 'object' : roles[index % 3],
    source_medium: roles[index % 3] === 'person' ? undefined : roles[index % 3],
    image_strategy: { method: 'generate' },
    visual_direction: `Medium shot, natural light, the presenter turns the product for scene ${index + 1}.`,
  }));
  const blueprint = {
    blueprint: {
      title: 'Mug launch',
      aspect_ratio: '9:16',
      cast: [{ character_id: 'host', presence_type: 'visible_person' }],
      scenes,
      audio_timeline: scenes.map((scene) => ({
        segment_id: `p${scene.scene_number}`, speaker_id: 'host', start_seconds: scene.start_seconds, end_seconds: scene.end_seconds,
        text: `Scene ${scene.scene_number} carries one sentence of the spoken script about the mug.`,
      })),
    },
  };
  const guide = {
    production_guide_id: 'guide-bench', platform_key: 'capcut', name: 'Mug launch', guide: {},
    visual_preferences: { footage_mode: 'record_myself' }, capcut: { job: null }, references: {},
  };
  return { blueprint, guide };
}

const bundle = () => bundleModules(['src/workspace/workspace-page.js', 'src/scene/scene-workspace.js', 'src/tessary/local-images.js']);

const run = (session, body, args = []) => session.executeAsync(`const done = arguments[arguments.length - 1];
(async () => { ${body} })().then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.stack ? error.stack : error) }));`, args);
const must = (result) => {
  if (!result.ok) throw new Error(result.error);
  return result.value;
};

// Mounts the page afresh into the app's page container while a frame probe runs; answers the
// longest gap between frames from just before the mount to half a second after it.
const MOUNT = `
  const [blueprint, guide] = arguments;
  const host = document.getElementById('page');
  host.replaceChildren();
  const box = document.createElement('div');
  box.id = 'bench-ws';
  host.appendChild(box);
  const record = JSON.parse(JSON.stringify(guide));
  let last = performance.now();
  let gap = 0;
  let stopAt = Infinity;
  const probe = new Promise((resolve) => {
    const frame = (now) => {
      gap = Math.max(gap, now - last);
      last = now;
      if (performance.now() > stopAt) resolve();
      else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  await new Promise((resolve) => requestAnimationFrame(resolve));
  const start = performance.now();
  const model = window.__kv.buildSceneWorkspace(record, blueprint, []);
  window.__benchHandle = window.__kv.mountSceneWorkspace(box, model, record, {
    save: async () => {}, refresh: () => {}, copy: () => {}, isBusy: () => false, queuePreparation: () => {},
    hydrate: (element) => window.__kv.loadLocalImages(element),
  });
  const mounted = performance.now() - start;
  stopAt = performance.now() + 500;
  await probe;
  const details = [...box.querySelectorAll('[data-sw-detail]')];
  const swap = document.createElement('div');
  swap.id = 'bench-static';
  box.querySelector('.sw-details').appendChild(swap);
  return { gap, mounted, markup: box.innerHTML.length, details: details.length };`;

// From a change to the first frame with the wanted detail in view.
const MEASURE = `
  const start = performance.now();
  let first = null;
  await new Promise((resolve) => {
    const frame = () => {
      if (first === null && shown()) {
        first = performance.now() - start;
        resolve();
      } else requestAnimationFrame(frame);
    };
    change();
    requestAnimationFrame(frame);
  });
  return first;`;

const CLICK = `const target = arguments[0];
  const box = document.getElementById('bench-ws');
  box.querySelector('#bench-static').replaceChildren();
  await new Promise((resolve) => requestAnimationFrame(resolve));
  const change = () => box.querySelector('[data-sw-timeline-scene="' + target + '"]').click();
  const shown = () => { const d = box.querySelector('[data-sw-detail="' + target + '"]'); return d && !d.classList.contains('hidden') && d.getClientRects().length > 0; };
  ${MEASURE}`;

const STATIC = `const [target, markup] = arguments;
  const box = document.getElementById('bench-ws');
  for (const detail of box.querySelectorAll('.sw-details > [data-sw-detail]')) detail.classList.add('hidden');
  await new Promise((resolve) => requestAnimationFrame(resolve));
  const swap = box.querySelector('#bench-static');
  const change = () => { swap.innerHTML = markup; };
  const shown = () => { const d = swap.querySelector('[data-sw-detail="' + target + '"]'); return d && d.getClientRects().length > 0; };
  ${MEASURE}`;

const double = await startDouble();
const window = await openWindow({ double });
const { session } = window;
try {
  await signIn(session);
  await session.execute(await bundle());
  const { blueprint, guide } = fixtures();
  const mounts = [];
  for (let i = 0; i < MOUNTS; i += 1) mounts.push(must(await run(session, MOUNT, [blueprint, guide])));
  const { markup: size, details } = mounts[mounts.length - 1];
  // The two build details as they show: their markup, unhidden.
  const pair = ['5', '6'];
  const markups = must(await run(session, `return arguments[0].map((n) => {
    const detail = document.querySelector('#bench-ws [data-sw-detail="' + n + '"]').cloneNode(true);
    detail.classList.remove('hidden');
    return detail.outerHTML;
  });`, [pair]));
  const rows = { click: [], static: [] };
  for (let i = 0; i < runs; i += 1) {
    const index = i % 2;
    for (const side of i % 2 === 0 ? ['click', 'static'] : ['static', 'click']) {
      // Each side starts from the other scene of the pair in view.
      must(await run(session, CLICK, [pair[1 - index]]));
      rows[side].push(side === 'click'
        ? must(await run(session, CLICK, [pair[index]]))
        : must(await run(session, STATIC, [pair[index], markups[index]])));
    }
  }
  const click = median(rows.click);
  const still = median(rows.static);
  console.log(`Scene workspace, ${details} scenes, ${size} characters of page markup, medians of ${runs}:`);
  console.log(`  strip click to the build detail's first frame ${fmt(click)} ms; the same detail swapped in as static markup ${fmt(still)} ms;`
    + ` ratio ${(click / still).toFixed(2)} (target at most 1.5: ${click / still <= 1.5 ? 'met' : 'NOT met'})`);
  console.log(`  mount (${MOUNTS} mounts): script ${fmt(median(mounts.map((m) => m.mounted)))} ms median;`
    + ` longest frame gap ${fmt(median(mounts.map((m) => m.gap)))} ms median, ${fmt(Math.max(...mounts.map((m) => m.gap)))} ms worst`);
  console.log(`  load average at the end: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
} finally {
  await window.close();
  await double.stop();
}
