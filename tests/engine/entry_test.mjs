// engine.mjs as another module meets it: loaded from a job folder that the engine host's own
// writer laid out, it builds nothing and offers the speech tokens, the passage search, the
// three alignments and the build.
import { assert, assertEquals } from './assert.mjs';
import { scriptFixture, source, engineInput, exists } from './support.mjs';

const WRITER = Deno.env.get('KELVARO_ENGINE_JOB_WRITER');

async function writtenJob() {
  assert(WRITER, 'KELVARO_ENGINE_JOB_WRITER names the job writer');
  const root = await Deno.makeTempDir({ prefix: 'kelvaro-engine-entry-' });
  const jobDir = `${root}/capcut-local/jobs/${crypto.randomUUID()}`;
  const output = await new Deno.Command(WRITER, { args: [jobDir], stdout: 'piped', stderr: 'piped', stdin: 'null' }).output();
  assertEquals([output.code, new TextDecoder().decode(output.stderr)], [0, ''], 'the job writer');
  return { root, jobDir };
}

/** Every entry below `folder` with its kind, size and modification time. */
async function listing(folder, into = {}) {
  for await (const entry of Deno.readDir(folder)) {
    const path = `${folder}/${entry.name}`;
    const info = await Deno.lstat(path);
    into[path] = [entry.isDirectory ? 'folder' : 'file', info.size, info.mtime?.getTime()];
    if (entry.isDirectory) await listing(path, into);
  }
  return into;
}

// Two scenes of five words with their transcript; in the linked form one narration passage of
// the Blueprint's audio timeline runs under both scenes.
const fixture = scriptFixture({ scenes: 2, words: 10, seconds: 4 });
const ASSET = 'a'.repeat(64);
const recording = () => source(ASSET, '/recordings/take.mp4', { duration: 4, words: fixture.transcript });
const linkedBlueprint = () => ({
  ...fixture.blueprint,
  audio_timeline: [{ segment_id: 'p1', text: fixture.sceneTexts.join(' '), start_seconds: 0, end_seconds: 4 }],
  scenes: fixture.blueprint.scenes.map((scene) => ({ ...scene, audio_segment_ids: ['p1'] })),
});

Deno.test('engine.mjs from a written job folder offers its six operations and writes nothing on import', async () => {
  const { root, jobDir } = await writtenJob();
  const before = await listing(root);
  const engine = await import(new URL(`file://${jobDir}/engine.mjs`).href);
  assertEquals(await listing(root), before, 'files after the import');
  // The passage search's helpers stay inside the engine.
  assertEquals(Object.keys(engine).sort(), ['align', 'alignAudioTimeline', 'alignSceneInputs', 'build', 'findSpeech', 'tokens']);

  assertEquals(engine.tokens('Don\u2019t stop, planner!'), ['do', 'not', 'stop', 'planner']);
  const spoken = engine.tokens('Well, the planner is ready').map((token, k) => ({ token, start: k, end: k + 0.5 }));
  assertEquals(engine.findSpeech(spoken, engine.tokens('planner is ready')), 2);

  const plain = engine.align(fixture.blueprint.scenes, [recording()], 'all_ai');
  assertEquals([plain.status, plain.missing, plain.scenes.map((s) => s.source_index)], ['ready', [], [0, 0]]);
  assertEquals(plain.scenes[1].caption_words.map((w) => w.word), fixture.sceneTexts[1].replace(/\.$/, '').split(' '));

  const linked = engine.alignAudioTimeline(linkedBlueprint(), [recording()], 'all_ai');
  assertEquals([linked.status, linked.audio_alignment, linked.scenes.length], ['ready', 'linked_segments_v1', 2]);

  const plan = { active: true, speakers: { narrator: { full_asset: ASSET, scenes: {} } }, visuals: {} };
  const assigned = engine.alignSceneInputs(linkedBlueprint(), [recording()], plan, 'record_myself');
  assertEquals([assigned.status, assigned.audio_alignment, assigned.review_source_ids], ['ready', 'recording_assignments_v3', [ASSET]]);

  // A build whose second scene was never recorded stops after the alignment: alignment.json
  // is the answer, and no project folder is made.
  const blueprint = structuredClone(fixture.blueprint);
  blueprint.scenes[1].spoken_text = 'This sentence was never recorded by anyone.';
  const result = engine.build(engineInput({ blueprint, mode: 'all_ai', sources: [recording()] }), jobDir);
  assertEquals([result.status, result.missing.map((m) => m.scene_number)], ['needs_recording', [2]]);
  assertEquals(JSON.parse(await Deno.readTextFile(`${jobDir}/alignment.json`)), result);
  assertEquals(await exists(`${jobDir}/Payload`), false);
  await Deno.remove(root, { recursive: true });
});
