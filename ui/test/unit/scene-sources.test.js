import test from 'node:test';
import assert from 'node:assert/strict';
import { setSceneProducts } from '../../src/scene/scene-products.js';
import { markManualProductSource } from '../../src/references/manual-product-source.js';
import { isGuideAudioReady } from '../../src/guides/guide-audio.js';

const CHANGED = 'Product image changed. Regenerate or upload this scene’s reference image to use the new source.';

test('choosing a scene’s products records the automatic pick and makes a changed choice stale', () => {
  const cases = [
    { name: 'automatic choice without image', before: {}, args: [2, ['b', 'a'], true],
      expect: { scene_asset_uuids: { 2: ['b', 'a'] }, workspace_auto_sources: { 2: 'b' } } },
    { name: 'a user choice clears the automatic pick; a changed set stales the image',
      before: { scene_images: [{ scene_number: 2, path: '/s2.jpg' }], scene_asset_uuids: { 2: ['a'] }, workspace_auto_sources: { 2: 'a' } },
      args: [{ number: 2 }, ['c'], false],
      expect: { scene_images: [{ scene_number: 2, path: '/s2.jpg' }], scene_asset_uuids: { 2: ['c'] }, workspace_auto_sources: {},
        scene_stale: { 2: true }, scene_errors: { 2: CHANGED } } },
    { name: 'the same set in another order changes nothing else',
      before: { scene_images: [{ scene_number: 2, path: '/s2.jpg' }], scene_asset_uuids: { 2: ['a', 'b'] } },
      args: [{ scene_number: 2 }, ['b', 'a'], false],
      expect: { scene_images: [{ scene_number: 2, path: '/s2.jpg' }], scene_asset_uuids: { 2: ['b', 'a'] }, workspace_auto_sources: {} } },
    { name: 'an automatic empty choice removes the pick',
      before: { workspace_auto_sources: { 2: 'a' } }, args: [2, [], true],
      expect: { scene_asset_uuids: { 2: [] }, workspace_auto_sources: {} } },
  ];
  for (const { name, before, args, expect } of cases) {
    const guide = { references: structuredClone(before) };
    setSceneProducts(guide, ...args);
    assert.deepEqual(guide.references, expect, name);
  }
});

test('manual product sources are recorded only on create-flow guides and stale a saved image', () => {
  const other = { references: { scene_images: [{ scene_number: 4, path: '/s4.jpg' }] } };
  markManualProductSource(other, 4);
  assert.deepEqual(other.references, { scene_images: [{ scene_number: 4, path: '/s4.jpg' }] });

  const flow = { creation_entry_point: 'create_production_guide', references: { scene_images: [{ scene_number: 4, path: '/s4.jpg' }] } };
  markManualProductSource(flow, 4);
  markManualProductSource(flow, 5);
  assert.deepEqual(flow.references.create_guide_flow, { stage_errors: {}, failed_scenes: {}, manual_source_scenes: { 4: true, 5: true }, blocked_scenes: {} });
  assert.deepEqual(flow.references.scene_stale, { 4: true });
  assert.deepEqual(flow.references.scene_errors, { 4: 'Product references changed. Review and regenerate this scene when ready.' });

  const kept = { references: { create_guide_flow: { entry_point: 'create_production_guide', stage_errors: { avatar: 'x' } } } };
  markManualProductSource(kept, 1);
  assert.deepEqual(kept.references.create_guide_flow.stage_errors, { avatar: 'x' });
});

test('audio readiness follows the active workspace, a finished CapCut job, else the audio step', () => {
  const blueprint = {
    blueprint: {
      scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 3 }],
      audio_timeline: [{ segment_id: 'a', speaker_id: 'host', text: 'Hello there.', start_seconds: 0, end_seconds: 3, scene_number: 1 }],
    },
  };
  const cases = [
    { name: 'nothing recorded and no platform audio', guide: { platform_key: 'arcads' }, ready: false },
    { name: 'platform audio confirmed', guide: { platform_key: 'arcads', workflow_ui: { platform_audio_ready: true } }, ready: true },
    { name: 'a completed CapCut job', guide: { platform_key: 'capcut', capcut: { job: { status: 'completed' } } }, ready: true },
    { name: 'an active workspace without recordings', guide: { platform_key: 'capcut', capcut: { job: { status: 'completed' } }, scene_workspace: { version: 1, active: true, speakers: {} } }, ready: false },
    { name: 'an active workspace with the speaker recorded', guide: { scene_workspace: { version: 1, active: true, speakers: { host: { full_asset: 'rec' } } } }, ready: true },
    { name: 'placeholders count only in the older layout', guide: { scene_workspace: { version: 1, active: true, speakers: { host: { placeholder: true } } } }, ready: false },
    { name: 'placeholders are fine in layout 2', guide: { scene_workspace: { version: 1, active: true, speakers: { host: { placeholder: true } }, ui: { layout_version: 2 } } }, ready: true },
    { name: 'an inactive workspace falls through', guide: { platform_key: 'arcads', workflow_ui: { platform_audio_ready: true }, scene_workspace: { active: false } }, ready: true },
  ];
  for (const { name, guide, ready } of cases) assert.equal(isGuideAudioReady(guide, blueprint), ready, name);
  assert.equal(isGuideAudioReady({ platform_key: 'arcads' }, { blueprint: { scenes: [{ scene_number: 1 }] } }), true, 'no speech at all');
});
