import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge } from './fake-bridge.js';
import { autoPreparingGuides, guidePreparations } from '../../src/heygen/heygen-preparation-registry.js';
import {
  pumpGuideVisualPreparation, resumeHeygenVisualPreparation, startGuideVisualPreparation,
} from '../../src/heygen/heygen-auto-preparation.js';

const record = {
  blueprint_id: 'b1',
  blueprint: {
    cast: [{ character_id: 'host', role: 'Host', presence_type: 'visible_person', avatar_required: true }],
    scenes: [{ scene_number: 1, visible_character_ids: ['host'], spoken_text: 'Hi.', start_seconds: 0, end_seconds: 2 }],
  },
};

const heygenGuide = (id, extra = {}) => ({
  production_guide_id: id, blueprint_id: 'b1', platform_key: 'heygen', guide_type: 'ai_platform', guide: {},
  _blueprint_record: record,
  visual_preferences: { presenter: 'kelvaro_avatar', master_visual: true, scene_references: true },
  workflow_ui: { audio_method: 'platform', platform_audio_ready: true, visuals_requested: true },
  references: {},
  ...extra,
});

test('a guide whose audio is not ready, or whose visuals were not asked for, starts nothing', async () => {
  const bridge = installFakeBridge({});
  const cases = [
    heygenGuide('a1', { workflow_ui: { audio_method: 'platform', platform_audio_ready: false, visuals_requested: true } }),
    heygenGuide('a2', { workflow_ui: { audio_method: 'platform', platform_audio_ready: true } }),
    heygenGuide('a3', { creation_entry_point: 'create_production_guide', workflow_ui: { audio_method: 'platform', platform_audio_ready: false, visuals_requested: true } }),
  ];
  for (const guide of cases) {
    await resumeHeygenVisualPreparation(guide, record);
    await startGuideVisualPreparation(guide, record);
    await pumpGuideVisualPreparation(guide, record, { retry: true });
    assert.equal(autoPreparingGuides.has(guide.production_guide_id), false, guide.production_guide_id);
  }
  assert.deepEqual(bridge.commands(), []);
});

test('a sequential pass refuses a guide already under preparation or with an image operation running', async () => {
  const bridge = installFakeBridge({});
  const busy = heygenGuide('b1', { _mediaBusy: true });
  await resumeHeygenVisualPreparation(busy, record);
  const running = heygenGuide('b2');
  autoPreparingGuides.set('b2', running);
  try {
    await resumeHeygenVisualPreparation(heygenGuide('b2'), record);
  } finally {
    autoPreparingGuides.delete('b2');
  }
  assert.deepEqual(bridge.commands(), []);
  // The same guide, free, does start (and reports the refused save in its status line).
  const free = heygenGuide('b3');
  await resumeHeygenVisualPreparation(free, record);
  assert.ok(bridge.commands().length > 0);
  assert.equal(free.visual_preparation_error, 'Command production_guide_media_state not found');
  assert.equal(autoPreparingGuides.has('b3'), false, 'unregistered at the end');
});

test('retry clears the stage errors and failed scenes before the next pass', async () => {
  installFakeBridge({});
  const guide = heygenGuide('c1', {
    creation_entry_point: 'create_production_guide',
    references: { create_guide_flow: { entry_point: 'create_production_guide', stage_errors: { avatar: 'x' }, failed_scenes: { 1: 'y' } } },
  });
  await pumpGuideVisualPreparation(guide, record, { refresh: true });
  assert.deepEqual(guide.references.create_guide_flow.stage_errors, { avatar: 'x' }, 'a refresh keeps them');
  await pumpGuideVisualPreparation(guide, record, { retry: true });
  assert.deepEqual(guide.references.create_guide_flow.stage_errors, {});
  assert.deepEqual(guide.references.create_guide_flow.failed_scenes, {});
  guidePreparations.delete('c1');
});
