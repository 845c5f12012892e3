// Opening a stored CapCut guide of 40 recorded scenes from the guide list: from the click on
// "Open Latest" to the first animation frame in which every visible scene thumbnail of the page
// (the scene workspace over the CapCut view) is painted, each made by the real thumbnail command
// with ffmpeg from one imported recording. Beside it, from the same list screen in the same
// window, a script asks the bridge for the same 40 thumbnails four at a time and assigns them to
// 40 images, to the frame in which all are painted. Interleaved, medians. Each open moves the
// scenes by a few milliseconds, so neither the page's picture cache nor an earlier open answers
// for it. Run through bench/capcut_view/run.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow, pageInvokeValue, signIn, startDouble } from '../../ui/test/window/harness.js';
import { waitUntil } from '../../ui/test/window/webdriver.js';

const runs = Number(process.env.KELVARO_BENCH_RUNS ?? 11);
const SCENES = 40;
const LENGTH = 3;
const STEP = 0.004;

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};
const fmt = (value) => value.toFixed(1);
const loadavg = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

function blueprintRecord() {
  const scenes = Array.from({ length: SCENES }, (_, index) => ({
    scene_number: index + 1, visual_subject_type: 'person', start_seconds: index * LENGTH, end_seconds: (index + 1) * LENGTH,
    spoken_text: `Scene ${index + 1} carries one sentence of the spoken script about the mug.`,
    visual_direction: `Medium shot, natural light, the presenter turns the mug for scene ${index + 1}.`,
  }));
  return {
    blueprint_id: 'bp-bench', created_at: '2026-12-01T09:00:00Z', source_type: 'single_tessary', source_video_ids: [],
    source_video_names: [], comparison_id: null, product_service_id: null, product_service_mode: 'none',
    product_service_name: 'None', format_id: null, format_name: 'UGC', job_uuid: 'bp-job', references: null,
    blueprint: {
      title: 'Mug launch', aspect_ratio: '16:9', cast: [{ character_id: 'host', presence_type: 'visible_person' }], scenes,
      audio_timeline: scenes.map((scene) => ({
        segment_id: `p${scene.scene_number}`, speaker_id: 'host', start_seconds: scene.start_seconds, end_seconds: scene.end_seconds, text: scene.spoken_text,
      })),
    },
  };
}

// A guide whose recording was prepared into 40 scenes: each scene a slice of the one recording,
// starting `offset` seconds later than the plain grid.
function guide(asset, offset) {
  const scenes = Array.from({ length: SCENES }, (_, index) => ({
    scene_number: index + 1, footage_source: 'record', source_index: 0, source_start: index * LENGTH + offset, duration: LENGTH,
    visual_input: { source_index: 0, source_start: index * LENGTH + offset }, narration_text: `Scene ${index + 1} carries one sentence.`,
  }));
  return {
    production_guide_id: 'guide-bench', blueprint_id: 'bp-bench', blueprint_title: 'Mug launch', name: 'Mug launch CapCut', product_service_name: 'None',
    guide_type: 'ai_platform', platform_key: 'capcut', created_at: '2026-12-10T09:00:00Z', job_uuid: 'job-bench', version_number: 1,
    visual_preferences: { footage_mode: 'record_myself' }, guide: { full_script: 'Meet the mug.' }, references: {},
    capcut: {
      storage_mode: 'local', assets: [asset], images_ready: true, last_install: null,
      job: { job_uuid: 'prep-bench', status: 'completed', result: { scenes, media_folder: null } },
    },
    scene_workspace: {
      active: true, assets: { [asset.asset_uuid]: asset }, full_visual_asset: asset.asset_uuid,
      recordings: { host: { full_asset: asset.asset_uuid } }, ui: { panel: 'timeline', timeline_scene: 1 },
    },
  };
}

const times = (offset) => Array.from({ length: SCENES }, (_, index) => index * LENGTH + offset + LENGTH / 2);

const run = (session, body, args = []) => session.executeAsync(`const done = arguments[arguments.length - 1];
(async () => { ${body} })().then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.stack ? error.stack : error) }));`, args);
const must = (result) => {
  if (!result.ok) throw new Error(result.error);
  return result.value;
};
// Starts a measurement and waits for its result.
async function measure(session, body, args = []) {
  must(await run(session, body, args));
  await waitUntil(() => session.execute('return window.__benchResult !== null;'), 'the measurement', { timeoutMs: 330000, intervalMs: 200 });
  return session.execute('return window.__benchResult;');
}

// Shared by both sides: from `change` to the first frame in which `ready()` finds every visible
// scene thumbnail painted (300 s at most); the result waits in the page for the driver.
const MEASURE = `
  const visible = () => [...document.querySelectorAll('#page img[data-cc-thumbnail]')]
    .filter((image) => image.getAttribute('data-cc-thumbnail') && !image.closest('.hidden, [hidden]') && image.getClientRects().length > 0);
  const painted = (images) => images.length > 0 && images.every((image) => image.complete && image.naturalWidth > 0);
  const start = performance.now();
  window.__benchResult = null;
  new Promise((resolve) => {
    const frame = () => {
      const images = ready() ? visible() : [];
      if (painted(images)) {
        resolve({ ms: performance.now() - start, images: images.length, times: [...new Set(images.map((image) => Number(image.getAttribute('data-cc-time'))))].sort((a, b) => a - b) });
      } else if (performance.now() - start > 300000) {
        resolve({ ms: null, images: images.length, unpainted: images.filter((image) => !(image.complete && image.naturalWidth > 0)).map((image) => image.getAttribute('data-cc-time')) });
      } else requestAnimationFrame(frame);
    };
    change();
    requestAnimationFrame(frame);
  }).then((result) => { window.__benchResult = result; });
  return true;`;

const OPEN = `const change = () => document.querySelector('.production-guide-list-card [data-guide-open]').click();
  const ready = () => document.querySelector('.capcut-workspace .sw-shell') !== null;
  ${MEASURE}`;

const SCRIPT = `const [assetUuid, times] = arguments;
  const ready = () => true;
  const change = () => {
    const box = document.createElement('div');
    box.className = 'bench-thumbnails';
    box.innerHTML = times.map((time) => '<img class="sw-strip-thumb" alt="" data-cc-thumbnail="' + assetUuid + '" data-cc-time="' + time + '">').join('');
    document.getElementById('page').replaceChildren(box);
    const images = [...box.querySelectorAll('img')];
    const worker = async () => {
      while (images.length > 0) {
        const image = images.shift();
        const answer = await window.__kelvaro.invoke('capcut_scene_thumbnail', { assetUuid, sourceTime: Number(image.getAttribute('data-cc-time')) });
        image.src = typeof answer === 'string' ? answer : answer.data_url;
      }
    };
    for (let i = 0; i < 4; i += 1) worker();
  };
  ${MEASURE}`;

const work = mkdtempSync(join(tmpdir(), 'kv-bench-capcut-'));
const double = await startDouble();
const window = await openWindow({ double });
const { session } = window;
try {
  // One 16:9 recording with two-second keyframes, a little longer than the 40 scenes.
  const clip = join(work, 'recording.mp4');
  const seconds = SCENES * LENGTH + 2;
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', `testsrc2=s=1280x720:r=30:d=${seconds}`, '-f', 'lavfi', '-i',
    `sine=f=330:sample_rate=48000:d=${seconds}`, '-c:v', 'libx264', '-preset', 'ultrafast', '-g', '60', '-pix_fmt', 'yuv420p', '-c:a', 'aac', clip]);
  await signIn(session);
  const invoke = (cmd, args) => pageInvokeValue(session, cmd, args);
  const { asset } = await invoke('capcut_upload_recording', { sourcePath: clip });
  await invoke('save_local_blueprint', { blueprint: blueprintRecord() });
  const toList = async () => {
    await session.click('.sidebar [data-route="production_guides"]');
    await session.waitForRendered('.production-guide-list-card [data-guide-open]');
  };
  const open = async (offset) => {
    await invoke('save_local_production_guide', { guide: guide(asset, offset) });
    await toList();
    const result = await measure(session, OPEN);
    if (result.ms === null) throw new Error(`the guide's thumbnails were not painted in 300 s: ${JSON.stringify(result)}`);
    const wanted = times(offset).map((time) => time.toFixed(3)).join();
    if (result.times.map((time) => time.toFixed(3)).join() !== wanted) throw new Error(`the open showed other scenes: ${result.times}`);
    return result;
  };
  const script = async (offset) => {
    await toList();
    const result = await measure(session, SCRIPT, [asset.asset_uuid, times(offset)]);
    if (result.ms === null) throw new Error(`the script's thumbnails were not painted in 300 s: ${JSON.stringify(result)}`);
    return result;
  };

  // A first open of each side warms the page's modules, ffmpeg and the file cache.
  const warm = await open(0);
  await script(0);
  const rows = { open: [], script: [] };
  for (let i = 1; i <= runs; i += 1) {
    for (const side of i % 2 === 1 ? ['open', 'script'] : ['script', 'open']) {
      rows[side].push(side === 'open' ? await open(i * STEP) : await script(i * STEP));
    }
  }
  const opened = median(rows.open.map((row) => row.ms));
  const scripted = median(rows.script.map((row) => row.ms));
  const ratio = opened / scripted;
  console.log(`CapCut guide, ${SCENES} recorded scenes, ${warm.images} visible thumbnails (${warm.times.length} distinct), medians of ${runs}:`);
  console.log(`  open to every visible thumbnail painted ${fmt(opened)} ms; the same ${SCENES} thumbnails asked four at a time by a script ${fmt(scripted)} ms;`
    + ` ratio ${ratio.toFixed(2)} (target at most 1.3: ${ratio <= 1.3 ? 'met' : 'NOT met'})`);
  console.log(`  open: ${rows.open.map((row) => fmt(row.ms)).join(' ')}`);
  console.log(`  script: ${rows.script.map((row) => fmt(row.ms)).join(' ')}`);
  console.log(`  load average at the end: ${loadavg()}`);
} finally {
  await window.close();
  await double.stop();
  rmSync(work, { recursive: true, force: true });
}
