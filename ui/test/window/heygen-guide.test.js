// A stored HeyGen guide in the real window against the loopback double: the view opens under the
// scene workspace, and "Download All ZIP" in its finish area writes the complete package (real
// PDF, prompts, images) where the save dialog says.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, openWindow, signIn, startDouble } from './harness.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const run = (session, body) => session.executeAsync(`const done = arguments[arguments.length - 1];
(async () => { ${body} })().then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.message ? error.message : error) }));`);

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
    const seeded = await run(session, `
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
