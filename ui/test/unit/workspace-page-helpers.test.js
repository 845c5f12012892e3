import test from 'node:test';
import assert from 'node:assert/strict';
import { buildSceneWorkspace } from '../../src/scene/scene-workspace.js';
import {
  currentSceneReference, fullScriptChoices, fullScriptText, neighbourScene, persistedError, readinessText, sceneImageButton,
  sceneImageStatus, sceneNavigation, workflowProgress,
} from '../../src/workspace/workspace-progress.js';
import { assignSceneVisual, assignSpeakerUpload, clearPreparedProject, pruneRevisionScenes } from '../../src/workspace/workspace-changes.js';
import { BLUEPRINT, guideRecord } from '../browser/workspace-guide.js';

const model = (extra = {}, blueprint = BLUEPRINT) => buildSceneWorkspace(guideRecord(extra), blueprint, []);
const scenes = (...numbers) => numbers.map((number) => ({ number }));
const ID = 'b'.repeat(64);
const VIDEO = { asset_uuid: ID, filename: 'take.mp4', has_audio: true, has_video: true, has_image: false, duration_seconds: 6 };

test('scene navigation within the filtered list', () => {
  const list = scenes(2, 3, 5);
  const cases = [
    // [selected, previous enabled, next enabled, previous scene, next scene]
    [2, false, true, null, 3],
    [3, true, true, 2, 5],
    [5, true, false, 3, null],
    // A selected scene outside the list: "Next Scene" goes to the list's first.
    [1, false, true, null, 2],
  ];
  for (const [selected, previous, next, before, after] of cases) {
    assert.deepEqual(sceneNavigation(list, selected), { previous, next }, String(selected));
    assert.equal(neighbourScene(list, selected, -1)?.number ?? null, before, String(selected));
    assert.equal(neighbourScene(list, selected, 1)?.number ?? null, after, String(selected));
  }
  assert.deepEqual(sceneNavigation([], 1), { previous: false, next: false });
});

test('workflow progress title and text follow the background update', () => {
  const cases = [
    [{}, false, 'Your production progress', '0 of 3 scene visuals added. Select a scene to get started.'],
    [{ processing_pending: true }, false, 'Recordings saved · background update queued',
      '0 of 3 scene visuals added. Continue adding your recordings. Preparation starts automatically when the required media is ready.'],
    [{ processing_pending: true, background_preparation: { message: 'Matching speech…' } }, true, 'Updating scene timing…',
      '0 of 3 scene visuals added. Matching speech…'],
  ];
  for (const [ws, busy, title, text] of cases) {
    const progress = workflowProgress(model({ scene_workspace: { version: 1, ...ws } }), { busy });
    assert.deepEqual([progress.title, progress.text, progress.max], [title, text, 3], JSON.stringify(ws));
  }
});

test('scene image button and status through a generation', () => {
  const cases = [
    [{}, 'Generate Scene Images', false, '', false],
    [{ checking: true }, 'Checking requirements…', true, 'Checking scene-image requirements…', true],
    [{ checking: true, phase: 'Reading products…' }, 'Checking requirements…', true, 'Reading products…', true],
    [{ running: true, numbers: [2, 3], states: { 2: 'Saved', 3: 'Saving' } }, 'Generating… 1/2', true,
      'Preparing scene images · 1 of 2 saved.  You can keep working.', true],
    [{ running: true }, 'Generating… 0/0', true, 'Preparing scene images · 0 of 0 saved.  You can keep working.', true],
    [{ error: 'No credits.', message: 'Done.' }, 'Generate Scene Images', false, 'No credits.', false],
    [{ message: 'Done.' }, 'Generate Scene Images', false, 'Done.', false],
  ];
  for (const [generation, text, disabled, status, active] of cases) {
    const m = model({ scene_workspace: { version: 1, reference_generation: generation } });
    assert.deepEqual(sceneImageButton(m), { text, disabled }, JSON.stringify(generation));
    const shown = sceneImageStatus(m);
    assert.deepEqual([shown.text, shown.active], [status, active], JSON.stringify(generation));
  }
  // With every needed image in place the button has nothing to do.
  const references = { scene_images: [{ scene_number: 2, path: '/a.jpg', job_uuid: 'j2' }, { scene_number: 3, path: '/b.jpg', job_uuid: 'j3' }] };
  const done = model({ references });
  for (const scene of done.scenes) Object.assign(scene, currentSceneReference(scene, { references }));
  assert.equal(sceneImageButton(done).disabled, true);
});

test('the current reference: stale wins, then the scene\'s saved image with a path, else the old one', () => {
  const scene = { number: 2, reference: { path: '/old.jpg' }, productImageIds: ['x'] };
  // Entries as a generation and an upload save them: a list, one entry per scene.
  const generated = { scene_number: 2, path: '/new.jpg', job_uuid: 'j2', reference_key: 'k2' };
  const other = { scene_number: 3, path: '/s3.jpg', job_uuid: 'j3', reference_key: 'k3' };
  const cases = [
    [{}, '/old.jpg', '', ['x']],
    [{ scene_images: [other, generated], scene_errors: { 2: 'Blurry.' }, scene_asset_uuids: { 2: ['p1'] } }, '/new.jpg', 'Blurry.', ['p1']],
    [{ scene_images: [other] }, '/old.jpg', '', ['x']],
    // An image known by its media id only has no file here yet.
    [{ scene_images: [{ scene_number: 2, asset_uuid: 'm2', source: 'uploaded' }] }, '/old.jpg', '', ['x']],
    [{ scene_stale: { 2: true }, scene_images: [generated] }, null, '', ['x']],
  ];
  for (const [references, path, error, ids] of cases) {
    const current = currentSceneReference(scene, { references });
    assert.deepEqual([current.reference?.path ?? null, current.referenceError, current.productImageIds], [path, error, ids], JSON.stringify(references));
  }
});

test('readiness text and the persisted error follow the job', () => {
  const withJob = (job, ws = {}, extra = {}) => model({ capcut: { job }, scene_workspace: { version: 1, ...ws }, ...extra });
  const cases = [
    [withJob(null), '', ''],
    [withJob({ status: 'completed', result: { has_audio_placeholders: true } }), 'Audio placeholders included', ''],
    [withJob({ status: 'completed', result: {} }, {}, { guide: { editing: { music: 'Soft piano' } } }), 'Prepare again to include the music placeholder', ''],
    [withJob({ status: 'completed', result: { music_file: 'm.mp3' } }, {}, { guide: { editing: { music: 'Soft piano' } } }), '', ''],
    [withJob({ status: 'failed', error_message: 'Transcription failed.' }), '', 'Transcription failed.'],
    [withJob({ status: 'needs_recording' }), '', 'Recording needs review. Check the affected scenes.'],
    [withJob({ status: 'refund_pending' }, { last_error: 'Saved error.' }), '', 'Saved error.'],
  ];
  for (const [m, readiness, error] of cases) {
    assert.equal(readinessText(m), readiness, JSON.stringify(m.job));
    assert.equal(persistedError(m), error, JSON.stringify(m.job));
  }
});

test('full script: one speaker reads as "You"; without a model script the scene scripts join', () => {
  const m = model();
  assert.deepEqual(fullScriptChoices(m), [{ value: 'all', label: 'Everyone' }, { value: 'host', label: 'You' }]);
  const two = { script: '', scenes: [{ script: 'One.' }, { script: ' ' }, { script: 'Two.' }], speakers: [{ id: 'a', label: 'Ana', script: 'One.' }, { id: 'b', label: 'Ben' }] };
  assert.deepEqual(fullScriptChoices(two).map((choice) => choice.label), ['Everyone', 'Ana', 'Ben']);
  assert.equal(fullScriptText(two, 'all'), 'One.\n\nTwo.');
  assert.equal(fullScriptText(two, 'a'), 'One.');
  assert.equal(fullScriptText(two, 'b'), '');
});

test('a creator scene video takes the on-camera speech only with one on-camera speaker', () => {
  const twoHosts = {
    blueprint: {
      ...BLUEPRINT.blueprint,
      cast: [{ character_id: 'host', presence_type: 'visible_person' }, { character_id: 'guest', presence_type: 'visible_person' }],
      audio_timeline: [
        { segment_id: 'p1', speaker_id: 'host', text: 'Hello there.', start_seconds: 0, end_seconds: 2 },
        { segment_id: 'p2', speaker_id: 'guest', text: 'Hi back.', start_seconds: 2, end_seconds: 4 },
      ],
    },
  };
  for (const [blueprint, speechAssigned] of [[BLUEPRINT, true], [twoHosts, false]]) {
    const m = model({}, blueprint);
    const ws = m.inputs;
    assignSceneVisual(ws, m.scenes[0], m.units, VIDEO);
    assert.deepEqual(ws.visuals[1], { kind: 'upload', asset_uuid: ID });
    assert.equal(Boolean(ws.speakers?.host?.scenes?.[1]), speechAssigned, `${m.speakers.length} speakers`);
    assert.equal(Object.keys(ws.unit_sources ?? {}).length > 0, speechAssigned);
  }
  // A silent video, or a graphic scene, takes no speech either.
  const m = model();
  assignSceneVisual(m.inputs, m.scenes[0], m.units, { ...VIDEO, has_audio: false });
  assert.equal(m.inputs.speakers?.host?.scenes?.[1], undefined);
});

test('speaker uploads: a whole recording or one section, with the units they supply', () => {
  const m = model();
  const audio = { ...VIDEO, has_video: false };
  assignSpeakerUpload(m.inputs, m.units, 'host', 'host:section-2', audio);
  assert.deepEqual(m.inputs.unit_sources, {
    'p1:1:host:section-2:2': { asset_uuid: ID, section_id: 'host:section-2' },
    'p1:2:host:section-2:0': { asset_uuid: ID, section_id: 'host:section-2' },
  });
  assert.deepEqual(m.inputs.speakers.host.sections['host:section-2'], { asset_uuid: ID, section_id: 'host:section-2' });
  assignSpeakerUpload(m.inputs, m.units, 'host', null, audio);
  assert.deepEqual(Object.values(m.inputs.unit_sources), m.units.map(() => ({ asset_uuid: ID, full: true })));
  assert.deepEqual(m.inputs.speakers.host, { full_asset: ID, scenes: {} });
  assert.throws(() => assignSpeakerUpload(m.inputs, m.units, 'host', 'host:section-1', { ...audio, has_audio: false }));
});

test('revised scenes stay listed only while their speech is still marked for revision', () => {
  const m = model();
  const ws = m.inputs;
  ws.script_revision_scenes = [1, 2];
  ws.unit_sources = { 'p1:2:host:section-2:0': { asset_uuid: 'x', revision_required: true } };
  pruneRevisionScenes(ws, m.units);
  assert.deepEqual(ws.script_revision_scenes, [2]);
});

test('clearing the prepared project forgets both jobs and keeps a guide without CapCut data so', () => {
  const guide = { capcut: { job: { status: 'completed' }, images_ready: true, other: 1 }, local_media_job: { status: 'completed' } };
  const ws = {};
  clearPreparedProject(guide, ws);
  assert.deepEqual([guide, ws], [{ capcut: { job: null, images_ready: false, other: 1 }, local_media_job: null }, { active: true }]);
  const plain = { local_media_job: { status: 'failed' } };
  clearPreparedProject(plain, {});
  assert.deepEqual(plain, { local_media_job: null });
});
