// Where a guide goes when its image preparation ends or is not needed: its view, or, while the
// guided plan runs for it, the plan's end.

import test from 'node:test';
import assert from 'node:assert/strict';
import { PageState, resetPageState } from '../../src/common/state.js';
import { setRouteRenderer } from '../../src/common/navigation.js';
import { guidedBlueprintRecord } from '../../src/blueprints/guided-records.js';
import { createdGuideRecord } from '../../src/blueprints/created-guide.js';
import { startGuideImagePreparation } from '../../src/production/guide-image-preparation.js';
import { finishGuideImagePreparation } from '../../src/guides/guide-prep-finish.js';
import { installFakeBridge } from './fake-bridge.js';

const video = { video_id: 'v1', display_name: 'Mug demo', original_filename: 'mug.mp4', duration_seconds: 30 };
const record = guidedBlueprintRecord({
  video, productId: 'none', product: null, format: null, jobUuid: 'bj-1',
  body: { title: 'Mug launch', scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 3, spoken_text: 'Meet the mug.' }] },
});
// An AI platform guide as guide creation saves it.
const platformGuide = () => createdGuideRecord({
  record, guideType: 'ai_platform', platformKey: 'arcads', platformName: 'Arcads.ai',
  preferences: { presenter: 'self', master_visual: false, scene_references: true },
  result: { production_guide_id: 'g-arc', guide: { full_script: 'Meet the mug.' } }, jobUuid: 'gj-1', guides: [],
});
const noOverlays = { querySelectorAll: () => [] };

function page() {
  resetPageState();
  const renders = [];
  setRouteRenderer(() => renders.push([PageState.route, PageState.productionGuideId]));
  const bridge = installFakeBridge({ save_local_production_guide: { ok: true }, list_local_production_guides: [] });
  return { renders, bridge };
}

test('finishing image preparation opens the guide, or ends the guided plan that runs for it', async () => {
  const cases = [
    { name: 'no plan', plan: null, left: null },
    { name: 'the plan of this guide', plan: { active: true, guideId: 'g-arc' }, left: null },
    { name: 'the plan of another guide', plan: { active: true, guideId: 'g-other' }, left: { active: true, guideId: 'g-other' } },
  ];
  for (const c of cases) {
    const { renders, bridge } = page();
    PageState.videoPlanGuided = c.plan;
    const guide = { ...platformGuide(), visual_preparation_status: 'pending', visual_preparation_stage: 'starting' };
    await finishGuideImagePreparation(guide, noOverlays);
    const saved = bridge.calls.find((call) => call.cmd === 'save_local_production_guide').args.guide;
    assert.deepEqual([saved.visual_preparation_status, saved.visual_preparation_stage, saved.visual_preparation_error], ['complete', 'complete', null], c.name);
    assert.deepEqual(PageState.videoPlanGuided, c.left, c.name);
    assert.deepEqual(renders, [['production_guide_view', 'g-arc']], c.name);
  }
});

test('a guide whose images are complete goes to the plan\'s end while the plan runs for it, else to its view', async () => {
  for (const [plan, left] of [[{ active: true, guideId: 'g-arc' }, null], [null, null], [{ active: false, guideId: 'g-arc' }, { active: false, guideId: 'g-arc' }]]) {
    const { renders, bridge } = page();
    PageState.videoPlanGuided = plan;
    await startGuideImagePreparation(platformGuide(), record, false, noOverlays);
    assert.deepEqual(PageState.videoPlanGuided, left, JSON.stringify(plan));
    assert.deepEqual(renders, [['production_guide_view', 'g-arc']], JSON.stringify(plan));
    assert.equal(bridge.calls.length, 0, 'nothing to save');
  }
});
