import test from 'node:test';
import assert from 'node:assert/strict';

import { installFakeBridge, reject } from './fake-bridge.js';
import { PageState, resetPageState } from '../../src/common/state.js';
import { saveProductionGuide } from '../../src/guides/guide-record.js';
import { loadGuideMediaState, registerGuideMedia } from '../../src/guides/guide-media-state.js';
import { rememberPreviousReference, stripLocalPaths, walkReferenceEntries } from '../../src/guides/reference-entries.js';

const heygenGuide = (extra = {}) => ({
  production_guide_id: 'g-hey',
  blueprint_id: 'b1',
  platform_key: 'heygen',
  name: 'Launch',
  guide: { heygen_progress: { step: 2 } },
  references: {
    cast_avatars: { c1: { mode: 'kelvaro_avatar', selected: { path: '/m/avatar.jpg', job_uuid: 'job-a', index: 1 } } },
    master_visual: { path: '/m/master.jpg' },
    scene_images: [{ scene_number: 2, path: '/m/s2.jpg', asset_uuid: 'ps-7', source: 'uploaded' }],
  },
  _blueprint_record: { blueprint_id: 'b1', product_service_name: 'Mug' },
  _mediaLoaded: true,
  _mediaRevision: 4,
  _autoStages: ['x'],
  ...extra,
});

test('reference walks visit nested entries in order, strip paths and keep one history entry per image', () => {
  const tree = {
    cast_avatars: { c1: { selected: { path: '/a.jpg', nested: { job_uuid: 'j' } }, candidates: [{ asset_uuid: 'x' }, { label: 'no image' }] } },
    master_visual: { path: '' },
    scene_images: [{ scene_number: 1, asset_uuid: 's', path: '/s.jpg' }],
  };
  const seen = [];
  walkReferenceEntries(tree, (entry) => seen.push(entry.path || entry.asset_uuid || entry.job_uuid));
  assert.deepEqual(seen, ['/a.jpg', 'j', 'x', '/s.jpg']);
  stripLocalPaths(tree);
  assert.equal(tree.cast_avatars.c1.selected.path, undefined);
  assert.equal(tree.scene_images[0].path, undefined);
  assert.equal(tree.master_visual.path, '', 'an object that is no entry keeps its fields');

  const guide = { references: {} };
  rememberPreviousReference(guide, 'scene', { scene_number: 3, asset_uuid: 'a1', path: '/p1' });
  rememberPreviousReference(guide, 'scene', { scene_number: 3, asset_uuid: 'a1', path: '/other' });
  rememberPreviousReference(guide, 'master', { path: '/p2' });
  rememberPreviousReference(guide, 'master', { job_uuid: 'only-job' });
  assert.deepEqual(guide.references.history.map((item) => [item.kind, item.asset_uuid || item.path]), [['scene', 'a1'], ['master', '/p2']]);
});

test('a HeyGen guide registers local images, sends its state without paths, then writes locally', async () => {
  resetPageState();
  const bridge = installFakeBridge({
    production_media_resolve: ({ jobUuid, index }) => ({ asset: { asset_uuid: `pm-${jobUuid}-${index}`, mime_type: 'image/jpeg', created_at: 't1', last_used_at: 't2' } }),
    production_media_upload: ({ kind, sourcePath }) => ({ asset: { asset_uuid: `pm-${kind}-${sourcePath.split('/').pop()}` } }),
    production_guide_media_state: () => ({ ok: true, revision: 5 }),
    save_local_production_guide: { ok: true },
    list_local_production_guides: [{ production_guide_id: 'g-hey' }],
  });
  const guide = heygenGuide();
  assert.equal(await saveProductionGuide(guide), guide);
  assert.deepEqual(bridge.commands(), ['production_media_resolve', 'production_media_upload', 'production_media_upload', 'production_guide_media_state', 'save_local_production_guide', 'list_local_production_guides']);
  assert.deepEqual(bridge.calls[1].args, { kind: 'master', sourcePath: '/m/master.jpg' });
  assert.deepEqual(bridge.calls[2].args, { kind: 'scene', sourcePath: '/m/s2.jpg' });

  const sent = bridge.calls[3].args;
  assert.equal(sent.revision, 4);
  assert.deepEqual(sent.state.references.cast_avatars.c1.selected, { job_uuid: 'job-a', index: 1, asset_uuid: 'pm-job-a-1', mime_type: 'image/jpeg', created_at: 't1', last_used_at: 't2' });
  assert.deepEqual(sent.state.references.scene_images[0], { scene_number: 2, asset_uuid: 'pm-scene-s2.jpg', source: 'uploaded', source_product_asset_uuid: 'ps-7' });
  assert.deepEqual(sent.state.guide_progress, { step: 2 });
  assert.equal(sent.state.name, 'Launch');
  assert.deepEqual(sent.state.blueprint_record, { blueprint_id: 'b1', product_service_name: 'Mug' });

  const stored = bridge.calls[4].args.guide;
  assert.equal(stored.references.master_visual.path, '/m/master.jpg', 'the local record keeps its paths');
  assert.equal(stored._mediaRevision, 5);
  for (const flag of ['_mediaLoaded', '_mediaBusy', '_autoPreparing', '_autoStages']) assert.ok(!(flag in stored), flag);
  assert.equal(guide._mediaRevision, 5);
  assert.deepEqual(PageState.productionGuides, [{ production_guide_id: 'g-hey' }]);
});

test('a HeyGen save reads the stored state first when this guide object has not', async () => {
  resetPageState();
  const bridge = installFakeBridge({
    production_guide_media_state: ({ state }) => (state === null
      ? { state: { references: { master_visual: { asset_uuid: 'pm-m' } }, name: 'From service', guide_progress: { done: true } }, revision: 9 }
      : { revision: 10 }),
    production_media_cache: ({ assetUuid }) => ({ asset: { asset_uuid: assetUuid }, path: `/cache/${assetUuid}.jpg` }),
    save_local_production_guide: { ok: true },
    list_local_production_guides: [],
  });
  const guide = heygenGuide({ _mediaLoaded: undefined, _mediaRevision: undefined });
  await saveProductionGuide(guide);
  assert.deepEqual(bridge.commands(), ['production_guide_media_state', 'production_media_cache', 'production_guide_media_state', 'save_local_production_guide', 'list_local_production_guides']);
  assert.deepEqual(bridge.calls[0].args, { productionGuideId: 'g-hey', state: null, revision: null });
  assert.equal(bridge.calls[2].args.revision, 9);
  assert.deepEqual(bridge.calls[2].args.state.references, { master_visual: { asset_uuid: 'pm-m' } });
  assert.equal(guide.name, 'From service');
  assert.equal(guide.references.master_visual.path, '/cache/pm-m.jpg');
  assert.deepEqual(guide.guide.heygen_progress, { done: true });
  assert.equal(guide._mediaRevision, 10);
});

test('a failing media-state step writes nothing locally and the guide keeps its changes', async (t) => {
  const cases = [
    { name: 'state refused', handlers: { production_guide_media_state: reject('Revision conflict.') }, error: 'Revision conflict.' },
    { name: 'registration refused', handlers: { production_media_upload: reject('Use an image of 5 MB or less.') }, error: 'Use an image of 5 MB or less.' },
  ];
  for (const item of cases) {
    await t.test(item.name, async () => {
      resetPageState();
      PageState.productionGuides = ['before'];
      const bridge = installFakeBridge({
        production_media_resolve: { asset: { asset_uuid: 'pm-1' } },
        production_media_upload: { asset: { asset_uuid: 'pm-2' } },
        production_guide_media_state: { revision: 5 },
        save_local_production_guide: { ok: true },
        list_local_production_guides: [],
        ...item.handlers,
      });
      const guide = heygenGuide();
      guide.name = 'Renamed';
      await assert.rejects(saveProductionGuide(guide), (error) => error === item.error);
      assert.ok(!bridge.commands().includes('save_local_production_guide'));
      assert.equal(guide.name, 'Renamed');
      assert.equal(guide._mediaRevision, 4);
      assert.deepEqual(PageState.productionGuides, ['before']);
      assert.equal(guide.references.cast_avatars.c1.selected.asset_uuid, 'pm-1', 'entries registered before the failure keep their ids');
    });
  }
});

test('guides of other destinations never touch the media state', async () => {
  const bridge = installFakeBridge({ save_local_production_guide: { ok: true }, list_local_production_guides: [] });
  await saveProductionGuide(heygenGuide({ platform_key: 'capcut', _mediaLoaded: undefined }));
  assert.deepEqual(bridge.commands(), ['save_local_production_guide', 'list_local_production_guides']);
});

test('loading the media state caches each asset once, six at a time, and keeps the create-flow mark', async () => {
  let running = 0;
  let peak = 0;
  const releases = [];
  const ids = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];
  const state = {
    references: {
      cast_avatars: { c1: { selected: { asset_uuid: 'a' }, candidates: [{ asset_uuid: 'a' }, { asset_uuid: 'b' }] } },
      master_visual: { asset_uuid: 'c' },
      scene_images: ids.slice(3).map((id, index) => ({ scene_number: index + 1, asset_uuid: id })).concat([{ scene_number: 9, path: '/no-asset.jpg' }]),
    },
  };
  const bridge = installFakeBridge({
    production_guide_media_state: { state, revision: 3 },
    production_media_cache: ({ assetUuid }) => new Promise((resolve, rejectCall) => {
      running += 1;
      peak = Math.max(peak, running);
      releases.push(() => {
        running -= 1;
        if (assetUuid === 'e') rejectCall('Asset missing');
        else resolve({ path: `/cache/${assetUuid}.jpg` });
      });
    }),
  });
  const guide = { production_guide_id: 'g2', creation_entry_point: 'create_production_guide', guide: {} };
  const loading = loadGuideMediaState(guide);
  while (releases.length < 6) await new Promise((resolve) => setImmediate(resolve));
  assert.equal(peak, 6);
  releases.splice(0).forEach((release) => release());
  while (releases.length < 2) await new Promise((resolve) => setImmediate(resolve));
  releases.splice(0).forEach((release) => release());
  await loading;

  const cached = bridge.calls.filter((call) => call.cmd === 'production_media_cache').map((call) => call.args.assetUuid);
  assert.deepEqual(cached, ids);
  const avatar = guide.references.cast_avatars.c1;
  assert.equal(avatar.selected.path, '/cache/a.jpg');
  assert.equal(avatar.candidates[0].path, '/cache/a.jpg', 'the same asset twice fills both entries');
  assert.equal(guide.references.scene_images[1].path, undefined, 'a failed cache leaves the entry without a path');
  assert.deepEqual(guide.references.create_guide_flow, { entry_point: 'create_production_guide' });
  assert.equal(guide._mediaRevision, 3);
  assert.equal(guide._mediaLoaded, true);

  await loadGuideMediaState(guide);
  assert.equal(bridge.calls.filter((call) => call.cmd === 'production_guide_media_state').length, 1, 'read once per guide object');
});

test('candidates are cached only for create-flow guides', async () => {
  const bridge = installFakeBridge({
    production_guide_media_state: { state: { references: { cast_avatars: { c1: { selected: { asset_uuid: 'a' }, candidates: [{ asset_uuid: 'b' }] } } } } },
    production_media_cache: ({ assetUuid }) => ({ path: `/cache/${assetUuid}` }),
  });
  const guide = { production_guide_id: 'g3' };
  await loadGuideMediaState(guide);
  assert.deepEqual(bridge.calls.filter((call) => call.cmd === 'production_media_cache').map((call) => call.args.assetUuid), ['a']);
  assert.equal(guide._mediaRevision, 0);
  assert.equal(guide.creation_entry_point, undefined);
});

test('registration uploads history images under their own kind and skips registered ones', async () => {
  const bridge = installFakeBridge({ production_media_upload: ({ kind }) => ({ asset: { asset_uuid: `pm-${kind}` } }) });
  const guide = {
    references: {
      history: [{ kind: 'avatar', path: '/old-avatar.jpg' }, { kind: 'scene', scene_number: 1, path: '/old.jpg', asset_uuid: 'pm-known' }],
      cast_avatars: { c2: { candidates: [{ path: '/cand.jpg' }] } },
      scene_images: [{ scene_number: 4, path: '/p.jpg', asset_uuid: 'prod-1', source: 'uploaded', source_product_asset_uuid: 'prod-0' }],
    },
  };
  await registerGuideMedia(guide);
  assert.deepEqual(bridge.calls.map((call) => [call.args.kind, call.args.sourcePath]), [['avatar', '/old-avatar.jpg'], ['avatar', '/cand.jpg']]);
});
