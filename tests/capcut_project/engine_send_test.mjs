// A Payload the real engine built from media made at test time, installed into CapCut's projects
// folder by kelvaro-ipc: every path CapCut's installed draft files name is a file of the project.
import { assert, assertEquals } from '../engine/assert.mjs';
import { makeJob, makeRecording, runEngine, scriptFixture, source, engineInput } from '../engine/support.mjs';

const IPC = Deno.env.get('KELVARO_IPC');
const ROOT = Deno.env.get('KELVARO_TEST_ROOT') ?? await Deno.makeTempDir({ prefix: 'kelvaro-engine-send-' });
const SCOPE = 'e'.repeat(64);
const ASSET = 'b'.repeat(64);

async function writeJson(path, value) {
  await Deno.writeTextFile(path, JSON.stringify(value, null, 2));
}

// Every text in the value that is an absolute path.
function absolutePaths(value, found) {
  if (typeof value === 'string') {
    if (value.startsWith('/')) found.push(value);
  } else if (value && typeof value === 'object') {
    for (const member of Object.values(value)) absolutePaths(member, found);
  }
  return found;
}

async function* jsonFiles(folder) {
  for await (const entry of Deno.readDir(folder)) {
    const path = `${folder}/${entry.name}`;
    if (entry.isDirectory) yield* jsonFiles(path);
    else if (entry.name.endsWith('.json')) yield path;
  }
}

Deno.test('an engine-built Payload installs as a self-contained project', async () => {
  assert(IPC, 'KELVARO_IPC names the kelvaro-ipc program');
  const appData = `${ROOT}/data/ai.kelvaro.desktop`;
  const account = `${appData}/accounts/${SCOPE}`;
  await Deno.mkdir(account, { recursive: true });
  await writeJson(`${appData}/desktop-state.json`, { email: null, device_uuid: null, local_account_scope: SCOPE });

  const seconds = 6;
  const fixture = scriptFixture({ scenes: 3, words: 30, seconds, kinds: ['person', 'product', 'title card'] });
  const job = await makeJob(account);
  const assetDir = `${job.capcutLocal}/assets/${ASSET}`;
  await Deno.mkdir(assetDir, { recursive: true });
  const recording = await makeRecording(`${assetDir}/source.mp4`, { seconds, width: 180, height: 320 });
  await writeJson(`${assetDir}/asset.json`, {
    asset_uuid: ASSET, creator_reference: null, duration_seconds: seconds, filename: 'take.mp4', has_audio: true,
    has_image: false, has_video: true, path: recording, sha256: ASSET, storage_mode: 'local',
  });
  const input = engineInput({
    blueprint: fixture.blueprint, mode: 'record_myself',
    sources: [source(ASSET, recording, { duration: seconds, words: fixture.transcript })],
  });
  const run = await runEngine(job, input);
  assertEquals([run.code, run.stderr], [0, '']);

  await writeJson(`${job.jobDir}/job.json`, { status: 'completed', production_guide_id: 'g1' });
  await writeJson(`${account}/production-guides.json`, [{
    production_guide_id: 'g1', blueprint_id: 'b', blueprint_title: 'Calm mornings', name: null,
    product_service_name: 'Desk', product_service_url: null, guide_type: 'capcut', platform_key: null,
    platform_name: null, visual_preferences: null, references: null, version_number: null,
    created_at: '2026-12-13T00:00:00Z', job_uuid: 'j', guide: null,
  }]);
  const projects = `${ROOT}/local/CapCut/User Data/Projects/com.lveditor.draft`;
  await Deno.mkdir(projects, { recursive: true });

  const jobId = job.jobDir.split('/').pop();
  const sent = await new Deno.Command(IPC, {
    args: ['capcut_send_project', JSON.stringify({ jobUuid: jobId, productionGuideId: 'g1' })],
    env: { LOCALAPPDATA: `${ROOT}/local` },
    stdout: 'piped', stderr: 'piped',
  }).output();
  const out = new TextDecoder().decode(sent.stdout).trim();
  assertEquals(sent.code, 0, out);
  const answer = JSON.parse(out);
  const project = `${projects}/${answer.project_name}`;
  assertEquals(answer.path, project);

  const draft = JSON.parse(await Deno.readTextFile(`${project}/draft_content.json`));
  assert((await Deno.stat(`${project}/Timelines/${draft.id}/draft_content.json`)).isFile, 'the timeline folder has its new id');
  const meta = JSON.parse(await Deno.readTextFile(`${project}/draft_meta_info.json`));
  assertEquals(meta.draft_id, answer.project_name.slice('Kelvaro '.length));
  let named = 0;
  for await (const file of jsonFiles(project)) {
    const text = await Deno.readTextFile(file);
    // The engine's own timeline record keeps the folder it was prepared in (media_folder); the
    // draft files are CapCut's.
    if (file === `${project}/Scene-Instructions.json`) continue;
    assert(!text.includes('__PROJECT_FOLDER__') && !text.includes('__PROJECTS_ROOT__'), `placeholders filled in ${file}`);
    for (const path of absolutePaths(JSON.parse(text), [])) {
      if (path === project || path === projects) continue;  // the meta file's own folder texts
      named += 1;
      assert(path.startsWith(`${project}/`), `${path} named in ${file} lies in the project`);
      const info = await Deno.stat(path).catch(() => null);
      assert(info, `${path} named in ${file} exists`);
    }
  }
  assert(named > 0, 'the draft names its media');
  for await (const entry of Deno.readDir(`${account}/capcut-staging`)) assert(false, `staging left ${entry.name}`);
});
