// Shared by the engine's end-to-end tests and benchmarks: makes media with
// ffmpeg's lavfi sources, lays out a job folder the way the native host does,
// and runs the engine with the host's exact sandboxed command line.

export const ENGINE_DIR = new URL('../../src/capcut/engine/', import.meta.url).pathname;
export const FFMPEG = Deno.env.get('KELVARO_TEST_FFMPEG') ?? '/usr/bin/ffmpeg';
export const FFPROBE = Deno.env.get('KELVARO_TEST_FFPROBE') ?? '/usr/bin/ffprobe';
export const DENO = Deno.execPath();

// The files the host embeds and writes: every module and template in the engine folder.
const engineFiles = (folder, ending) => [...Deno.readDirSync(folder)].map((e) => e.name).filter((name) => name.endsWith(ending));

export async function tool(program, args) {
  const output = await new Deno.Command(program, { args, stdout: 'piped', stderr: 'piped', stdin: 'null' }).output();
  const text = (bytes) => new TextDecoder().decode(bytes);
  if (output.code !== 0) throw new Error(`${program} ${args.join(' ')} failed: ${text(output.stderr)}`);
  return text(output.stdout);
}

/** A recording made from lavfi test sources: picture and a tone. */
export async function makeRecording(path, { seconds, width = 1080, height = 1920, audio = true, video = true }) {
  const args = ['-v', 'error', '-y'];
  if (video) args.push('-f', 'lavfi', '-i', `testsrc2=s=${width}x${height}:r=30:d=${seconds}`);
  if (audio) args.push('-f', 'lavfi', '-i', `sine=f=330:sample_rate=48000:d=${seconds}`);
  if (video) args.push('-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-g', '30');
  if (audio) args.push('-c:a', 'aac');
  args.push(path);
  await tool(FFMPEG, args);
  return path;
}

export async function makeImage(path, width = 800, height = 600) {
  await tool(FFMPEG, ['-v', 'error', '-y', '-f', 'lavfi', '-i', `testsrc=s=${width}x${height}:d=1`, '-frames:v', '1', path]);
  return path;
}

export async function probe(path) {
  return JSON.parse(await tool(FFPROBE, ['-v', 'error', '-show_format', '-show_streams', '-of', 'json', path]));
}

/** The placeholder font the host copies beside the engine: fontconfig's match
 * for Arial, else DejaVu Sans. KELVARO_PLACEHOLDER_FONT overrides it; set to
 * an empty text it means "no font". */
export async function placeholderFont() {
  const override = Deno.env.get('KELVARO_PLACEHOLDER_FONT');
  if (override !== undefined) return override === '' ? null : override;
  for (const family of ['Arial', 'DejaVu Sans']) {
    try {
      const file = (await tool('fc-match', ['-f', '%{file}', family])).trim();
      if (file && /\.ttf$/i.test(file)) return file;
    } catch { /* fontconfig missing: try the next */ }
  }
  return null;
}

/** A fresh capcut-local folder with a job folder holding the engine files. */
export async function makeJob(root, { font = true } = {}) {
  const capcutLocal = `${root}/capcut-local`;
  const jobDir = `${capcutLocal}/jobs/${crypto.randomUUID()}`;
  await Deno.mkdir(`${jobDir}/templates`, { recursive: true });
  for (const name of engineFiles(`${ENGINE_DIR}templates`, '.json')) {
    await Deno.copyFile(`${ENGINE_DIR}templates/${name}`, `${jobDir}/templates/${name}`);
  }
  for (const name of engineFiles(ENGINE_DIR, '.mjs')) await Deno.copyFile(`${ENGINE_DIR}${name}`, `${jobDir}/${name}`);
  const fontFile = font ? await placeholderFont() : null;
  if (fontFile) await Deno.copyFile(fontFile, `${jobDir}/placeholder-font.ttf`);
  return { capcutLocal, jobDir };
}

/** Runs the engine exactly as the host does and collects what it printed. */
export async function runEngine({ capcutLocal, jobDir }, input, { ffmpeg = FFMPEG, ffprobe = FFPROBE, env = {} } = {}) {
  if (input !== undefined) await Deno.writeTextFile(`${jobDir}/input.json`, typeof input === 'string' ? input : JSON.stringify(input));
  const started = performance.now();
  const output = await new Deno.Command(DENO, {
    args: [
      'run', '--no-config', '--no-lock', '--no-prompt', '--deny-net', '--allow-env',
      `--allow-read=${capcutLocal}`, `--allow-write=${jobDir}`, `--allow-run=${ffmpeg},${ffprobe}`,
      `${jobDir}/engine.mjs`, `${jobDir}/input.json`, jobDir,
    ],
    cwd: jobDir,
    env: { DENO_NO_UPDATE_CHECK: '1', ...env },
    stdout: 'piped',
    stderr: 'piped',
  }).output();
  const text = (bytes) => new TextDecoder().decode(bytes);
  const stdout = text(output.stdout);
  return {
    code: output.code,
    stdout,
    stderr: text(output.stderr),
    progress: stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line)),
    seconds: (performance.now() - started) / 1000,
  };
}

export async function readJson(path) {
  return JSON.parse(await Deno.readTextFile(path));
}

export async function exists(path) {
  try {
    await Deno.stat(path);
    return true;
  } catch {
    return false;
  }
}

// ------------------------------------------------------------------ scripts

const VOCABULARY = ('planner morning calm sorts tasks coffee ready shows matters finish deep work early evenings family ' +
  'friends hobbies reminders quietly handle errands bills renewals birthdays travel plans weekly groceries another ' +
  'spreadsheet kitchen window garden bicycle library station market river bridge tunnel lantern meadow harbor ' +
  'notebook pencil canvas marble velvet copper silver golden amber crimson violet orange yellow purple').split(' ');

// A fixed pseudo-random walk over the vocabulary, so phrases rarely repeat.
function* wordStream(seed = 7) {
  let state = seed;
  for (;;) {
    state = (state * 1103515245 + 12345) % 2147483648;
    yield VOCABULARY[Math.floor(state / 65536) % VOCABULARY.length];
  }
}

/** A script of `scenes` sentences with about `words` words in total, its
 * transcript (one word every `pace` seconds) and a Blueprint whose scenes
 * follow the transcript's timing. */
export function scriptFixture({ scenes = 12, words = 150, seconds = 60, kinds } = {}) {
  const perScene = Math.floor(words / scenes);
  const sceneTexts = [];
  const next = wordStream();
  for (let s = 0; s < scenes; s += 1) {
    const count = s === scenes - 1 ? words - perScene * (scenes - 1) : perScene;
    const list = [];
    for (let k = 0; k < count; k += 1) list.push(next.next().value);
    sceneTexts.push(`${list.join(' ')}.`);
  }
  const span = seconds / scenes;
  const transcript = [];
  const blueprintScenes = [];
  sceneTexts.forEach((text, s) => {
    const list = text.split(' ');
    const pace = (span - 0.6) / list.length;
    list.forEach((word, k) => {
      const start = s * span + 0.3 + k * pace;
      transcript.push({ word: word.replace(/\.$/, ''), start: round(start), end: round(start + pace * 0.8) });
    });
    blueprintScenes.push({
      scene_number: s + 1,
      spoken_text: text,
      start_seconds: s * span,
      end_seconds: (s + 1) * span,
      speaker_id: 'narrator',
      visual_subject_type: kinds ? kinds[s % kinds.length] : 'person',
      on_screen_text: s % 4 === 0 ? `Headline for scene ${s + 1}` : null,
      motion_prompt: `Scene ${s + 1} · ${span} seconds. Slow push-in on a tidy desk.`,
      image_strategy: { method: s % 5 === 4 ? 'none' : 'generate' },
    });
  });
  return {
    sceneTexts,
    transcript,
    blueprint: { title: 'Calm mornings', aspect_ratio: '9:16', scenes: blueprintScenes, audio_timeline: [], cast: [{ character_id: 'narrator', presence_type: 'visible_person' }] },
  };
}

const round = (x) => Math.round(x * 1000) / 1000;

export function source(assetId, path, { duration, words = [], audio = true, video = true, image = false }) {
  return { asset_uuid: assetId, path, duration, has_audio: audio, has_video: video, has_image: image, words };
}

export function engineInput({ blueprint, guide = { scene_plan: [] }, mode, sources, mediaPlan = null }) {
  return { blueprint, guide, mode, sources, media_plan: mediaPlan, ffmpeg: FFMPEG, ffprobe: FFPROBE };
}
