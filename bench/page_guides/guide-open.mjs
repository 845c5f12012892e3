// Opening a stored Record Myself guide of 40 scenes from the guide list: from the click on
// "Open Latest" to the page's first animation frame after the view is in, beside assigning the
// view's final markup to the page as static HTML (from the same list screen, in the same window),
// interleaved (the markup as the first open leaves it once settled). Also the longest gap
// between animation frames from the click to half a second after that first frame. Medians.
// Run through bench/page_guides/run.
import { openWindow, signIn, startDouble } from '../../ui/test/window/harness.js';

const runs = Number(process.env.KELVARO_BENCH_RUNS ?? 11);
const SCENES = 40;

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};
const fmt = (value) => value.toFixed(1);

function fixtures() {
  const scenes = Array.from({ length: SCENES }, (_, index) => {
    const number = index + 1;
    return {
      scene_number: number, scene_type: number % 3 === 0 ? 'B-roll' : 'Talking head',
      start_seconds: index * 1.5, end_seconds: index * 1.5 + 1.5,
      spoken_text: `Scene ${number}: a sentence of the spoken script that carries the product's point.`,
      visual_direction: `Medium shot, natural light, the presenter turns the product for scene ${number}.`,
      generation_prompt: `A close-up of the product on a kitchen counter, steam rising, scene ${number}.`,
      environment: 'Sunny kitchen',
    };
  });
  const blueprint = {
    blueprint_id: 'bp-bench', created_at: '2026-12-01T09:00:00Z', source_type: 'single_tessary', source_video_ids: [],
    source_video_names: [], comparison_id: null, product_service_id: null, product_service_mode: 'none',
    product_service_name: 'Mug', format_id: null, format_name: 'UGC', job_uuid: 'bp-job',
    blueprint: { title: 'Mug launch', scenes }, references: null,
  };
  const guide = {
    production_guide_id: 'guide-bench', blueprint_id: 'bp-bench', blueprint_title: 'Mug launch', name: 'Mug self-shoot',
    product_service_name: 'Mug', product_service_url: 'https://shop.example.com/mug', guide_type: 'self_shoot', platform_key: null,
    created_at: '2026-12-10T09:00:00Z', job_uuid: 'job-bench', version_number: 1,
    guide: {
      quick_start_summary: 'Film each scene in order, then edit.',
      pre_record: { background: 'Kitchen counter', lighting: 'Window light', audio: 'Phone mic', clothing: 'Plain top', props_and_product: 'The mug' },
      scene_flow: scenes.map((scene) => ({
        scene_number: scene.scene_number, scene_label: scene.scene_type, what_to_say: scene.spoken_text,
        what_to_show: scene.visual_direction, camera_framing: 'Medium', on_screen_text: `Point ${scene.scene_number}`,
        b_roll_needed: scene.scene_number % 3 === 0, b_roll_film_direction: 'Slow pan', b_roll_generation_prompt: scene.generation_prompt,
        start_seconds: scene.start_seconds, end_seconds: scene.end_seconds,
      })),
      full_script: scenes.map((scene) => scene.spoken_text).join(' '),
    },
    references: {},
  };
  return { blueprint, guide };
}

const run = (session, body, args = []) => session.executeAsync(`const done = arguments[arguments.length - 1];
(async () => { ${body} })().then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.message ? error.message : error) }));`, args);

// Shared by both sides: times the first frame after `change` put the view in, then follows the
// frames for half a second more, keeping the longest gap between two of them.
const MEASURE = `
  const start = performance.now();
  let first = null;
  let last = start;
  let gap = 0;
  await new Promise((resolve) => {
    const frame = (now) => {
      gap = Math.max(gap, now - last);
      last = now;
      if (first === null && document.querySelector('.shoot-guide-v2')) first = performance.now() - start;
      if (first !== null && performance.now() - start > first + 500) resolve();
      else requestAnimationFrame(frame);
    };
    change();
    requestAnimationFrame(frame);
  });
  return { first, gap, markup: document.getElementById('page').innerHTML };`;

const OPEN = `const change = () => document.querySelector('.production-guide-list-card [data-guide-open]').click();${MEASURE}`;
const STATIC = `const markup = arguments[0]; const change = () => { document.getElementById('page').innerHTML = markup; };${MEASURE}`;

const double = await startDouble();
const window = await openWindow({ double });
const { session } = window;
try {
  await signIn(session);
  const { blueprint, guide } = fixtures();
  const seeded = await run(session, `
    await window.__kelvaro.invoke('save_local_blueprint', { blueprint: ${JSON.stringify(blueprint)} });
    await window.__kelvaro.invoke('save_local_production_guide', { guide: ${JSON.stringify(guide)} });
    return true;`);
  if (!seeded.ok) throw new Error(seeded.error);
  const toList = async () => {
    await session.click('.sidebar [data-route="production_guides"]');
    await session.waitForRendered('.production-guide-list-card [data-guide-open]');
  };
  // A first open warms the caches and gives the markup the static side uses.
  await toList();
  const warm = await run(session, OPEN);
  if (!warm.ok) throw new Error(warm.error);
  // The static side gets the view's final markup: parts out of sight are drawn after the first
  // frames, which a loaded machine can hold past the half second the open is followed for.
  const settled = await run(session, `let last = null;
    for (;;) {
      const now = document.getElementById('page').innerHTML;
      if (now === last) return now;
      last = now;
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }`);
  if (!settled.ok) throw new Error(settled.error);
  const markup = settled.value;
  const rows = { open: [], static: [] };
  for (let i = 0; i < runs; i += 1) {
    for (const side of i % 2 === 0 ? ['open', 'static'] : ['static', 'open']) {
      await toList();
      const result = side === 'open' ? await run(session, OPEN) : await run(session, STATIC, [markup]);
      if (!result.ok) throw new Error(result.error);
      rows[side].push(result.value);
    }
  }
  const open = median(rows.open.map((row) => row.first));
  const still = median(rows.static.map((row) => row.first));
  const ratio = open / still;
  console.log(`Record Myself guide, ${SCENES} scenes, ${markup.length} characters of markup, medians of ${runs}:`);
  console.log(`  click to the view's first frame ${fmt(open)} ms; the same markup assigned as static HTML ${fmt(still)} ms;`
    + ` ratio ${ratio.toFixed(2)} (target at most 1.5: ${ratio <= 1.5 ? 'met' : 'NOT met'})`);
  console.log(`  longest frame gap: opening ${fmt(median(rows.open.map((row) => row.gap)))} ms (worst ${fmt(Math.max(...rows.open.map((row) => row.gap)))}),`
    + ` static ${fmt(median(rows.static.map((row) => row.gap)))} ms`);
} finally {
  await window.close();
  await double.stop();
}
