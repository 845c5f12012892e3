// Every button of a Production Guide that writes a file, pressed in the real window against the
// loopback double, with the file read back: the Record Myself guide's PDF and ZIP, the scene
// workspace's "Download guide & assets" over a Record Myself, a CapCut and a HeyGen guide, and
// the HeyGen view's scene images ZIP and "Download All ZIP". The guides are stored through the
// program's own commands; their scene pictures are real JPEGs in the guide's folder.
// Screenshots are left in $KELVARO_SMOKE_SHOTS (default: kelvaro-guide-exports-window in the temp folder).

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BIN, openWindow, pageInvokeValue, shotsDir, signIn, startDouble } from './harness.js';
import { waitUntil } from './webdriver.js';
import { assertHasPhrases, pdfText, readZip } from './exported-files.js';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const work = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-guide-exports-'));
const answer = join(work, 'dialog.json');
const answerWith = (value) => writeFileSync(answer, JSON.stringify(value));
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
const record = (id) => ({
  blueprint_id: id, created_at: '2026-12-10T08:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
  comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: null,
  format_name: 'Tessary recommended', job_uuid: `job-${id}`, references: null, blueprint: BLUEPRINT,
});
const sceneFlow = () => BLUEPRINT.scenes.map((scene) => ({
  scene_number: scene.scene_number, what_to_say: scene.spoken_text, start_seconds: scene.start_seconds, end_seconds: scene.end_seconds,
}));

// A JPEG of one colour, stored as the guide's scene picture by the program; answers its path.
async function storedPicture(session, guideId, scene, colour) {
  const file = join(work, `${guideId}-${scene}.jpg`);
  execFileSync(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${colour}:s=180x320:d=1`, '-frames:v', '1', file]);
  return pageInvokeValue(session, 'save_production_guide_reference_image', {
    productionGuideId: guideId, filename: `scene_0${scene}_1.jpg`, b64: readFileSync(file).toString('base64'),
  });
}

// Scene 1's picture is its selected reference; scene 2's is saved but the scene skips it.
async function seedGuide(session, guide) {
  const first = await storedPicture(session, guide.production_guide_id, 1, 'orange');
  const second = await storedPicture(session, guide.production_guide_id, 2, 'teal');
  guide.references = {
    ...guide.references,
    scene_images: [{ scene_number: 1, path: first }, { scene_number: 2, path: second }],
    scene_choices: { 1: 'upload', 2: 'skip' },
  };
  await pageInvokeValue(session, 'save_local_blueprint', { blueprint: record(guide.blueprint_id) });
  await pageInvokeValue(session, 'save_local_production_guide', { guide });
  return { first, second };
}

async function openGuide(session, name, rendered) {
  await session.click('.sidebar [data-route="production_guides"]');
  await session.waitForRendered('.production-guide-list-card [data-guide-open]');
  const open = await session.execute(`return [...document.querySelectorAll('.production-guide-list-card')]
    .find((card) => card.textContent.includes(${JSON.stringify(name)})).querySelector('[data-guide-open]');`);
  await session.click(open);
  await session.waitForRendered(rendered, { timeoutMs: 60000 });
}

async function openWindowSignedIn() {
  const window = await openWindow({ double, dialogAnswer: answer });
  const { session } = window;
  await session.waitFor("document.querySelector('#login-email') || document.querySelector('.app-shell aside.sidebar')", { what: 'sign-in or the app' });
  if (await session.execute("return Boolean(document.querySelector('#login-email'));")) await signIn(session);
  await session.waitForRendered('.app-shell aside.sidebar');
  return window;
}

// The workspace's finish tab, where the downloads are.
async function showFinish(session) {
  await session.click('.sw-tabs [data-sw-panel="finish"]');
  await session.waitForRendered('.sw-finish-actions [data-sw-export]');
}

// "Download guide & assets": saved where the dialog says, reported beside the button and in the
// workspace's status line; answers the package read back.
async function downloadPackage(session, target) {
  answerWith(target);
  await session.execute("document.querySelector('[data-sw-export]').scrollIntoView({ block: 'center' });");
  await session.click('[data-sw-export]');
  const saved = `Guide and media saved: ${target}`;
  await session.waitFor(`document.querySelector('.sw-export-status')?.textContent !== ''
    && !document.querySelector('[data-sw-export]').disabled`, { what: 'the package reported', timeoutMs: 120000 });
  assert.equal(await session.text('.sw-export-status'), saved);
  assert.equal(await session.execute("return document.querySelector('[data-sw-status]')?.textContent;"), saved);
  return readZip(target);
}

const scriptLine = (scene) => `Complete recording section ${scene.scene_number} (narrator; may span multiple scenes): ${scene.spoken_text}`;

test('a Record Myself guide writes its PDF, its ZIP and, from the workspace, the package with the narration, its reference and the skipped scene\'s picture', async () => {
  const window = await openWindowSignedIn();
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
    const pack = await downloadPackage(session, packagePath);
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
  const window = await openWindowSignedIn();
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
    const pack = await downloadPackage(session, packagePath);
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

const HEYGEN = {
  title: 'Mug launch',
  scenes: [
    { scene_number: 1, start_seconds: 0, end_seconds: 3, spoken_text: 'Meet the mug that keeps coffee hot.' },
    { scene_number: 2, start_seconds: 3, end_seconds: 6, spoken_text: 'Get yours today.' },
  ],
};

test('a HeyGen guide writes its scene images ZIP, its complete package and the workspace\'s package, each with its prompts and scenes', async () => {
  const window = await openWindowSignedIn();
  const { session } = window;
  try {
    const guide = {
      production_guide_id: 'guide-hg', blueprint_id: 'bp-hg', blueprint_title: 'Mug launch', name: 'Mug HeyGen',
      product_service_name: 'Mug', guide_type: 'ai_platform', platform_key: 'heygen', platform_name: 'HeyGen',
      created_at: '2026-12-10T11:00:00Z', job_uuid: 'job-hg', version_number: 1,
      guide: {
        platform_prompt: 'Make the mug video in two scenes.', platform_instructions: 'Follow the attached PDF scene by scene.',
        avatar_prompt: 'A cheerful barista in an apron.', voice_prompt: 'Warm and unhurried.', full_script: 'Meet the mug that keeps coffee hot. Get yours today.',
      },
      references: { master_choice: 'skip' },
    };
    const first = await storedPicture(session, 'guide-hg', 1, 'orange');
    guide.references.scene_images = [{ scene_number: 1, path: first }];
    guide.references.scene_choices = { 1: 'upload', 2: 'skip' };
    await pageInvokeValue(session, 'save_local_blueprint', { blueprint: { ...record('bp-hg'), blueprint: HEYGEN } });
    await pageInvokeValue(session, 'save_local_production_guide', { guide });
    await openGuide(session, 'Mug HeyGen', '.kv-guide-workspace .sw-shell');
    // Scene 2 shows no one, so the workspace prepares its b-roll reference by itself (Skip
    // becomes Generate); the downloads are pressed once that has been saved.
    const stored = () => pageInvokeValue(session, 'list_local_production_guides', {}).then((list) => list.find((item) => item.production_guide_id === 'guide-hg'));
    await waitUntil(async () => {
      const current = await stored();
      return current.scene_workspace?.reference_generation?.running === false
        && current.references.scene_images.some((image) => Number(image.scene_number) === 2 && image.path);
    }, 'scene 2\'s reference prepared by the workspace', { timeoutMs: 90000 });
    const second = (await stored()).references.scene_images.find((image) => Number(image.scene_number) === 2).path;
    await session.click('.sw-tabs [data-sw-panel="finish"]');
    await session.waitForRendered('.sw-finish-actions #kv-download-zip');
    const notice = (path) => session.waitFor(`(document.getElementById('guide-prep-status') || {}).textContent === ${JSON.stringify(`Saved: ${path}`)}`,
      { what: `the notice for ${path}`, timeoutMs: 120000 });

    // The individual downloads sit under "Platform prompts & individual downloads".
    await session.execute("document.getElementById('kv-download-scenes').closest('details').open = true;");
    const scenesPath = join(work, 'Mug HeyGen - Scene Images.zip');
    answerWith(scenesPath);
    await session.execute("document.getElementById('kv-download-scenes').scrollIntoView({ block: 'center' });");
    await session.click('#kv-download-scenes');
    await notice(scenesPath);
    const sceneZip = readZip(scenesPath);
    assert.deepEqual(sceneZip.names, ['scenes/scene-01/reference.jpg', 'scenes/scene-02/reference.jpg']);
    assert.deepEqual(sceneZip.bytes('scenes/scene-01/reference.jpg'), readFileSync(first));
    assert.deepEqual(sceneZip.bytes('scenes/scene-02/reference.jpg'), readFileSync(second));

    const allPath = join(work, 'Mug HeyGen - HeyGen Assets.zip');
    answerWith(allPath);
    await session.execute("document.getElementById('kv-download-zip').scrollIntoView({ block: 'center' });");
    await session.click('#kv-download-zip');
    await notice(allPath);
    const all = readZip(allPath);
    const root = 'Mug HeyGen - HeyGen Assets/';
    assert.deepEqual(all.names, [
      `${root}production-guide.pdf`, `${root}prompts.txt`,
      ...['01', '02'].flatMap((n) => ['script.txt', 'prompt.txt', 'image-prompt.txt'].map((name) => `${root}scenes/scene-${n}/${name}`)),
      `${root}scenes/scene-01/reference.jpg`, `${root}scenes/scene-02/reference.jpg`,
    ]);
    const prompts = all.text(`${root}prompts.txt`);
    assertHasPhrases(prompts, ['Avatar Prompt', 'A cheerful barista in an apron.', 'Voice Prompt', 'Warm and unhurried.',
      'HeyGen Instructions', 'HeyGen Main Prompt', 'Make the mug video in two scenes.'], 'prompts.txt');
    assert.equal(all.text(`${root}scenes/scene-01/script.txt`), HEYGEN.scenes[0].spoken_text);
    assert.equal(all.text(`${root}scenes/scene-02/script.txt`), HEYGEN.scenes[1].spoken_text);
    assertHasPhrases(all.pdf(`${root}production-guide.pdf`), ['Mug HeyGen', 'HeyGen', ...HEYGEN.scenes.map((scene) => scene.spoken_text),
      'Make the mug video in two scenes.'], 'the HeyGen guide PDF');

    // The workspace's own package of the same guide.
    await showFinish(session);
    const packagePath = join(work, 'Mug launch - Production Guide.zip');
    const pack = await downloadPackage(session, packagePath);
    await session.screenshot(join(shots, '3-heygen-package.png'));
    const base = 'Mug launch - Production Guide/';
    assert.deepEqual(pack.names, [
      `${base}production-guide.pdf`, `${base}prompts.txt`,
      ...['01', '02'].flatMap((n) => ['script.txt', 'prompt.txt', 'image-prompt.txt'].map((name) => `${base}scenes/scene-${n}/${name}`)),
      `${base}scenes/scene-01/reference.jpg`, `${base}scenes/scene-02/reference.jpg`,
    ]);
    assertHasPhrases(pack.text(`${base}prompts.txt`), ['A cheerful barista in an apron.', 'Warm and unhurried.', 'Make the mug video in two scenes.'],
      'the package\'s prompts.txt');
    assertHasPhrases(pack.pdf(`${base}production-guide.pdf`), ['Mug HeyGen', ...HEYGEN.scenes.map((scene) => scene.spoken_text)], 'the package\'s guide PDF');
  } finally {
    await window.close();
  }
});
