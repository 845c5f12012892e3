// The buttons of Record Myself and CapCut guides that write a file, pressed in the real window
// against the loopback double, with the file read back: the Record Myself guide's PDF and ZIP,
// and the scene workspace's "Download guide & assets" over both kinds. The guides are stored
// through the program's own commands; their scene pictures are real JPEGs in the guide's folder.
// Screenshots are left in $KELVARO_SMOKE_SHOTS (default: kelvaro-guide-exports-window in the temp folder).

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BIN, pageInvokeValue, shotsDir, startDouble } from './harness.js';
import { assertHasPhrases, pdfText, readZip } from './exported-files.js';
import { downloadFolder, downloadPackage, localBlueprint, openGuide, openSignedIn, showFinish, storedPicture } from './guide-downloads.js';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const { work, answer, answerWith } = downloadFolder('kelvaro-guide-exports');
const shots = shotsDir('kelvaro-guide-exports-window');

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

// The engine suite's script, two scenes: the host on camera, narrated off camera.
function scriptBlueprint() {
  const fixture = JSON.parse(execFileSync(join(BIN, 'deno'), ['run', '--no-config', '--no-lock', '--allow-read', '--allow-env',
    join(repo, 'tests/capcut_prep/fixture.mjs'), '2', '20', '8'], { encoding: 'utf8' }));
  const scenes = fixture.blueprint.scenes.map((scene) => ({ ...scene, speaker_id: 'narrator', visual_subject_type: 'person' }));
  return {
    ...fixture.blueprint,
    scenes,
    full_script: scenes.map((scene) => scene.spoken_text).join(' '),
    cast: [{ character_id: 'host', presence_type: 'visible_person' }, { character_id: 'narrator', presence_type: 'voice_only' }],
    audio_timeline: scenes.map((scene) => ({
      segment_id: `n${scene.scene_number}`, speaker_id: 'narrator', text: scene.spoken_text, delivery_mode: 'voiceover',
      start_seconds: scene.start_seconds, end_seconds: scene.end_seconds,
    })),
  };
}

const BLUEPRINT = scriptBlueprint();
const sceneFlow = () => BLUEPRINT.scenes.map((scene) => ({
  scene_number: scene.scene_number, what_to_say: scene.spoken_text, start_seconds: scene.start_seconds, end_seconds: scene.end_seconds,
}));

// Scene 1's picture is its selected reference; scene 2's is saved but the scene skips it.
async function seedGuide(session, guide) {
  const first = await storedPicture(session, work, guide.production_guide_id, 1, 'orange');
  const second = await storedPicture(session, work, guide.production_guide_id, 2, 'teal');
  guide.references = {
    ...guide.references,
    scene_images: [{ scene_number: 1, path: first }, { scene_number: 2, path: second }],
    scene_choices: { 1: 'upload', 2: 'skip' },
  };
  await pageInvokeValue(session, 'save_local_blueprint', { blueprint: localBlueprint(guide.blueprint_id, BLUEPRINT) });
  await pageInvokeValue(session, 'save_local_production_guide', { guide });
  return { first, second };
}

const scriptLine = (scene) => `Complete recording section ${scene.scene_number} (narrator; may span multiple scenes): ${scene.spoken_text}`;

test('a Record Myself guide writes its PDF, its ZIP and, from the workspace, the package with the narration, its reference and the skipped scene\'s picture', async () => {
  const window = await openSignedIn(double, answer);
  const { session } = window;
  try {
    const guide = {
      production_guide_id: 'guide-rm', blueprint_id: 'bp-rm', blueprint_title: BLUEPRINT.title, name: 'Calm mornings at home',
      product_service_name: 'None', guide_type: 'self_shoot', platform_key: null, created_at: '2026-12-10T09:00:00Z',
      job_uuid: 'job-rm', version_number: 1, references: {},
      guide: { scene_flow: sceneFlow(), full_script: BLUEPRINT.full_script },
    };
    const { first, second } = await seedGuide(session, guide);
    await openGuide(session, 'Calm mornings at home', '.shoot-guide-v2 .sw-shell [data-sw-audio]');

    // The narration, uploaded in the Audio dialog through the open dialog.
    const narration = join(work, 'narration.m4a');
    execFileSync(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=f=330:d=8', '-c:a', 'aac', narration]);
    answerWith([narration]);
    await session.click('[data-sw-audio]');
    await session.waitForRendered('[data-aw-view="sources"] [data-aw-upload-audio]');
    await session.click('[data-aw-upload-audio]');
    await session.waitFor("/^1 recording saved/.test(document.querySelector('[data-aw-library]')?.textContent ?? '')", { what: 'the narration saved', timeoutMs: 60000 });
    await session.click('[data-aw-view="sources"] [data-aw-done]');
    await session.waitFor("!document.querySelector('.sw-choice-overlay')", { what: 'the Audio dialog closed' });
    const [stored] = (await pageInvokeValue(session, 'list_local_production_guides', {})).filter((item) => item.production_guide_id === 'guide-rm');
    const upload = Object.values(stored.scene_workspace.assets).find((asset) => asset.has_audio && !asset.has_video);
    assert.ok(upload, JSON.stringify(stored.scene_workspace.assets));

    // "Download PDF": the guide's title, scenes and script.
    await showFinish(session);
    const pdfPath = join(work, 'Calm mornings at home - Record Myself.pdf');
    answerWith(pdfPath);
    await session.click('#guide-download-pdf');
    await session.waitFor(`document.getElementById('guide-action-status')?.textContent === ${JSON.stringify(`PDF saved to ${pdfPath}.`)}`,
      { what: 'the guide PDF saved', timeoutMs: 90000 }).catch(async (error) => {
      const seen = await session.execute(`return [...document.querySelectorAll('#guide-action-status, [data-sw-status], .status')].map((el) => el.id + ':' + el.className + ':' + el.textContent);`);
      throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
    });
    assertHasPhrases(pdfText(pdfPath), ['Calm mornings at home', 'Record Myself', ...BLUEPRINT.scenes.map((scene) => scene.spoken_text)], 'the guide PDF');

    // The Record Myself ZIP: the PDF, the prompts, each scene's texts and the selected reference.
    const zipPath = join(work, 'Calm mornings at home - Record Myself Assets.zip');
    answerWith(zipPath);
    await session.click('#shoot-download-zip');
    await session.waitFor(`document.getElementById('guide-action-status')?.textContent === ${JSON.stringify(`ZIP saved: ${zipPath}`)}`,
      { what: 'the Record Myself ZIP saved', timeoutMs: 90000 });
    const assets = readZip(zipPath);
    const root = 'Calm mornings at home - Record Myself Assets/';
    assert.deepEqual(assets.names, [
      `${root}production-guide.pdf`, `${root}prompts.txt`,
      ...BLUEPRINT.scenes.flatMap((scene) => ['script.txt', 'prompt.txt', 'image-prompt.txt'].map((name) => `${root}scenes/scene-0${scene.scene_number}/${name}`)),
      `${root}scenes/scene-01/reference.jpg`,
    ]);
    assert.deepEqual(assets.bytes(`${root}scenes/scene-01/reference.jpg`), readFileSync(first));
    assertHasPhrases(assets.pdf(`${root}production-guide.pdf`), BLUEPRINT.scenes.map((scene) => scene.spoken_text), 'the ZIP\'s guide PDF');

    // The workspace's package: recording sections as each scene's script, the narration as an
    // upload, scene 1's reference once, scene 2's skipped picture among the saved ones.
    const packagePath = join(work, 'Calm mornings - Production Guide.zip');
    const pack = await downloadPackage(session, answerWith, packagePath);
    await session.screenshot(join(shots, '1-record-myself-package.png'));
    const base = 'Calm mornings - Production Guide/';
    const extension = upload.path.split('.').pop().toLowerCase();
    assert.deepEqual(pack.names, [
      `${base}production-guide.pdf`, `${base}prompts.txt`,
      ...BLUEPRINT.scenes.flatMap((scene) => ['script.txt', 'prompt.txt', 'image-prompt.txt'].map((name) => `${base}scenes/scene-0${scene.scene_number}/${name}`)),
      `${base}scenes/scene-01/reference.jpg`,
      `${base}saved-scene-images/scene-02-saved.jpg`,
      `${base}uploads/${upload.asset_uuid.slice(0, 12)}.${extension}`,
    ]);
    for (const scene of BLUEPRINT.scenes) assert.equal(pack.text(`${base}scenes/scene-0${scene.scene_number}/script.txt`), scriptLine(scene));
    assert.deepEqual(pack.bytes(`${base}saved-scene-images/scene-02-saved.jpg`), readFileSync(second));
    assert.deepEqual(pack.bytes(`${base}uploads/${upload.asset_uuid.slice(0, 12)}.${extension}`), readFileSync(upload.path));
    const text = pack.pdf(`${base}production-guide.pdf`);
    assertHasPhrases(text, ['Calm mornings at home', 'Record Myself', 'Scene and Audio Map', ...BLUEPRINT.scenes.map((scene) => scene.spoken_text)], 'the package\'s guide PDF');
  } finally {
    await window.close();
  }
});

test('a CapCut guide\'s workspace writes the package with its guide PDF, its reference and the skipped scene\'s picture', async () => {
  const window = await openSignedIn(double, answer);
  const { session } = window;
  try {
    const guide = {
      production_guide_id: 'guide-cc', blueprint_id: 'bp-cc', blueprint_title: BLUEPRINT.title, name: 'Calm mornings in CapCut',
      product_service_name: 'None', guide_type: 'ai_platform', platform_key: 'capcut', platform_name: 'CapCut',
      created_at: '2026-12-10T10:00:00Z', job_uuid: 'job-cc', version_number: 1, references: {},
      guide: { scene_plan: [], full_script: BLUEPRINT.full_script },
    };
    const { first } = await seedGuide(session, guide);
    await openGuide(session, 'Calm mornings in CapCut', '.capcut-workspace .sw-shell');
    await showFinish(session);

    const packagePath = join(work, 'Calm mornings CapCut - Production Guide.zip');
    const pack = await downloadPackage(session, answerWith, packagePath);
    await session.screenshot(join(shots, '2-capcut-package.png'));
    const base = 'Calm mornings CapCut - Production Guide/';
    assert.deepEqual(pack.names, [
      `${base}production-guide.pdf`, `${base}prompts.txt`,
      ...BLUEPRINT.scenes.flatMap((scene) => ['script.txt', 'prompt.txt', 'image-prompt.txt'].map((name) => `${base}scenes/scene-0${scene.scene_number}/${name}`)),
      `${base}scenes/scene-01/reference.jpg`,
      `${base}saved-scene-images/scene-02-saved.jpg`,
    ]);
    assert.deepEqual(pack.bytes(`${base}scenes/scene-01/reference.jpg`), readFileSync(first));
    for (const scene of BLUEPRINT.scenes) assert.equal(pack.text(`${base}scenes/scene-0${scene.scene_number}/script.txt`), scriptLine(scene));
    // The project names scene 1's picture in its motion prompt.
    assert.match(pack.text(`${base}scenes/scene-01/prompt.txt`), /S001_REFERENCE\.jpg/);
    assertHasPhrases(pack.pdf(`${base}production-guide.pdf`), ['Calm mornings in CapCut', 'CapCut', ...BLUEPRINT.scenes.map((scene) => scene.spoken_text)],
      'the CapCut guide PDF');
  } finally {
    await window.close();
  }
});
