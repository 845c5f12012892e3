import test from 'node:test';
import assert from 'node:assert/strict';

import { installFakeBridge } from './fake-bridge.js';
import { resetPageState, PageState } from '../../src/common/state.js';
import { applyChosenReference } from '../../src/references/chosen-reference.js';
import { collectProductSources } from '../../src/references/product-sources.js';

const storing = () => installFakeBridge({ save_local_production_guide: { ok: true }, list_local_production_guides: [] });

test('choosing references keeps each replaced image once in the history and clears the scene marks', async () => {
  storing();
  const guide = {
    production_guide_id: 'g1',
    references: {
      cast_avatars: { c1: { mode: 'self', selected: { path: '/old-avatar.jpg' } } },
      master_visual: { asset_uuid: 'm0', path: '/m0.jpg' },
      master_error: 'failed before',
      scene_images: [{ scene_number: 2, asset_uuid: 's0', path: '/s0.jpg' }, { scene_number: 3, path: '/s3.jpg' }],
      scene_choices: { 2: 'generate' },
      scene_errors: { 2: 'stale image' },
      scene_stale: { 2: true },
    },
  };
  const record = { blueprint: { scenes: [{ scene_number: 2, visible_character_ids: ['c1'] }, { scene_number: 3, visible_character_ids: ['c9'] }] } };
  await applyChosenReference(guide, record, 'avatar', { asset_uuid: 'a1', path: '/a1.jpg' }, 'c1', null);
  assert.deepEqual(guide.references.scene_stale, { 2: true }, 'scenes showing the character were made with the old identity');
  await applyChosenReference(guide, {}, 'master', { asset_uuid: 'm1', path: '/m1.jpg' }, null, null);
  await applyChosenReference(guide, {}, 'scene', { asset_uuid: 'x', path: '/x.jpg' }, null, 2);
  await applyChosenReference(guide, {}, 'scene', { asset_uuid: 'x', path: '/x.jpg' }, null, 2);
  await applyChosenReference(guide, {}, 'scene', { asset_uuid: 'x', path: '/x.jpg' }, null, 2);

  const references = guide.references;
  assert.deepEqual(references.cast_avatars.c1, { mode: 'kelvaro_avatar', selected: { asset_uuid: 'a1', path: '/a1.jpg' } });
  assert.equal(references.master_choice, 'reuse');
  assert.ok(!('master_error' in references));
  assert.deepEqual(references.scene_images, [{ scene_number: 3, path: '/s3.jpg' }, { asset_uuid: 'x', path: '/x.jpg', scene_number: 2 }]);
  assert.equal(references.scene_choices[2], 'upload');
  assert.deepEqual([references.scene_errors, references.scene_stale], [{}, {}]);
  assert.deepEqual(references.history.map((entry) => [entry.kind, entry.asset_uuid || entry.path]), [['avatar', '/old-avatar.jpg'], ['master', 'm0'], ['scene', 's0'], ['scene', 'x']]);
});

test('product sources list each selected image once with all its scenes, and refuse a vanished one', async () => {
  resetPageState();
  const bridge = installFakeBridge({
    desktop_products: { products_services: [{ id: 7, images: [
      { asset_uuid: 'p1', asset_type: 'packaging', asset_name: 'Box', mime_type: 'image/png', created_at: '2026-01-02T00:00:00Z' },
      { asset_uuid: 'p2', asset_type: 'product_image', original_filename: 'hero.webp', mime_type: 'image/webp', created_at: '2026-01-01T00:00:00Z' },
      { asset_uuid: 'p3', asset_type: 'in_use', original_filename: 'use.jpg', mime_type: 'image/jpeg', created_at: '2026-01-01T00:00:00Z' },
    ] }] },
    product_asset_data_url: ({ assetUuid }) => (assetUuid === 'p2' ? { data_url: 'data:image/webp;base64,AA' } : 'data:image/png;base64,BB'),
  });
  PageState.blueprints = [{ blueprint_id: 'b1', product_service_id: 7 }];
  const guide = { blueprint_id: 'b1', references: { scene_asset_uuids: { 2: ['p2', 'p1'], 5: ['p2'], 6: [] } } };
  const sources = await collectProductSources(guide);
  assert.deepEqual(sources, [
    { kind: 'product', asset_role: 'product_image', label: 'hero.webp', filename: 'sources/product-source-p2.webp', scene_numbers: [2, 5], extension: 'webp', data_url: 'data:image/webp;base64,AA' },
    { kind: 'product', asset_role: 'packaging', label: 'Box', filename: 'sources/product-source-p1.png', scene_numbers: [2], extension: 'png', data_url: 'data:image/png;base64,BB' },
  ]);
  const calls = bridge.calls.length;
  assert.equal((await collectProductSources(guide, false))[0].data_url, undefined);
  assert.deepEqual(bridge.calls.slice(calls).map((call) => call.cmd), ['desktop_products']);

  guide.references.scene_asset_uuids[6] = ['gone'];
  await assert.rejects(collectProductSources(guide), { message: 'A selected factual source image is no longer available. Open Manage Images and refresh before export.' });
  assert.deepEqual(await collectProductSources({ blueprint_id: 'none' }), []);
});
