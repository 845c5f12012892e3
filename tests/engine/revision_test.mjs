// Speech choices carried over a confirmed script revision, and draft comparison.
import { assertEquals } from './assert.mjs';
import {
  applyScriptRevision, sameScriptDraft, sceneSpeechUnits,
} from '../../src/capcut/engine/scene-inputs.mjs';

const scene = (n, start, end, text) => ({ scene_number: n, start_seconds: start, end_seconds: end, spoken_text: text });
const previous = { scenes: [scene(1, 0, 2, 'Hello there.'), scene(2, 2, 4, 'Buy now.'), scene(3, 4, 6, 'Thanks all.')] };
const revised = { scenes: [scene(1, 0, 2, 'Hello there.'), scene(2, 2, 4, 'Buy it today.'), scene(3, 4, 6, 'Thanks all.')] };
const keyOf = (blueprint, n) => sceneSpeechUnits(blueprint, {}).find((unit) => unit.scene_number === n).key;

Deno.test('a revision asks again for the changed scene and keeps unchanged units and sections', () => {
  const oldKeys = [1, 2, 3].map((n) => keyOf(previous, n));
  const workspace = {
    unit_sources: { [oldKeys[0]]: { asset_uuid: 'a1', full: true, source: 'recorded_audio' }, [oldKeys[1]]: { asset_uuid: 'a2' } },
    speakers: { narrator: { full_asset: 'whole', scenes: {}, sections: {} } },
    recordings: { narrator: { full_asset: null, scenes: {}, sections: { 'narrator:section-1': { asset_uuid: 'v1' }, 'narrator:section-2': { asset_uuid: 'v2' } } } },
    script_revision_scenes: [2, 5],
  };
  applyScriptRevision(workspace, previous, revised, ['2']);
  const newKeys = [1, 2, 3].map((n) => keyOf(revised, n));
  const revisedUnitsOf2 = sceneSpeechUnits(revised, {}).filter((unit) => unit.scene_number === 2);
  for (const unit of revisedUnitsOf2) {
    assertEquals(workspace.unit_sources[unit.key], { placeholder: true, revision_required: true }, unit.key);
  }
  assertEquals(workspace.unit_sources[newKeys[0]], { asset_uuid: 'a1', full: true, source: 'recorded_audio' }, 'kept its own take');
  assertEquals(workspace.unit_sources[newKeys[2]], { asset_uuid: 'whole', full: true }, 'falls back to the speaker recording');
  assertEquals(workspace.unit_sources[oldKeys[1]] !== undefined, true, 'old keys stay');
  assertEquals(workspace.recordings.narrator.sections, { 'narrator:section-1': { asset_uuid: 'v1' } });
  assertEquals(workspace.script_revision_scenes, [5, 2]);
  assertEquals(workspace.processing_pending, true);
  assertEquals(workspace.last_notice, 'Script revision applied. Re-record or replace speech for scenes 2. Existing files remain saved.');
  assertEquals(workspace.script_revision_archive.length, 1);
  const archived = workspace.script_revision_archive[0];
  assertEquals(archived.unit_sources[oldKeys[1]], { asset_uuid: 'a2' });
  assertEquals(archived.recordings.narrator.sections['narrator:section-2'], { asset_uuid: 'v2' });
  assertEquals(Number.isNaN(Date.parse(archived.at)), false);
});

Deno.test('a revision without a workspace changes nothing; an empty workspace gets its maps', () => {
  applyScriptRevision(null, previous, revised, [2]);
  const workspace = {};
  applyScriptRevision(workspace, previous, revised, []);
  assertEquals(Object.keys(workspace.unit_sources).length, 0, 'nothing chosen, nothing carried');
  assertEquals(workspace.script_revision_scenes, []);
  assertEquals(workspace.script_revision_archive[0].speakers, {});
});

Deno.test('script drafts are the same only with the same turns and spoken call to action', () => {
  const draft = { turns: [{ id: 't1', speaker_id: 'narrator', text: 'Hi', note: 'x' }], cta_spoken_text: 'Go' };
  const cases = [
    { a: draft, b: { ...draft, turns: [{ id: 't1', speaker_id: 'narrator', text: 'Hi' }] }, expected: true },
    { a: draft, b: { ...draft, cta_spoken_text: 'Go now' }, expected: false },
    { a: draft, b: { ...draft, turns: [{ id: 't1', speaker_id: 'host', text: 'Hi' }] }, expected: false },
    { a: { turns: [] }, b: { cta_spoken_text: '' }, expected: true },
    { a: draft, b: null, expected: false },
    { a: undefined, b: draft, expected: false },
  ];
  cases.forEach(({ a, b, expected }, index) => assertEquals(sameScriptDraft(a, b), expected, `case ${index}`));
});
