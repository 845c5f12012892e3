// The related-work panels as pure functions of the three lists.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  blueprintRelatedWork, blueprintWorkIndex, guideRelatedWork, guideWorkIndex, sourceTessaryLinks, tessaryRelatedWork,
} from '../../src/library/work-panels.js';
import { sortNewestFirst, workPlatformLabel } from '../../src/library/work-model.js';

const blueprint = (id, extra = {}) => ({ blueprint_id: id, source_video_ids: ['v1'], created_at: '2024-01-01T00:00:00Z', blueprint: { title: `Plan ${id}` }, ...extra });
const guide = (id, extra = {}) => ({ production_guide_id: id, blueprint_id: 'b1', guide_type: 'ai_platform', platform_key: 'capcut', created_at: '2024-02-01T00:00:00Z', ...extra });
const hooks = (html, name) => [...html.matchAll(new RegExp(`${name}="([^"]*)"`, 'g'))].map((match) => match[1]);

test('a Tessary without work: nothing in a row, a sentence on its screen', () => {
  assert.equal(tessaryRelatedWork('v1', [], [], false), '');
  assert.match(tessaryRelatedWork('v1', [], [], true), /<section class="work-related card">.*Created from this Tessary.*No Blueprints or Production Guides created yet\./s);
});

test('guides group by destination; the newest opens; repeats count once', () => {
  const guides = [
    guide('g1', { version_number: 1 }),
    guide('g2', { version_number: 5, created_at: '2024-01-15T00:00:00Z' }),
    guide('g3', { version_number: 2, created_at: '2024-03-01T00:00:00Z' }),
    guide('h1', { platform_key: 'heygen' }),
    guide('g1', { version_number: 1 }),
    guide(null),
  ];
  const html = tessaryRelatedWork('v1', [blueprint('b1')], guides, false);
  assert.match(html, /^<details class="work-related work-inline"><summary>1 Blueprint · 2 Production Guides<\/summary>/);
  assert.match(html, /CapCut · 3 versions/);
  assert.match(html, /HeyGen · 1 version</);
  assert.deepEqual(hooks(html, 'data-work-guide'), ['g3', 'h1']);
  assert.deepEqual(hooks(html, 'data-work-blueprint'), ['b1']);
  const tie = [guide('a', { version_number: 1 }), guide('b', { version_number: 2 })];
  assert.equal(sortNewestFirst(tie)[0].production_guide_id, 'b');
});

test('a Blueprint gone from this computer still shows through the guides made from it', () => {
  const carried = guide('g1', { blueprint_id: 'gone', _blueprint_record: blueprint('gone', { product_service_name: 'Desk' }) });
  const html = tessaryRelatedWork('v1', [], [carried], true);
  assert.match(html, /Blueprint unavailable on this computer/);
  assert.deepEqual(hooks(html, 'data-work-blueprint'), []);
  assert.deepEqual(hooks(html, 'data-work-guide'), ['g1']);
  assert.match(html, /<div class="work-counts">1 Blueprint · 1 Production Guide<\/div>/);
});

test('sources: repeats show once, names without ids show without buttons', () => {
  const videos = [{ video_id: 'v1', display_name: 'Mine', tessary: {} }, { video_id: 'v2', original_filename: 'b.mp4' }];
  const html = blueprintRelatedWork(blueprint('b1', { source_video_ids: ['v1', 'v1', '', 'v2', 'v3'], source_video_names: ['x', 'y', 'z', 'w', 'Third'] }), videos, []);
  assert.match(html, /<summary>3 Tessarys · 0 Production Guides<\/summary>/);
  assert.deepEqual(hooks(html, 'data-work-tessary'), ['v1']);
  assert.deepEqual([...html.matchAll(/<strong class="work-title">([^<]*)</g)].map((m) => m[1]), ['Mine', 'b.mp4', 'Third']);
  const named = blueprint('b2', { source_video_ids: [], source_video_names: ['Lost one'] });
  assert.equal(sourceTessaryLinks(named, videos),
    '<div class="work-source-links"><span class="work-source-label">Tessary used</span><span class="work-unavailable" title="Source Tessary link was not saved">Lost one</span></div>');
  assert.match(sourceTessaryLinks(blueprint('b3', { source_video_ids: ['v1', 'v2'] }), videos),
    /Tessarys used<\/span><button type="button" class="work-link" data-work-tessary="v1">Mine<\/button><span class="work-unavailable" title="Source Tessary is unavailable on this computer">b.mp4<\/span>/);
  assert.equal(sourceTessaryLinks({}, videos), '');
  assert.equal(blueprintRelatedWork(blueprint('b4', { source_video_ids: [] }), videos, []), '');
});

test('a list of Blueprint panels built from one index reads as the panels built one by one', () => {
  const videos = [null, { video_id: 'v1', display_name: 'Mine', tessary: {} }, { video_id: 'v1', display_name: 'Later copy' }, { video_id: 'v2', original_filename: 'b.mp4' }];
  const guides = [
    guide('g1'), guide('g2', { platform_key: 'heygen' }), guide('g3', { blueprint_id: 'b2' }), guide('g1', { version_number: 3 }),
    guide('g4', { blueprint_id: undefined }), guide(null), null,
  ];
  const blueprints = [
    blueprint('b1', { source_video_ids: ['v1', 'v2', 'v9'], source_video_names: ['x', 'y', 'Gone'] }), blueprint('b2'), blueprint('b3'),
    blueprint(undefined), blueprint('b4', { source_video_ids: [], source_video_names: ['Named'] }),
  ];
  const index = blueprintWorkIndex(videos, guides);
  for (const record of [...blueprints, null]) {
    assert.equal(blueprintRelatedWork(record, videos, guides, index), blueprintRelatedWork(record, videos, guides));
  }
  assert.match(blueprintRelatedWork(blueprints[0], videos, guides, index), /Mine.*b\.mp4.*Gone.*CapCut · 1 version.*HeyGen · 1 version/s);
});

test('a list of guide panels built from one index reads as the panels built one by one', () => {
  const videos = [null, { video_id: 'v1', display_name: 'Mine', tessary: {} }, { video_id: 'v1', display_name: 'Later copy' }, { video_id: 'v2', original_filename: 'b.mp4' }];
  const blueprints = [
    null, blueprint('b1', { source_video_ids: ['v1', 'v2', 'v9'], source_video_names: ['x', 'y', 'Gone'] }), blueprint('b1', { blueprint: { title: 'Second b1' } }),
    blueprint(undefined), blueprint('b2', { source_video_ids: [], source_video_names: ['Named'] }), blueprint('b3', { source_video_ids: [] }),
  ];
  const guides = [
    guide('g1'), guide('g2', { blueprint_id: 'b2', product_service_name: 'Lamp' }), guide('g3', { blueprint_id: 'b3' }),
    guide('g4', { blueprint_id: 'gone', _blueprint_record: blueprint('gone', { source_video_ids: ['v2'] }) }),
    guide('g5', { blueprint_id: 'b3', _blueprint_record: blueprint('b3', { source_video_ids: ['v1'] }) }),
    guide('g6', { blueprint_id: undefined, _blueprint_record: blueprint('old') }), guide('g7', { blueprint_id: '' }), { production_guide_id: 'g8' },
  ];
  for (const list of [blueprints, [], null]) {
    const index = guideWorkIndex(list, videos);
    for (const record of guides) assert.equal(guideRelatedWork(record, list, videos, index), guideRelatedWork(record, list, videos));
  }
  assert.match(guideRelatedWork(guides[0], blueprints, videos, guideWorkIndex(blueprints, videos)), /Mine.*b\.mp4.*Gone.*Plan b1/s);
});

test('a guide panel: its sources through its Blueprint, and the Blueprint itself', () => {
  const videos = [{ video_id: 'v1', display_name: 'Mine', tessary: {} }];
  const html = guideRelatedWork(guide('g1', { blueprint_title: 'Old' }), [blueprint('b1', { product_service_name: 'Desk' })], videos);
  assert.match(html, /<summary>1 Tessary · 1 Blueprint<\/summary>/);
  assert.match(html, /Plan b1/);
  assert.deepEqual(hooks(html, 'data-work-blueprint'), ['b1']);
  assert.equal(guideRelatedWork({ production_guide_id: 'x' }, [], videos), '');
  const labels = [
    [{ guide_type: 'self_shoot', platform_name: 'X' }, 'Record Myself'], [{ platform_name: 'Custom' }, 'Custom'],
    [{ platform_key: 'invideo' }, 'InVideo AI'], [{ platform_key: 'arcads' }, 'Arcads.ai'], [{ platform_key: 'other' }, 'Production Guide'],
  ];
  for (const [record, label] of labels) assert.equal(workPlatformLabel(record), label);
});

test('markup in any value shows as text', () => {
  const evil = '<img src=x onerror=alert(1)>"\'&';
  const videos = [{ video_id: evil, display_name: evil, tessary: {} }];
  const html = [
    tessaryRelatedWork(evil, [blueprint(evil, { source_video_ids: [evil], product_service_name: evil, blueprint: { title: evil } })],
      [guide(evil, { blueprint_id: evil, name: evil, platform_name: evil })], true),
    sourceTessaryLinks({ source_video_ids: [evil] }, videos),
  ].join('');
  assert.doesNotMatch(html, /<img/);
  assert.doesNotMatch(html, /="[^"]*"[^ >]*'/);
  assert.match(html, /&lt;img src=x onerror=alert\(1\)&gt;&quot;&#39;&amp;/);
});
