// The background preparation that a saved recording queues, run by the real page: the CapCut
// guide view, the scene workspace mounted over it, the queue and the preparation hook, with the
// native side answered by the double. The guide and its Blueprint are the records the guided
// plan saves, and the workspace is what an upload and an original clip preparation leave in it.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';
import { guidedBlueprintRecord, guidedGuideRecord } from '../../src/blueprints/guided-records.js';
import { guideScenePlan } from '../../src/guides/guide-document.js';
import { normalizeGuideReferences } from '../../src/guides/guide-references.js';
import { prepareOriginalClip } from '../../src/scene/original-clips.js';
import { sceneReferenceKey } from '../../src/references/scene-reference-key.js';
import { buildSceneWorkspace } from '../../src/scene/scene-workspace.js';
import { assignSpeakerUpload, markBackgroundUpdate } from '../../src/workspace/workspace-changes.js';
import { enrichWorkspaceModel } from '../../src/workspace/workspace-enrich.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const GUIDE_ID = 'g-lamp';
const RUNNING = 'Preparing your recordings and scene timing…';

async function savedGuide() {
  const video = { video_id: 'v1', display_name: 'Desk tour', original_filename: 'desk.mp4', duration_seconds: 10, stored_path: '/data/videos/v1/desk.mp4' };
  const body = {
    title: 'Lamp launch',
    aspect_ratio: '9:16',
    cast: [{ character_id: 'host', presence_type: 'visible_person' }],
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 4, visual_subject_type: 'person', visual_direction: 'Host at a desk' },
      { scene_number: 2, start_seconds: 4, end_seconds: 8, source_medium: 'product', image_strategy: { method: 'generate' }, visual_direction: 'The lamp on a desk' },
    ],
    audio_timeline: [{ segment_id: 'p1', speaker_id: 'host', text: 'Hello there. This lamp works well.', start_seconds: 0, end_seconds: 8 }],
  };
  const record = guidedBlueprintRecord({ video, productId: 'none', product: null, format: null, jobUuid: 'bj-1', body });
  const guide = guidedGuideRecord({
    platform: 'capcut',
    options: { footage_mode: 'record_myself', presenter: 'self', master: false, scenes: true },
    blueprint: record,
    result: { production_guide_id: GUIDE_ID, guide: { scene_plan: [
      { scene_number: 1, what_to_show: 'The host greets the viewer' },
      { scene_number: 2, what_to_show: 'Slow push-in on the glowing lamp' },
    ] } },
    jobUuid: 'gj-1',
    guides: [],
  });
  // The b-roll scene's reference image, saved as a generation saves it; no image is left to
  // make in the background.
  guide.references.scene_images.push({
    scene_number: 2, job_uuid: 'ij-2', path: '/data/references/g-lamp/scene_02.jpg', reference_key: sceneReferenceKey(guide, record, body.scenes[1]),
  });
  // The workspace as the page leaves it: one take for the whole script, uploaded, and the
  // original clip of scene 2 prepared from the source video.
  const model = buildSceneWorkspace(guide, record, guideScenePlan(guide));
  const take = {
    asset_uuid: 'a'.repeat(64), creator_reference: null, duration_seconds: 8, filename: 'take.mp4', has_audio: true, has_image: false,
    has_video: true, path: `/data/capcut-local/assets/${'a'.repeat(64)}/take.mp4`, sha256: 'b'.repeat(64), storage_mode: 'local',
  };
  assignSpeakerUpload(guide.scene_workspace, model.units, 'host', null, take);
  markBackgroundUpdate(guide.scene_workspace);
  await prepareOriginalClip(guide, { number: 2, originalSource: { path: video.stored_path, start: 4, end: 8 } }, {
    create: async () => ({ duration_seconds: 4, path: '/data/capcut-local/reference-clips/c1.mp4', source_end: 8, source_start: 4 }),
    validate: async () => ({ duration_seconds: 4, height: 1280, valid: true, width: 720 }),
    save: async () => {},
  });
  return { guide: JSON.parse(JSON.stringify(guide)), record };
}

// The prompts the controller stores when it opens the workspace over this guide.
function controllerPrompts(stored, record) {
  const guide = structuredClone(stored);
  normalizeGuideReferences(guide, record);
  const model = buildSceneWorkspace(guide, record, guideScenePlan(guide));
  enrichWorkspaceModel(model, guide, record, 'capcut', []);
  return guide.scene_workspace.motion_prompts;
}

function held() {
  let release;
  const promise = new Promise((resolve) => { release = resolve; });
  return { promise, release };
}

const completedJob = (jobUuid) => ({
  billing_required: false, created_at: '2026-12-01T10:00:00+00:00', error_message: null, footage_mode: 'record_myself', job_uuid: jobUuid,
  production_guide_id: GUIDE_ID, request_uuid: '', result: { status: 'ready', scenes: [], media_folder: `/data/capcut-local/jobs/${jobUuid}/media` },
  status: 'completed', storage_mode: 'local',
});

// The double keeps the guide store; the preparation's start waits for the test and notes what
// the store held when it was asked (the engine reads its plan from there).
async function openGuide() {
  const { guide, record } = await savedGuide();
  const state = { guides: [guide], started: held(), atStart: null };
  const handlers = signedInAccount({
    list_local_blueprints: [record],
    list_local_production_guides: () => state.guides,
    save_local_production_guide: ({ guide: saved }) => {
      state.guides = state.guides.map((item) => (item.production_guide_id === saved.production_guide_id ? saved : item));
      return { ok: true };
    },
    desktop_products: { products_services: [] },
    local_image_data_url: 'data:image/png;base64,iVBORw0KGgo=',
    capcut_reference_clip_status: { duration_seconds: 4, height: 1280, valid: true, width: 720 },
    capcut_prep_request: async ({ quoteOnly }) => {
      if (quoteOnly) return { quote: { required_credits: 0, quantity: 0 }, duration_seconds: 0, assets: [], new_asset_count: 0, cached_asset_count: 1 };
      state.atStart = structuredClone(state.guides[0]);
      await state.started.promise;
      return { job: completedJob('pj-1') };
    },
  });
  const session = await harness.open({ native: new NativeDouble(handlers) });
  await session.page.waitForSelector('.app-shell');
  await session.page.click('.sidebar [data-route="production_guides"]');
  await session.page.click('[data-guide-open]');
  await session.page.waitForSelector('.capcut-workspace .sw-shell');
  return { ...session, state, guide, record };
}

test('the queue prepares the motion prompts the workspace stored, with the original clip and the scene plan', async () => {
  const { page, context, state, guide, record, pageErrors } = await openGuide();
  try {
    const expected = controllerPrompts(guide, record);
    assert.match(expected[2], /Reference image: S002_REFERENCE\.jpg\./);
    assert.match(expected[2], /Original scene clip: S002_ORIGINAL_REFERENCE\.mp4\./);
    assert.match(expected[2], /Scene goal: Slow push-in on the glowing lamp/);

    await waitFor(() => state.atStart !== null, 'the preparation to start', 90000);
    assert.equal(state.atStart.scene_workspace.active, true);
    assert.deepEqual(state.atStart.scene_workspace.motion_prompts, expected, 'the engine reads the controller\'s prompts');
    state.started.release();
    await waitFor(() => state.guides[0].scene_workspace.background_preparation?.status === 'complete', 'the run to end', 90000);
    assert.deepEqual(state.guides[0].scene_workspace.motion_prompts, expected);
    assert.equal(state.guides[0].capcut.job.status, 'completed');
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('Send to CapCut is disabled while the background preparation runs and comes back when it ends', async () => {
  const { page, context, state, pageErrors } = await openGuide();
  try {
    const send = page.locator('[data-sw-finish-actions] #capcut-send');
    assert.equal(await send.isDisabled(), false);
    await waitFor(() => state.atStart !== null, 'the preparation to start', 90000);
    await page.waitForFunction(() => document.querySelector('[data-sw-finish-actions] #capcut-send').disabled);
    assert.match(await page.textContent('[data-sw-workflow-progress]'), new RegExp(RUNNING));

    state.started.release();
    await waitFor(() => state.guides[0].scene_workspace.background_preparation?.status === 'complete', 'the run to end', 90000);
    await page.waitForFunction(() => {
      const button = document.querySelector('[data-sw-finish-actions] #capcut-send');
      return button && !button.disabled;
    });
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});
