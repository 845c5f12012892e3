// A Record Myself guide in the real window against the loopback double, under the scene
// workspace built over its own guide view: the b-roll scene's optional image panel sits in the
// scene's reference tools, an image uploaded there through the open dialog is stored with the
// guide and shows again after leaving and reopening the guide, and the detailed guide is the
// page's "Complete production details" section. Screenshots of the scene go to the smoke-shot
// folder.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, openWindow, pageInvokeValue, shotsDir, signIn, startDouble } from './harness.js';

const work = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-record-myself-'));
const GUIDE_ID = '3b9d6c1e-5f2a-4e7b-9c8d-0a1b2c3d4e5f';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

// Two scenes of the host on camera, then a b-roll shot of the mug without speech.
const blueprint = {
  title: 'Mug launch', aspect_ratio: '9:16',
  cast: [{ character_id: 'host', presence_type: 'visible_person' }],
  scenes: [
    { scene_number: 1, start_seconds: 0, end_seconds: 3, visual_subject_type: 'person', visual_direction: 'Host holds up the mug.', spoken_text: 'Meet the mug.' },
    { scene_number: 2, start_seconds: 3, end_seconds: 6, visual_subject_type: 'person', visual_direction: 'Host sips.', spoken_text: 'It keeps coffee hot.' },
    { scene_number: 3, start_seconds: 6, end_seconds: 9, visual_subject_type: 'product', visual_direction: 'Steam rising from the mug.' },
  ],
  audio_timeline: [
    { segment_id: 'p1', speaker_id: 'host', text: 'Meet the mug.', start_seconds: 0, end_seconds: 3 },
    { segment_id: 'p2', speaker_id: 'host', text: 'It keeps coffee hot.', start_seconds: 3, end_seconds: 6 },
  ],
};
const record = {
  blueprint_id: 'bp-rm-ws', created_at: '2026-12-10T08:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
  comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: 'Mug', format_id: null,
  format_name: 'UGC', job_uuid: 'bj-rm-ws', references: null, blueprint,
};
// The guide as a created Record Myself guide is stored: the service's guide body with its
// scene flow, and the choices made when it was created.
const guide = {
  production_guide_id: GUIDE_ID, blueprint_id: 'bp-rm-ws', blueprint_title: 'Mug launch', name: 'Mug self-shoot',
  product_service_name: 'Mug', guide_type: 'self_shoot', platform_key: null, platform_name: 'Record Myself',
  created_at: '2026-12-10T09:00:00Z', job_uuid: 'job-rm-ws', version_number: 1,
  visual_preferences: { destination: 'self_shoot', presenter: 'self', master_visual: true, scene_references: true, avatar_source: 'regenerate' },
  guide: {
    quick_start_summary: 'Film two short takes, then the steam shot.',
    video_goal: 'Show the mug keeps coffee hot.',
    pre_record: { background: 'Kitchen counter', lighting: 'Window light', audio: 'Phone mic close by' },
    scene_flow: [
      { scene_number: 1, scene_label: 'Hook', start_seconds: 0, end_seconds: 3, what_to_say: 'Meet the mug.', what_to_show: 'Host holds up the mug.', camera_framing: 'Medium close-up' },
      { scene_number: 2, scene_label: 'Proof', start_seconds: 3, end_seconds: 6, what_to_say: 'It keeps coffee hot.', what_to_show: 'Host sips.', on_screen_text: 'Hot for 6 hours' },
      { scene_number: 3, scene_label: 'B-roll', start_seconds: 6, end_seconds: 9, what_to_show: 'Steam rising from the mug.', b_roll_needed: true,
        b_roll_film_direction: 'Film steam rising from the mug against the window.', b_roll_generation_prompt: 'Steam rising from a white mug in soft window light, vertical.' },
    ],
    full_script: 'Meet the mug. It keeps coffee hot.',
    captions: { recommendation: 'Burned-in captions', style: 'Bold, centred' },
    editing: { pace_and_cuts: 'Cut on every sentence.', export_settings: '1080 × 1920' },
    cta: { spoken_text: 'Get yours today.' },
  },
  references: {},
};

const TOOLS = '[data-sw-reference-tools="3"]';
const PANEL = `${TOOLS} [data-shoot-image-panel="3"]`;

// What scene 3's tools and the page's extra section hold, as the page shows them.
const PLACED = `const panel = document.querySelector(${JSON.stringify(PANEL)});
  const image = panel?.querySelector('[data-shoot-image-preview] img');
  const extra = document.querySelector('[data-sw-extra]');
  const section = extra?.querySelector(':scope > details.ug-secondary');
  return { card: panel?.closest('[data-ug-original-scene]')?.getAttribute('data-ug-original-scene') ?? null,
    actions: [...(panel?.querySelectorAll('[data-shoot-image-actions] button') ?? [])].map((button) => button.textContent),
    copy: document.querySelector(${JSON.stringify(`${TOOLS} [data-shoot-copy-prompt="3"]`)})?.textContent ?? null,
    image: image ? { path: image.getAttribute('data-local-image'), loaded: image.complete && image.naturalWidth > 0 } : null,
    section: section ? { shown: section.getClientRects().length > 0, title: section.querySelector('summary').textContent,
      sections: section.querySelectorAll('.heygen-details .guide-detail-section').length,
      prompt: section.querySelector('.guide-detail-section:nth-of-type(4) [data-shoot-copy-prompt="3"]')?.textContent ?? null } : null };`;

// Opens the guide from the Production Guides list and waits for the view's scene cards to
// reach the workspace.
async function openGuide(session) {
  await session.click('.sidebar [data-route="production_guides"]');
  await session.waitForRendered('.production-guide-list-card [data-guide-open]');
  await session.click('.production-guide-list-card [data-guide-open]');
  await session.waitForRendered('.shoot-guide-v2 .sw-shell', { timeoutMs: 60000 });
  await session.waitFor(`document.querySelector(${JSON.stringify(PANEL)}) !== null`, { what: "scene 3's image panel in its tools" });
}

// Shows scene 3's build detail with its "More" part and the image panel open, the panel in the
// middle of the window (the workspace's sticky header covers what is only just in view).
async function showSceneTools(session) {
  await session.click('[data-sw-timeline-scene="3"]');
  await session.waitForRendered('[data-sw-detail="3"]');
  await session.execute(`document.querySelector('[data-sw-more="3"]').open = true;
    document.querySelector(${JSON.stringify(PANEL)}).open = true;
    document.querySelector(${JSON.stringify(PANEL)}).scrollIntoView({ block: 'center' });`);
  await session.waitForRendered(`${PANEL} [data-shoot-image-upload="3"]`);
}

test('a Record Myself workspace holds the b-roll scene\'s image panel in its tools; the uploaded image is kept with the guide', async () => {
  const picture = join(work, 'steam.png');
  execFileSync(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=teal:s=360x640:d=1', '-frames:v', '1', picture]);
  const answer = join(work, 'dialog.json');
  writeFileSync(answer, JSON.stringify([picture]));
  const shots = shotsDir('kelvaro-record-myself-workspace');

  const window = await openWindow({ double, dialogAnswer: answer });
  const { session } = window;
  const stored = async () => (await pageInvokeValue(session, 'list_local_production_guides', {}))
    .find((entry) => entry.production_guide_id === GUIDE_ID);
  try {
    await signIn(session);
    await pageInvokeValue(session, 'save_local_blueprint', { blueprint: record });
    await pageInvokeValue(session, 'save_local_production_guide', { guide });
    await openGuide(session);

    await showSceneTools(session);
    assert.deepEqual(await session.execute(PLACED), {
      card: '3', actions: ['Generate Optional Image', 'Upload Image'], copy: 'Copy Optional AI Prompt', image: null,
      section: { shown: true, title: 'Complete production details', sections: 8, prompt: 'Copy AI Prompt' },
    });
    await session.screenshot(join(shots, '1-scene-3-tools.png'));

    await session.click(`${PANEL} [data-shoot-image-upload="3"]`);
    await session.waitFor(`document.querySelector(${JSON.stringify(`${PANEL} [data-shoot-image-status]`)})?.textContent === 'Image saved. Your script and PDF remain available.'`,
      { what: 'the upload saved', timeoutMs: 30000 });
    const images = (await stored()).references.scene_images.filter((entry) => entry.scene_number === 3);
    assert.equal(images.length, 1);
    assert.deepEqual({ ...images[0], path: undefined }, { uploaded: true, scene_number: 3, path: undefined });
    assert.ok(readFileSync(images[0].path).equals(readFileSync(picture)), 'the stored image is the picked one');
    assert.equal((await stored()).references.scene_choices['3'], 'upload');
    // Scene 3's button in the strip took the image with the panel, and it loads there.
    await session.waitFor(`(() => { const image = document.querySelector('[data-sw-timeline-scene="3"] img.sw-strip-thumb');
      return !!image && image.complete && image.naturalWidth > 0; })()`, { what: "the strip's scene 3 showing the uploaded image" });
    assert.deepEqual(await session.execute(`const button = document.querySelector('[data-sw-timeline-scene="3"]');
      button.scrollIntoView({ block: 'center' });
      return [button.querySelector('img.sw-strip-thumb').getAttribute('data-local-image'), button.querySelectorAll('.sw-strip-empty').length];`),
    [images[0].path, 0]);
    await session.screenshot(join(shots, '1b-strip-after-upload.png'));

    // Away to the list and back: the image is shown in scene 3's tools again.
    await session.click('[data-sw-header] #guide-list-back');
    await session.waitForRendered('.production-guide-list-card [data-guide-open]');
    await openGuide(session);
    await showSceneTools(session);
    await session.waitFor(`(() => { const image = document.querySelector(${JSON.stringify(`${PANEL} [data-shoot-image-preview] img`)});
      return !!image && image.complete && image.naturalWidth > 0; })()`, { what: 'the stored image loaded after reopening' });
    const reopened = await session.execute(PLACED);
    assert.deepEqual(reopened, {
      card: '3', actions: ['Regenerate', 'Upload Image'], copy: 'Copy Optional AI Prompt', image: { path: images[0].path, loaded: true },
      section: { shown: true, title: 'Complete production details', sections: 8, prompt: 'Copy AI Prompt' },
    });
    await session.screenshot(join(shots, '2-scene-3-reopened.png'));

    await session.execute(`const section = document.querySelector('[data-sw-extra] > details.ug-secondary');
      section.open = true; section.scrollIntoView({ block: 'start' });`);
    await session.screenshot(join(shots, '3-production-details.png'));
  } finally {
    await window.close();
  }
});
