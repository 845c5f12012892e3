// The HeyGen guide's buttons that write a file, pressed in the real window against the loopback
// double, with the file read back: the view's scene images ZIP and "Download All ZIP", and the
// scene workspace's "Download guide & assets" over the same guide. The guide is stored through
// the program's own commands; its scene pictures are the program's own.
// Screenshots are left in $KELVARO_SMOKE_SHOTS (default: kelvaro-heygen-exports-window in the temp folder).

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pageInvokeValue, shotsDir, startDouble } from './harness.js';
import { waitUntil } from './webdriver.js';
import { assertHasPhrases, readZip } from './exported-files.js';
import { downloadFolder, downloadPackage, localBlueprint, openGuide, openSignedIn, showFinish, storedPicture } from './guide-downloads.js';

const { work, answer, answerWith } = downloadFolder('kelvaro-heygen-exports');
const shots = shotsDir('kelvaro-heygen-exports-window');

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const HEYGEN = {
  title: 'Mug launch',
  scenes: [
    { scene_number: 1, start_seconds: 0, end_seconds: 3, spoken_text: 'Meet the mug that keeps coffee hot.' },
    { scene_number: 2, start_seconds: 3, end_seconds: 6, spoken_text: 'Get yours today.' },
  ],
};

test('a HeyGen guide writes its scene images ZIP, its complete package and the workspace\'s package, each with its prompts and scenes', async () => {
  const window = await openSignedIn(double, answer);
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
    const first = await storedPicture(session, work, 'guide-hg', 1, 'orange');
    guide.references.scene_images = [{ scene_number: 1, path: first }];
    guide.references.scene_choices = { 1: 'upload', 2: 'skip' };
    await pageInvokeValue(session, 'save_local_blueprint', { blueprint: localBlueprint('bp-hg', HEYGEN) });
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
    const pack = await downloadPackage(session, answerWith, packagePath);
    await session.screenshot(join(shots, 'heygen-package.png'));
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
