// HeyGen guides in the real window against the loopback double, under the scene workspace: a
// stored guide's "Download All ZIP" in the finish area writes the complete package (real PDF,
// prompts, images) where the save dialog says; another makes its avatar options, takes the
// chosen one and generates its two checked scenes, paying for each image once.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, openWindow, pageInvokeValue, pageRun, signIn, startDouble } from './harness.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const BLUEPRINT = {
  blueprint_id: 'bp-hg-1', created_at: '2026-12-10T08:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
  comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: null,
  format_name: 'Tessary recommended', job_uuid: 'bj-hg-1', references: null,
  blueprint: {
    title: 'Mug launch',
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 3, spoken_text: 'Meet the mug.' },
      { scene_number: 2, start_seconds: 3, end_seconds: 6, spoken_text: 'Get yours.' },
    ],
  },
};

const guide = (sceneImage) => ({
  production_guide_id: 'guide-hg-1', blueprint_id: 'bp-hg-1', blueprint_title: 'Mug launch', name: 'Mug HeyGen',
  product_service_name: 'Mug', guide_type: 'ai_platform', platform_key: 'heygen', platform_name: 'HeyGen',
  created_at: '2026-12-10T09:00:00Z', job_uuid: 'job-hg-1', version_number: 1,
  guide: { platform_prompt: 'Make the mug video.', platform_instructions: 'Follow the PDF.', full_script: 'Meet the mug. Get yours.' },
  references: { scene_images: [{ scene_number: 1, path: sceneImage }], scene_choices: { 1: 'upload', 2: 'skip' }, master_choice: 'skip' },
});

test('a stored HeyGen guide opens under the scene workspace and downloads its complete package', async () => {
  const folder = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-heygen-'));
  const picture = join(folder, 'scene.jpg');
  execFileSync(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=orange:s=180x320:d=1', '-frames:v', '1', picture]);
  const target = join(folder, 'Mug package.zip');
  const answer = join(folder, 'dialog.json');
  writeFileSync(answer, JSON.stringify(target));

  const window = await openWindow({ double, dialogAnswer: answer });
  const { session } = window;
  try {
    await signIn(session);
    const b64 = readFileSync(picture).toString('base64');
    const seeded = await pageRun(session, `
      const path = await window.__kelvaro.invoke('save_production_guide_reference_image', { productionGuideId: 'guide-hg-1', filename: 'scene_01_1.jpg', b64: ${JSON.stringify(b64)} });
      await window.__kelvaro.invoke('save_local_blueprint', { blueprint: ${JSON.stringify(BLUEPRINT)} });
      const guide = ${JSON.stringify(guide('PATH'))};
      guide.references.scene_images[0].path = path;
      await window.__kelvaro.invoke('save_local_production_guide', { guide });
      return path;`);
    assert.ok(seeded.ok, seeded.error);

    await session.click('.sidebar [data-route="production_guides"]');
    await session.waitForRendered('.production-guide-list-card [data-guide-open]');
    await session.click('.production-guide-list-card [data-guide-open]');
    await session.waitForRendered('.kv-guide-workspace .sw-shell');
    // The view's tabs stay, out of sight, under the workspace; their states are still kept.
    const tabs = await session.execute(`return [...document.querySelectorAll('[data-kv-tab] .kv-tab-state')].map((item) => item.textContent);`);
    assert.deepEqual(tabs, ['Not needed', 'Skipped', '1 ready · 0 awaiting', 'Available']);

    await session.click('.sw-tabs [data-sw-panel="finish"]');
    await session.waitForRendered('.sw-finish-actions #kv-download-zip');
    await session.click('.sw-finish-actions #kv-download-zip');
    await session.waitFor(`(document.getElementById('guide-prep-status') || {}).textContent === ${JSON.stringify(`Saved: ${target}`)}`,
      { what: 'the saved notice', timeoutMs: 90000 });
    assert.ok(existsSync(target));
    const names = execFileSync('python3', ['-c', 'import sys, zipfile; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', target]).toString().trim().split('\n');
    assert.ok(names.includes('Mug package/scenes/scene-01/reference.jpg'), names.join('\n'));
    assert.ok(!names.some((name) => name.startsWith('Mug package/scenes/scene-02/reference')), 'a skipped scene has no image');
    assert.ok(names.some((name) => name.endsWith('.pdf')), names.join('\n'));
  } finally {
    await window.close();
  }
});

// Both scenes show the host: a scene without a person would be a b-roll reference, which the
// workspace prepares by itself when it opens, and the count of paid images would include it.
const AVATAR_BLUEPRINT = {
  ...BLUEPRINT,
  blueprint_id: 'bp-hg-2', job_uuid: 'bj-hg-2',
  blueprint: {
    title: 'Mug with a host',
    cast: [{ character_id: 'host', role: 'Host', presence_type: 'visible_person', avatar_required: true }],
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 3, spoken_text: 'Meet the mug.', visible_character_ids: ['host'], image_brief: 'The host holds the mug' },
      { scene_number: 2, start_seconds: 3, end_seconds: 6, spoken_text: 'Get yours.', visible_character_ids: ['host'], image_brief: 'The host pours coffee into the mug' },
    ],
  },
};
const AVATAR_GUIDE = {
  production_guide_id: 'guide-hg-2', blueprint_id: 'bp-hg-2', blueprint_title: 'Mug with a host', name: 'Host HeyGen',
  product_service_name: 'None', guide_type: 'ai_platform', platform_key: 'heygen', platform_name: 'HeyGen',
  created_at: '2026-12-10T10:00:00Z', job_uuid: 'job-hg-2', version_number: 1,
  guide: { platform_prompt: 'Make the mug video.', platform_instructions: 'Follow the PDF.', full_script: 'Meet the mug. Get yours.' },
  workflow_ui: { audio_method: 'platform', platform_audio_ready: true },
  references: { cast_avatars: { host: { mode: 'kelvaro_avatar', candidates: [], selected: null } }, master_choice: 'skip' },
};

// The avatar and master panels and the bulk bar sit in the workspace's "Additional Reference
// Options", which a re-render of the guide closes again.
async function openReferenceOptions(session) {
  await session.waitForRendered('[data-sw-setup="references"] > summary', { timeoutMs: 30000 });
  const open = await session.execute('return document.querySelector(\'[data-sw-setup="references"]\').open;');
  if (!open) await session.click('[data-sw-setup="references"] > summary');
}

// The workspace's footer stays at the bottom of the window; a control is scrolled to the middle
// first, as a person would, so the footer does not cover it.
async function clickInView(session, selector) {
  await session.execute(`document.querySelector(${JSON.stringify(selector)}).scrollIntoView({ block: 'center' });`);
  await session.click(selector);
}

test('a HeyGen guide under the workspace makes two avatar options, takes the chosen one and generates two checked scenes', async () => {
  const window = await openWindow({ double });
  const { session } = window;
  try {
    // The sign-in of an earlier window in this file is kept.
    await session.waitFor("document.querySelector('#login-email') || document.querySelector('.app-shell aside.sidebar')", { what: 'sign-in or the app' });
    if (await session.execute("return Boolean(document.querySelector('#login-email'));")) await signIn(session);
    await session.waitForRendered('.app-shell aside.sidebar');
    await pageInvokeValue(session, 'save_local_blueprint', { blueprint: AVATAR_BLUEPRINT });
    await pageInvokeValue(session, 'save_local_production_guide', { guide: AVATAR_GUIDE });
    await double.clear();

    await session.click('.sidebar [data-route="production_guides"]');
    await session.waitForRendered('.production-guide-list-card [data-guide-open]');
    const open = await session.execute(`return [...document.querySelectorAll('.production-guide-list-card')]
      .find((card) => card.textContent.includes('Mug with a host')).querySelector('[data-guide-open]');`);
    await session.click(open);
    await session.waitForRendered('.kv-guide-workspace .sw-shell', { timeoutMs: 30000 });

    await openReferenceOptions(session);
    assert.equal(await session.text('[data-kv-avatar-generate="host"]'), 'Generate 2 Avatar Options');
    await clickInView(session, '[data-kv-avatar-generate="host"]');
    await session.waitForRendered('.kv-media-modal [data-media-choice]', { timeoutMs: 60000 });
    await session.click('.kv-media-modal [data-media-choice]');
    await session.click('.kv-media-modal #kv-save-reference');
    await session.waitFor(`!document.querySelector('.kv-media-modal')
      && [...document.querySelectorAll('[data-kv-tab] .kv-tab-state')].map((item) => item.textContent)[0] === 'Ready'`,
    { what: 'the chosen avatar', timeoutMs: 60000 });

    await openReferenceOptions(session);
    await clickInView(session, '#kv-check-all');
    await session.waitFor("document.querySelectorAll('[data-kv-check]:checked').length === 2", { what: 'both scenes checked' });
    await clickInView(session, '#kv-bulk-generate');
    await session.waitForRendered('[data-confirm-regenerate]');
    await session.click('[data-confirm-regenerate]');
    // The scene navigation stays with the view under the workspace; it still reads each scene's state.
    await session.waitFor(`[...document.querySelectorAll('[data-kv-nav]')].map((item) => item.title).join('|') === 'Scene 1: Image ready|Scene 2: Image ready'`,
      { what: 'both scene images ready', timeoutMs: 90000 });

    const stored = await pageRun(session, `
      const list = await window.__kelvaro.invoke('list_local_production_guides', {});
      return list.find((item) => item.production_guide_id === 'guide-hg-2');`);
    assert.ok(stored.ok, stored.error);
    assert.ok(stored.value.references.cast_avatars.host.selected, 'the chosen avatar is kept');
    assert.deepEqual(stored.value.references.scene_images.filter((image) => image.path).map((image) => Number(image.scene_number)).sort(), [1, 2]);
  } finally {
    await window.close();
  }

  const requests = await double.requests();
  const authorisations = requests.filter((r) => r.method === 'POST' && r.path === '/api/usage/authorize.php'
    && JSON.parse(r.body || '{}').operation_type === 'screenshot_generation');
  const jobs = requests.filter((r) => r.method === 'POST' && r.path === '/api/reference-images/create.php');
  const seen = requests.filter((r) => /authorize|create\.php|preflight/.test(r.path)).map((r) => `${r.method} ${r.path} ${r.body}`).join('\n');
  assert.equal(authorisations.length, 4, seen);
  assert.equal(jobs.length, 4, seen);
  assert.deepEqual(authorisations.map((r) => JSON.parse(r.body).pricing_metadata.reference_type).sort(), ['avatar_candidates', 'avatar_candidates', 'scene', 'scene']);
});
