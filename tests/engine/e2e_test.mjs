// End-to-end engine runs under the host's sandboxed command line, on media
// made with ffmpeg's lavfi sources in a temporary folder.
import { assert, assertAlmostEquals, assertEquals } from './assert.mjs';
import {
  makeJob, makeRecording, makeImage, runEngine, readJson, exists, probe, scriptFixture, source, engineInput,
  FFMPEG, FFPROBE,
} from './support.mjs';

const ROOT = await Deno.makeTempDir({ prefix: 'kelvaro-engine-e2e-' });
const ASSET = 'a'.repeat(64);
// A short, small recording takes the same paths as a full-size one (bench/engine/run times
// those): twelve one-second scenes with the full script's words, at a low resolution.
const SECONDS = 12;
const fixture = scriptFixture({ scenes: 12, words: 150, seconds: SECONDS, kinds: ['person', 'talking head', 'product', 'person', 'title card', 'person'] });
let recordingPath = null;

async function recording() {
  if (!recordingPath) {
    await Deno.mkdir(`${ROOT}/capcut-local/assets/${ASSET}`, { recursive: true });
    recordingPath = await makeRecording(`${ROOT}/capcut-local/assets/${ASSET}/recording.mp4`, { seconds: SECONDS, width: 180, height: 320 });
  }
  return source(ASSET, recordingPath, { duration: SECONDS, words: fixture.transcript });
}

const UUID = /^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$/;

/** Checks what every finished build must hold, whatever the mode. */
async function checkProject(jobDir, result, run) {
  const payload = `${jobDir}/Payload`;
  const draftText = await Deno.readTextFile(`${payload}/draft_content.json`);
  assert(!draftText.endsWith('\n'), 'JSON files end at the closing brace');
  const draft = JSON.parse(draftText);
  assertEquals(await Deno.readTextFile(`${payload}/Timelines/${draft.id}/draft_content.json`), draftText);
  assertEquals(await Deno.readTextFile(`${payload}/Scene-Instructions.json`), await Deno.readTextFile(`${jobDir}/result.json`));
  assertEquals(await Deno.readTextFile(`${jobDir}/alignment.json`).then((t) => JSON.parse(t).status), 'ready');

  // Ids: upper-case UUIDs, unique, and every reference resolves inside the draft.
  const ids = [];
  const materialsById = new Map();
  for (const [list, items] of Object.entries(draft.materials)) {
    for (const item of items) {
      assert(UUID.test(item.id), `material id ${item.id} in ${list}`);
      ids.push(item.id);
      materialsById.set(item.id, { list, item });
    }
  }
  for (const track of draft.tracks) {
    assert(UUID.test(track.id), `track id ${track.id}`);
    ids.push(track.id);
    for (const segment of track.segments) {
      ids.push(segment.id);
      assert(UUID.test(segment.id), `segment id ${segment.id}`);
      const material = materialsById.get(segment.material_id);
      assert(material, `segment ${segment.id} refers to a material of the draft`);
      const expectedList = { video: 'videos', audio: 'audios', text: 'texts' }[track.type];
      assertEquals(material.list, expectedList, `material of a ${track.type} track`);
      for (const ref of segment.extra_material_refs) assert(materialsById.has(ref), `companion ${ref}`);
      if (track.type === 'video') assertEquals(segment.extra_material_refs.length, 7);
      if (track.type === 'audio') assertEquals(segment.extra_material_refs.length, 6);
      assertEquals(segment.target_timerange.duration > 0, true);
    }
  }
  assertEquals(new Set(ids).size, ids.length, 'ids are unique');
  for (const fade of draft.materials.audio_fades) assertEquals([fade.fade_in_duration, fade.fade_out_duration], [0, 0]);

  // Media: every material names a file in Payload/Media whose probed length agrees.
  const mediaFiles = new Set([...Deno.readDirSync(`${payload}/Media`)].map((e) => e.name));
  for (const [list, kind] of [['videos', 'video'], ['audios', 'audio']]) {
    for (const material of draft.materials[list]) {
      assert(/^[A-Za-z0-9._-]+$/.test(material.material_name), material.material_name);
      assertEquals(material.path, `__PROJECT_FOLDER__/Media/${material.material_name}`);
      assert(mediaFiles.has(material.material_name), `${material.material_name} exists`);
      assert(/^[0-9a-f]{32}$/.test(material.unique_id), 'unique_id');
      const info = await probe(`${payload}/Media/${material.material_name}`);
      assertAlmostEquals(Number(info.format.duration), material.duration / 1e6, 0.15, material.material_name);
      assert(info.streams.some((s) => s.codec_type === kind), `${material.material_name} has ${kind}`);
      if (kind === 'video') {
        const video = info.streams.find((s) => s.codec_type === 'video');
        assertEquals([video.codec_name, video.width, video.height, video.pix_fmt, video.r_frame_rate], ['h264', draft.canvas_config.width, draft.canvas_config.height, 'yuv420p', '30/1']);
        assert(!info.streams.some((s) => s.codec_type === 'audio'), 'picture clips are silent');
      } else {
        const audio = info.streams.find((s) => s.codec_type === 'audio');
        assertEquals([audio.codec_name, audio.sample_rate], ['pcm_s16le', '48000']);
      }
    }
  }

  // Timing: whole microseconds adding up to the draft's duration.
  let total = 0;
  for (const scene of result.scenes) {
    assertEquals(Math.round(scene.start_seconds * 1e6), total);
    total = Math.round(scene.end_seconds * 1e6);
  }
  assertEquals(draft.duration, total);
  assertEquals(Math.round(result.duration * 1e6), total);
  assertEquals(result.media_validated, true);
  assertEquals(result.media_folder, `${payload}/Media`);

  const meta = await readJson(`${payload}/draft_meta_info.json`);
  assertEquals(Object.keys(meta).length, 52);
  assert(UUID.test(meta.draft_id), 'project id');
  assertEquals(meta.draft_name, `Kelvaro ${meta.draft_id.slice(0, 8)}`);
  assertEquals(draft.name, meta.draft_name);
  assertEquals(meta.tm_duration, total);
  assertEquals(meta.draft_materials.map((m) => m.type), [0, 1, 2, 3, 6, 7, 8]);
  // One entry per media material, in the order they were made (pictures and sounds interleave).
  assertEquals(meta.draft_materials[0].value.map((e) => e.id).sort(), [...draft.materials.videos, ...draft.materials.audios].map((m) => m.local_material_id).sort());
  assertEquals(meta.draft_materials[0].value.filter((e) => e.metetype === 'video').map((e) => e.id), draft.materials.videos.map((m) => m.local_material_id));
  assert(meta.draft_materials.slice(1).every((m) => Array.isArray(m.value) && m.value.length === 0), 'other material lists are empty');
  let size = 0;
  for (const name of mediaFiles) size += (await Deno.stat(`${payload}/Media/${name}`)).size;
  assertEquals(meta.draft_timeline_materials_size_, size);
  const project = await readJson(`${payload}/Timelines/project.json`);
  assertEquals([project.main_timeline_id, project.timelines[0].id, project.timelines[0].name], [draft.id, draft.id, draft.name]);
  const settings = await Deno.readTextFile(`${payload}/draft_settings`);
  assertEquals(settings, `[General]\ndraft_create_time=${Math.floor(meta.tm_draft_create / 1e6)}\ndraft_last_edit_time=${Math.floor(meta.tm_draft_create / 1e6)}\n`);
  for (const file of ['attachment_pc_common.json', 'common_attachment/attachment_id_mapping.json', 'common_attachment/attachment_pc_timeline.json', 'draft_cover.jpg']) {
    const a = await Deno.readFile(`${payload}/${file}`);
    const b = await Deno.readFile(`${payload}/Timelines/${draft.id}/${file}`);
    assertEquals(a.length === b.length && a.every((x, k) => x === b[k]), true, file);
  }
  const cover = (await probe(`${payload}/draft_cover.jpg`)).streams[0];
  const fit = Math.min(270 / draft.canvas_config.width, 480 / draft.canvas_config.height);
  assertAlmostEquals(cover.width, draft.canvas_config.width * fit, 1, 'cover width');
  assertAlmostEquals(cover.height, draft.canvas_config.height * fit, 1, 'cover height');

  const instructions = await Deno.readTextFile(`${payload}/Instructions.txt`);
  assert(instructions.startsWith('Kelvaro — CapCut instructions\n') && instructions.endsWith('\n') && !instructions.endsWith('\n\n'), 'instructions text');
  const placeholders = result.scenes.filter((s) => s.placeholder !== null).length;
  assertEquals(instructions.split('\n').filter((l) => l === '='.repeat(64)).length, placeholders);

  // Progress lines come in step order and end with the media check.
  const messages = run.progress.map((p) => p.message);
  assert(run.progress.every((p) => p.event === 'progress'), 'progress events');
  const sceneLines = messages.filter((m) => m.startsWith('Preparing scene'));
  assertEquals(sceneLines, result.scenes.map((_, i) => `Preparing scene ${i + 1}/${result.scenes.length} locally…`));
  assertEquals(messages[messages.length - 1], 'Validating prepared audio and video files…');

  // The log holds a start and an exit line for every ffmpeg run.
  const log = (await Deno.readTextFile(`${jobDir}/media-processing.log`)).trimEnd().split('\n').map((l) => JSON.parse(l));
  const starts = log.filter((e) => e.event === 'start');
  assertEquals(starts.length, log.filter((e) => e.event === 'exit').length);
  assert(starts.every((e) => e.executable === FFMPEG && e.args.slice(0, 4).join(' ') === '-v warning -nostdin -y'), 'start lines');
  return { draft, meta, instructions, log };
}

Deno.test('record_myself: a recording cut into 12 scenes with placeholders', async () => {
  const job = await makeJob(ROOT);
  const input = engineInput({ blueprint: fixture.blueprint, mode: 'record_myself', sources: [await recording()] });
  const run = await runEngine(job, input);
  assertEquals([run.code, run.stderr], [0, '']);
  const result = await readJson(`${job.jobDir}/result.json`);
  assertEquals(result.status, 'ready');
  assertEquals(result.scenes.length, 12);
  const { draft, instructions, log } = await checkProject(job.jobDir, result, run);
  assertEquals(draft.tracks.map((t) => t.name), [
    'Creator recording — underlying performance', 'B-roll and graphics — replace or delete', 'Narration',
    'Speech captions — delete to remove', 'Headlines and callouts — delete to remove',
  ]);
  assertEquals(draft.tracks[1].segments, []);
  assertEquals(result.recording_layers, []);
  const files = result.scenes.map((s) => s.visual_filename);
  assertEquals(files.slice(0, 6), ['S001_CREATOR.mp4', 'S002_CREATOR.mp4', 'S003_GENERATE.mp4', 'S004_CREATOR.mp4', 'S005_GRAPHIC.mp4', 'S006_CREATOR.mp4']);
  assertEquals(result.scenes[2].reference_filename, 'S003_REFERENCE.jpg');
  assertEquals(result.scenes[4].reference_filename, null);
  assert(/^Scene 3 · \d+\.\d\d seconds\. Slow push-in/.test(result.scenes[2].motion_prompt), result.scenes[2].motion_prompt);
  assertEquals(result.scenes[0].motion_prompt, '');
  assert(instructions.includes('\nScene 3: S003_GENERATE.mp4\nDuration: '), 'placeholder block');
  assert(instructions.includes('Reference: No image required\nFootage source: assemble'), 'graphic block');
  // Caption cards carry the transcript's words and lie inside their scenes.
  const captions = draft.tracks[3].segments;
  assert(captions.length >= 24, 'two or more caption cards per scene');
  const card = JSON.parse(draft.materials.texts.find((t) => t.id === captions[0].material_id).content);
  assertEquals(card.styles[0].range, [0, [...card.text].length]);
  assert(card.text.split('\n').every((line) => [...line].length <= 30), 'caption lines of at most 30 characters');
  // Placeholder cards are lettered when the font is present.
  const card3 = log.find((e) => e.event === 'start' && e.args.at(-1).endsWith('S003_GENERATE.mp4'));
  assert(card3.args.includes("drawtext=fontfile=placeholder-font.ttf:text='SCENE 3 - REPLACE':fontsize=48:fontcolor=white:x=(w-tw)/2:y=(h-th)/2"), 'lettered card');
});

Deno.test('record_myself with a media plan: continuous recording, speech clips, music', async () => {
  const job = await makeJob(ROOT);
  const mediaPlan = {
    version: 1, active: true,
    speakers: { narrator: { full_asset: ASSET, scenes: {} } },
    recordings: { narrator: { full_asset: ASSET, scenes: {} } },
    visuals: {}, full_visual_asset: null, allow_uncertain: false,
    music: { required: true, prompt: 'warm piano' }, audio_config: null, unit_sources: {}, motion_prompts: { 3: 'A desk at dawn' },
  };
  const input = engineInput({ blueprint: fixture.blueprint, mode: 'record_myself', sources: [await recording()], mediaPlan });
  const run = await runEngine(job, input);
  assertEquals([run.code, run.stderr], [0, '']);
  const result = await readJson(`${job.jobDir}/result.json`);
  const { draft, instructions } = await checkProject(job.jobDir, result, run);
  assertEquals(result.audio_alignment, 'recording_assignments_v3');
  assertEquals(result.review_source_ids, [ASSET]);
  assertEquals(result.recording_layers.map((l) => [l.filename, l.start, l.duration, l.scene_numbers.length]), [['CREATOR_RECORDING_001.mp4', 0, SECONDS, 12]]);
  assertEquals(run.progress[0].message, 'Preparing continuous creator recording 1/1…');
  const creator = result.scenes[0];
  assertEquals([creator.visual_filename, creator.visual_layer, creator.visual_file_duration], ['CREATOR_RECORDING_001.mp4', 'recording', SECONDS]);
  assertEquals(creator.audio_files, [{ speaker_id: 'narrator', filename: 'S001_narrator_SPEECH_0.wav', placeholder: false }]);
  const broll = result.scenes[2];
  assertEquals([broll.visual_filename, broll.visual_layer, broll.motion_prompt], ['S003_GENERATE.mp4', 'overlay', 'A desk at dawn']);
  assertEquals(draft.tracks.map((t) => t.name), [
    'Creator recording — underlying performance', 'B-roll and graphics — replace or delete', 'narrator',
    'Speech captions — delete to remove', 'Headlines and callouts — delete to remove', 'Music placeholder - replace in editor',
  ]);
  const overlay = draft.tracks[1].segments[0];
  assertEquals([overlay.render_index, overlay.track_render_index], [100, 1]);
  const music = draft.tracks[5].segments[0];
  assertEquals([music.target_timerange.start, music.target_timerange.duration], [0, draft.duration]);
  assertEquals([result.music_file, result.music_placeholder, result.music_prompt], ['MUSIC_PLACEHOLDER.wav', true, 'warm piano']);
  assert(instructions.includes('\nCONTINUOUS RECORDING: ') && instructions.includes('\nFULL RECORDINGS: '), 'recording paragraphs');
  // Speech clips tile the recording: their lengths add up to the whole of it.
  const speech = draft.tracks[2].segments.reduce((sum, s) => sum + s.target_timerange.duration, 0);
  assertAlmostEquals(speech / 1e6, SECONDS, 0.001);
});

Deno.test('all_ai: generated scenes over the recorded narration', async () => {
  const job = await makeJob(ROOT, { font: false });
  const input = engineInput({ blueprint: { ...fixture.blueprint, aspect_ratio: '16:9' }, mode: 'all_ai', sources: [await recording()] });
  const run = await runEngine(job, input);
  assertEquals([run.code, run.stderr], [0, '']);
  const result = await readJson(`${job.jobDir}/result.json`);
  const { draft, log } = await checkProject(job.jobDir, result, run);
  assertEquals([draft.canvas_config.width, draft.canvas_config.height, draft.canvas_config.ratio], [1920, 1080, '16:9']);
  assertEquals(draft.tracks.map((t) => t.name), ['Scenes', 'Narration', 'Speech captions — delete to remove', 'Headlines and callouts — delete to remove']);
  assert(result.scenes.every((s) => s.footage_source !== 'record' && s.placeholder === s.visual_filename), 'every scene is a placeholder');
  assert(run.progress.every((p) => !p.message.startsWith('Preparing continuous')), 'no recording span');
  // Without the font the cards carry no lettering and no -vf.
  const cards = log.filter((e) => e.event === 'start' && e.args.includes('color=c=0x193846:s=1920x1080:r=30'));
  assertEquals(cards.length, 12);
  assert(cards.every((e) => !e.args.includes('-vf')), 'plain cards');
});

Deno.test('needs_recording names the scene whose speech is missing and builds nothing', async () => {
  const job = await makeJob(ROOT);
  const blueprint = JSON.parse(JSON.stringify(fixture.blueprint));
  blueprint.scenes[4].spoken_text = 'This sentence was never recorded by anyone.';
  const run = await runEngine(job, engineInput({ blueprint, mode: 'record_myself', sources: [await recording()] }));
  assertEquals([run.code, run.stdout, run.stderr], [0, '', '']);
  const result = await readJson(`${job.jobDir}/result.json`);
  assertEquals(result.status, 'needs_recording');
  assertEquals(result.missing, [{ scene_number: 5, script: 'This sentence was never recorded by anyone.', reason: 'No complete consecutive speech match. Check the recording or transcription.' }]);
  assertEquals(result.scenes.length, 11);
  assertEquals(await Deno.readTextFile(`${job.jobDir}/alignment.json`), await Deno.readTextFile(`${job.jobDir}/result.json`));
  assertEquals(await exists(`${job.jobDir}/Payload`), false);
});

Deno.test('a recorded shot without speech needs its narration links reviewed', async () => {
  const job = await makeJob(ROOT);
  const blueprint = JSON.parse(JSON.stringify(fixture.blueprint));
  blueprint.scenes.push({ scene_number: 13, start_seconds: SECONDS, end_seconds: SECONDS + 2, visual_subject_type: 'person' });
  const run = await runEngine(job, engineInput({ blueprint, mode: 'record_myself', sources: [await recording()] }));
  assertEquals(run.code, 0);
  const result = await readJson(`${job.jobDir}/result.json`);
  assertEquals([result.status, result.missing], ['needs_recording', [{ scene_number: 13, script: '', reason: 'This recorded shot has no linked narration timing. Review its scene/audio links before preparation.' }]]);
});

const small = scriptFixture({ scenes: 2, words: 10, seconds: 4 });
let smallPath = null;
async function smallSource() {
  if (!smallPath) {
    await Deno.mkdir(`${ROOT}/capcut-local/assets/small`, { recursive: true });
    smallPath = await makeRecording(`${ROOT}/capcut-local/assets/small/clip.mp4`, { seconds: 4, width: 320, height: 240 });
  }
  return source('b'.repeat(64), smallPath, { duration: 4, words: small.transcript });
}

Deno.test('failures exit 1 with "Error: " and the message, and write no result', async () => {
  const firstLine = (run) => run.stderr.split('\n')[0];
  const cases = [
    {
      name: 'bad timestamps',
      input: async () => engineInput({ blueprint: small.blueprint, mode: 'all_ai', sources: [{ ...(await smallSource()), words: [{ word: 'x', start: 2, end: 1 }] }] }),
      line: 'Error: Invalid narration timestamps.',
    },
    {
      name: 'missing ffmpeg',
      input: async () => ({ ...engineInput({ blueprint: small.blueprint, mode: 'all_ai', sources: [await smallSource()] }), ffmpeg: `${ROOT}/no-such-ffmpeg` }),
      ffmpeg: `${ROOT}/no-such-ffmpeg`,
      line: /^Error: Local media processing failed; exit unavailable: .+ Full details: .+\/media-processing\.log$/,
    },
    {
      name: 'ffmpeg refusing its input',
      input: async () => engineInput({ blueprint: small.blueprint, mode: 'record_myself', sources: [{ ...(await smallSource()), path: `${ROOT}/capcut-local/assets/missing.mp4` }] }),
      line: /^Error: Local media processing failed; exit 1 \(0x1\): .*missing\.mp4.* Full details: /,
    },
    {
      name: 'scene input failure',
      input: () => engineInput({ blueprint: small.blueprint, mode: 'all_ai', sources: [], mediaPlan: { active: true, speakers: { narrator: { full_asset: 'gone' } } } }),
      line: 'Error: Scene 1: selected recording is unavailable. Restore or replace the file.',
    },
    { name: 'malformed input', input: () => '{"blueprint": ', line: /^SyntaxError: / },
  ];
  for (const c of cases) {
    const job = await makeJob(ROOT);
    const run = await runEngine(job, await c.input(), c.ffmpeg ? { ffmpeg: c.ffmpeg } : {});
    assertEquals(run.code, 1, c.name);
    if (typeof c.line === 'string') assertEquals(firstLine(run), c.line, c.name);
    else assert(c.line.test(firstLine(run)), `${c.name}: ${firstLine(run)}`);
    assert(run.stderr.endsWith('\n'), `${c.name}: stderr ends with a line end`);
    assertEquals(await exists(`${job.jobDir}/result.json`), false, c.name);
  }
});

Deno.test('a second run in the same job folder refuses to touch the project', async () => {
  const job = await makeJob(ROOT);
  const input = engineInput({ blueprint: small.blueprint, mode: 'all_ai', sources: [await smallSource()] });
  assertEquals((await runEngine(job, input)).code, 0);
  const before = await Deno.readTextFile(`${job.jobDir}/result.json`);
  const again = await runEngine(job, input);
  assertEquals([again.code, again.stderr.split('\n')[0]], [1, 'Error: Prepared project folder already exists. Start a new preparation.']);
  assertEquals(await Deno.readTextFile(`${job.jobDir}/result.json`), before);
});

Deno.test('loader variables are kept from the tools, and a picked image becomes a still clip', async () => {
  const job = await makeJob(ROOT);
  await Deno.mkdir(`${ROOT}/capcut-local/assets/pic`, { recursive: true });
  const image = await makeImage(`${ROOT}/capcut-local/assets/pic/photo.png`);
  const picture = { asset_uuid: 'c'.repeat(64), path: image, duration: 0, has_audio: false, has_video: false, has_image: true, words: [] };
  const blueprint = { scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 2, visual_subject_type: 'product' }], audio_timeline: [] };
  const mediaPlan = { active: true, visuals: { 1: { kind: 'upload', asset_uuid: picture.asset_uuid } } };
  const run = await runEngine(job, engineInput({ blueprint, mode: 'all_ai', sources: [picture], mediaPlan }), { env: { LD_LIBRARY_PATH: '/nonexistent', ld_debug_output: '/tmp/x' } });
  assertEquals([run.code, run.stderr], [0, '']);
  const result = await readJson(`${job.jobDir}/result.json`);
  assertEquals([result.scenes[0].visual_filename, result.scenes[0].footage_source, result.scenes[0].placeholder], ['S001_CREATOR.mp4', 'record', null]);
  const log = (await Deno.readTextFile(`${job.jobDir}/media-processing.log`)).trimEnd().split('\n').map((l) => JSON.parse(l));
  assertEquals(log[0].args.slice(4, 8), ['-loop', '1', '-i', image]);
  assert(!log[0].args.includes('-crf'), 'still pictures use the default quality');
});

Deno.test('linked narration: scenes cut from two passages with exact filter graphs', async () => {
  const job = await makeJob(ROOT);
  const clip = await smallSource();
  const words = [['one', 0.2, 0.5], ['two', 0.6, 0.9], ['three', 1.0, 1.3], ['four', 1.4, 1.8], ['five', 2.2, 2.6], ['six', 2.7, 3.1]]
    .map(([word, start, end]) => ({ word, start, end }));
  const blueprint = {
    aspect_ratio: '9:16',
    audio_timeline: [
      { segment_id: 'p1', text: 'one two three four', start_seconds: 0, end_seconds: 2 },
      { segment_id: 'p2', text: 'five six', start_seconds: 2, end_seconds: 4 },
    ],
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 1, audio_segment_ids: ['p1'], visual_subject_type: 'person' },
      { scene_number: 2, start_seconds: 1, end_seconds: 3, audio_segment_ids: ['p1', 'p2'], visual_subject_type: 'person' },
      { scene_number: 3, start_seconds: 3, end_seconds: 4, audio_segment_ids: ['p2'], visual_subject_type: 'person' },
    ],
  };
  const run = await runEngine(job, engineInput({ blueprint, mode: 'record_myself', sources: [{ ...clip, words }] }));
  assertEquals([run.code, run.stderr], [0, '']);
  const result = await readJson(`${job.jobDir}/result.json`);
  assertEquals([result.audio_alignment, result.scenes[1].narration_continues, result.scenes[1].source_parts.length], ['linked_segments_v1', true, 2]);
  await checkProject(job.jobDir, result, run);
  const log = (await Deno.readTextFile(`${job.jobDir}/media-processing.log`)).trimEnd().split('\n').map((l) => JSON.parse(l));
  const cut = log.find((e) => e.event === 'start' && e.args.at(-1).endsWith('S002_CREATOR.mp4')).args;
  const canvas = 'scale=1080:1920:force_original_aspect_ratio=decrease,pad=1080:1920:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=30';
  assertEquals(cut[cut.indexOf('-filter_complex') + 1], `[0:v]${canvas},setpts=PTS-STARTPTS[v0];[1:v]${canvas},setpts=PTS-STARTPTS[v1];[v0][v1]concat=n=2:v=1:a=0[out]`);
  const narration = log.find((e) => e.event === 'start' && e.args.at(-1).endsWith('S002_NARRATION.wav')).args;
  assertEquals(narration.slice(narration.indexOf('-filter_complex')), [
    '-filter_complex',
    '[0:a]aresample=48000,aformat=channel_layouts=mono,asetpts=PTS-STARTPTS[a0];[1:a]aresample=48000,aformat=channel_layouts=mono,asetpts=PTS-STARTPTS[a1];[a0][a1]concat=n=2:v=0:a=1[out]',
    '-map', '[out]', '-vn', '-c:a', 'pcm_s16le', narration.at(-1),
  ]);
});

Deno.test('an output under 128 bytes is made once more, then fails', async () => {
  const job = await makeJob(ROOT);
  const blueprint = { scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 0.0001, visual_subject_type: 'product' }], audio_timeline: [] };
  const run = await runEngine(job, engineInput({ blueprint, mode: 'all_ai', sources: [], mediaPlan: { active: true, music: { required: true } } }));
  assertEquals(run.code, 1);
  const line = run.stderr.split('\n')[0];
  assert(/^Error: Local processing produced an empty media file: (S001_GENERATE\.mp4|MUSIC_PLACEHOLDER\.wav)\. Prepare the project again\. Full details: \/.+\/media-processing\.log$/.test(line), line);
  assert(run.progress.some((p) => p.message === 'Retrying an incomplete local media file…'), 'retry announced');
  const log = (await Deno.readTextFile(`${job.jobDir}/media-processing.log`)).trimEnd().split('\n').map((l) => JSON.parse(l));
  assertEquals(log.filter((e) => e.event === 'empty_output').map((e) => e.retried), [false, true]);
  assertEquals(Object.keys(log.find((e) => e.event === 'exit')), ['event', 'code', 'signal', 'launch_error', 'stderr']);
  assertEquals(await exists(`${job.jobDir}/result.json`), false);
});

Deno.test('a recording shown as a picture holds its last frame, or is refused when nothing is left', async () => {
  const clip = await smallSource();
  const blueprint = { scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 3, visual_subject_type: 'product' }], audio_timeline: [] };
  const plan = (start) => ({ active: true, visuals: { 1: { kind: 'upload', asset_uuid: clip.asset_uuid, source_start: start } } });
  const refused = await runEngine(await makeJob(ROOT), engineInput({ blueprint, mode: 'all_ai', sources: [clip], mediaPlan: plan(3.995) }));
  assertEquals([refused.code, refused.stderr.split('\n')[0]], [1, 'Error: Scene 1: recording is too short at this position.']);
  const job = await makeJob(ROOT);
  const run = await runEngine(job, engineInput({ blueprint, mode: 'all_ai', sources: [clip], mediaPlan: plan(3.5) }));
  assertEquals([run.code, run.stderr], [0, '']);
  const result = await readJson(`${job.jobDir}/result.json`);
  // A scene without speech lasts its chosen video (4 s); 0.5 s of it is left after the start point.
  assertEquals([result.scenes[0].visual_extended, result.scenes[0].duration], [true, 4]);
  const info = await probe(`${job.jobDir}/Payload/Media/S001_CREATOR.mp4`);
  assertAlmostEquals(Number(info.format.duration), 4, 0.15);
});

Deno.test('a clip that fails its probe is made once more, and a second failure ends the build', async () => {
  // Fault injection around the real ffprobe: the first probes report a clip
  // 0.2 s short.
  const wrapper = async (name, failures) => {
    const path = `${ROOT}/capcut-local/${name}`;
    const count = `${ROOT}/capcut-local/${name}.count`;
    await Deno.mkdir(`${ROOT}/capcut-local`, { recursive: true });
    await Deno.writeTextFile(path, `#!/bin/sh\nn=$(cat ${count} 2>/dev/null || echo 0)\necho $((n + 1)) > ${count}\n` +
      `if [ "$n" -lt ${failures} ]; then echo '{"format":{"duration":"1.8"},"streams":[{"codec_type":"video"}]}'; exit 0; fi\nexec ${FFPROBE} "$@"\n`);
    await Deno.chmod(path, 0o755);
    return path;
  };
  const blueprint = { scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 2, visual_subject_type: 'product' }], audio_timeline: [] };
  const cases = [
    { name: 'ffprobe-once', failures: 1, code: 0 },
    { name: 'ffprobe-twice', failures: 2, code: 1, line: 'Error: Prepared media validation failed for S001_GENERATE.mp4. Prepare the project again. Incomplete media stream or incorrect duration.' },
  ];
  for (const c of cases) {
    const ffprobe = await wrapper(c.name, c.failures);
    const job = await makeJob(ROOT);
    const run = await runEngine(job, { ...engineInput({ blueprint, mode: 'all_ai', sources: [], mediaPlan: { active: true } }), ffprobe }, { ffprobe });
    assertEquals(run.code, c.code, c.name);
    if (c.line) assertEquals(run.stderr.split('\n')[0], c.line);
    const log = (await Deno.readTextFile(`${job.jobDir}/media-processing.log`)).trimEnd().split('\n').map((l) => JSON.parse(l));
    const repair = log.filter((e) => e.event === 'repair_output');
    assertEquals(repair.map((e) => [e.path.split('/').pop(), e.reason]), [['S001_GENERATE.mp4', 'Incomplete media stream or incorrect duration.']], c.name);
    assertEquals(log.filter((e) => e.event === 'start' && e.args.at(-1).endsWith('S001_GENERATE.mp4')).length, 2, c.name);
  }
});

Deno.test('the tools the fixtures make and probe media with run, and are the ones the engine is given', async () => {
  const clip = await makeRecording(`${ROOT}/tool-check.mp4`, { seconds: 1, width: 64, height: 64 });
  const info = await probe(clip);
  assertAlmostEquals(Number(info.format.duration), 1, 0.1);
  assertEquals(info.streams.map((s) => s.codec_type).sort(), ['audio', 'video']);
  const input = engineInput({ blueprint: small.blueprint, mode: 'all_ai', sources: [] });
  assertEquals([input.ffmpeg, input.ffprobe], [FFMPEG, FFPROBE]);
});

globalThis.addEventListener('unload', () => {
  try {
    Deno.removeSync(ROOT, { recursive: true });
  } catch { /* already gone */ }
});
