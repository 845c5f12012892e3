import test from 'node:test';
import assert from 'node:assert/strict';
import { sceneMotionPrompt, withReferenceFilesBlock } from '../../src/scene/motion-prompt.js';
import {
  ensureOriginalReferences, originalSourceKey, prepareOriginalClip, prepareOriginalClips,
} from '../../src/scene/original-clips.js';
import { preparedMediaFiles } from '../../src/references/prepared-media.js';

const SOURCE = { path: 'C:\\Videos\\Orig.MP4', start: 10, end: 14 };
const KEY = originalSourceKey(SOURCE);

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

// The native side as the hooks reach it: clips are files with a duration; `create` may be
// held open to test overlapping requests.
function fakeHooks({ durations = {}, createdDuration = 4, hold = false, force = false } = {}) {
  const calls = { create: [], validate: [], save: 0, states: [] };
  const pending = [];
  let count = 0;
  const hooks = {
    force,
    create: async (args) => {
      calls.create.push(args);
      const path = `/clips/new-${++count}.mp4`;
      durations[path] = createdDuration;
      if (hold) {
        const gate = deferred();
        pending.push(gate);
        await gate.promise;
      }
      return { path, source_start: args.startSeconds, source_end: args.endSeconds };
    },
    validate: async (path) => {
      calls.validate.push(path);
      if (durations[path] === 'throw') throw new Error('status failed');
      return path in durations ? { valid: true, duration_seconds: durations[path] } : { valid: false, reason: 'missing' };
    },
    save: async () => { calls.save += 1; },
    onState: (n, state) => calls.states.push(`${n}:${state.phase}`),
  };
  return { hooks, calls, release: () => pending.shift().resolve() };
}

const guideWith = (examples = {}, extra = {}) => ({ production_guide_id: `g-${Math.random()}`, scene_workspace: { original_examples: examples, ...extra } });

test('saved clips are reused only while they match the shot and validate', async () => {
  const cases = [
    { name: 'same source key, 0.2 s short', clip: { path: '/c/a.mp4', source_key: KEY }, duration: 3.8, reused: true },
    { name: 'same source key, 0.3 s short', clip: { path: '/c/a.mp4', source_key: KEY }, duration: 3.7, reused: false },
    { name: 'another source key', clip: { path: '/c/a.mp4', source_key: JSON.stringify(['x', 10, 14]) }, duration: 4, reused: false },
    { name: 'no key, bounds within 0.01 s', clip: { path: '/c/a.mp4', source_start: 10.009, source_end: 13.995 }, duration: 4, reused: true },
    { name: 'no key, bounds 0.02 s off', clip: { path: '/c/a.mp4', source_start: 10.02, source_end: 14 }, duration: 4, reused: false },
    { name: 'validation fails', clip: { path: '/c/a.mp4', source_key: KEY }, duration: 'throw', reused: false },
    { name: 'file gone', clip: { path: '/c/gone.mp4', source_key: KEY }, duration: undefined, reused: false },
  ];
  for (const c of cases) {
    const durations = c.duration === undefined ? {} : { [c.clip.path]: c.duration };
    const { hooks, calls } = fakeHooks({ durations });
    const guide = guideWith({ 3: c.clip });
    const clip = await prepareOriginalClip(guide, { number: 3, originalSource: SOURCE }, hooks);
    assert.equal(calls.create.length === 0, c.reused, c.name);
    assert.equal(clip.path === c.clip.path, c.reused, c.name);
    assert.equal(clip.source_key, KEY, c.name);
    assert.equal(clip.filename, 'S003_ORIGINAL_REFERENCE.mp4', c.name);
    assert.equal(guide.scene_workspace.original_examples[3], clip, c.name);
    assert.deepEqual(guide.scene_workspace.example_preparation[3], { phase: 'ready', error: '' }, c.name);
    assert.deepEqual(calls.states, c.reused ? ['3:checking', '3:ready'] : ['3:checking', '3:preparing', '3:ready'], c.name);
    if (!c.reused) assert.deepEqual(calls.create, [{ sourcePath: SOURCE.path, startSeconds: 10, endSeconds: 14 }], c.name);
  }
  assert.equal(KEY, JSON.stringify(['c:/videos/orig.mp4', 10, 14]));
  // Another scene's saved clip of the same shot is found too; a forced run ignores it.
  const shared = { 9: { path: '/c/other.mp4', source_key: KEY } };
  const reuse = fakeHooks({ durations: { '/c/other.mp4': 4 } });
  assert.equal((await prepareOriginalClip(guideWith({ ...shared }), { number: 3, originalSource: SOURCE }, reuse.hooks)).path, '/c/other.mp4');
  const forced = fakeHooks({ durations: { '/c/other.mp4': 4 }, force: true });
  assert.equal((await prepareOriginalClip(guideWith({ ...shared }), { number: 3, originalSource: SOURCE }, forced.hooks)).path, '/clips/new-1.mp4');
});

test('requests for one shot share a preparation; a forced one waits for it and starts its own', async () => {
  const { hooks, calls, release } = fakeHooks({ hold: true });
  const guide = guideWith();
  const scene = { number: 2, originalSource: SOURCE };
  const first = prepareOriginalClip(guide, scene, hooks);
  const joined = prepareOriginalClip(guide, scene, hooks);
  const forcedRun = prepareOriginalClip(guide, scene, { ...hooks, force: true });
  await new Promise(setImmediate);
  assert.equal(calls.create.length, 1, 'one preparation while the first runs');
  release();
  const [a, b] = await Promise.all([first, joined]);
  assert.equal(a.path, '/clips/new-1.mp4');
  assert.equal(b.path, a.path);
  await new Promise(setImmediate);
  assert.equal(calls.create.length, 2, 'the forced request starts after the first settles');
  release();
  assert.equal((await forcedRun).path, '/clips/new-2.mp4');
  // Another guide with the same shot is prepared separately.
  const other = fakeHooks();
  await prepareOriginalClip(guideWith(), scene, other.hooks);
  assert.equal(other.calls.create.length, 1);
});

test('every failure is saved as the scene state before the caller hears of it', async () => {
  const cases = [
    { name: 'no original', scene: { number: 4 }, error: 'The original video is unavailable on this device. Restore it to prepare this example.' },
    { name: 'no path answered', scene: { number: 4, originalSource: SOURCE }, create: async () => ({}), error: 'The original scene clip was not created.' },
    { name: 'wrong length', scene: { number: 4, originalSource: SOURCE }, createdDuration: 3.5, error: 'The original scene clip could not be validated. Retry preparing it.' },
    { name: 'native failure', scene: { number: 4, originalSource: SOURCE }, create: async () => { throw new Error('The source shot is outside the original video.'); }, error: 'The source shot is outside the original video.' },
  ];
  for (const c of cases) {
    const { hooks, calls } = fakeHooks({ createdDuration: c.createdDuration ?? 4 });
    if (c.create) hooks.create = c.create;
    const guide = {};
    let savedState = null;
    hooks.save = async () => { calls.save += 1; savedState = structuredClone(guide.scene_workspace.example_preparation[4]); };
    await assert.rejects(prepareOriginalClip(guide, c.scene, hooks), { message: c.error }, c.name);
    assert.deepEqual(savedState, { phase: 'error', error: c.error }, c.name);
    assert.equal(calls.states.at(-1), '4:error', c.name);
    assert.ok(guide.scene_workspace.original_examples, 'the workspace maps are created');
  }
});

test('a prepared clip replaces the saved reference unless the user excluded it', async () => {
  const guide = guideWith({}, { original_references: { 1: { path: '/old1.mp4' }, 2: { path: '/old2.mp4' } }, original_reference_exclusions: { 2: true } });
  const { hooks } = fakeHooks({ durations: {} });
  await prepareOriginalClip(guide, { number: 1, originalSource: { ...SOURCE, start: 20, end: 24 } }, hooks);
  await prepareOriginalClip(guide, { number: 2, originalSource: { ...SOURCE, start: 30, end: 34 } }, hooks);
  assert.equal(guide.scene_workspace.original_references[1].path, '/clips/new-1.mp4');
  assert.equal(guide.scene_workspace.original_references[2].path, '/old2.mp4');
});

test('batches collect failures; references tolerate only scenes without any original material', async () => {
  const { hooks } = fakeHooks();
  const scenes = [
    { number: 1, role: 'broll', originalSource: SOURCE },
    { number: 2, role: 'broll' },
    { number: 3, role: 'graphic', originalSource: SOURCE },
    { number: 4, role: 'creator', footage: 'generate', originalClip: { path: '/gone.mp4' } },
  ];
  const batch = await prepareOriginalClips(guideWith(), scenes, hooks);
  assert.deepEqual(batch.errors, [{ scene_number: 4, message: 'The original video is unavailable on this device. Restore it to prepare this example.' }]);

  const statuses = [];
  const guide = guideWith();
  const withoutMaterial = await ensureOriginalReferences(guide, scenes.slice(0, 3), { ...hooks, status: (text) => statuses.push(text) });
  assert.deepEqual(withoutMaterial, { unavailable: [2] });
  assert.deepEqual(statuses, ['Checking original reference for Scene 1…', 'Checking original reference for Scene 2…']);
  assert.equal(guide.scene_workspace.original_references[1].filename, 'S001_ORIGINAL_REFERENCE.mp4');
  await assert.rejects(ensureOriginalReferences(guideWith(), scenes, hooks), {
    message: 'Scene 4: the original reference is not ready. The original video is unavailable on this device. Restore it to prepare this example.',
  });
  const excluded = guideWith({}, { original_reference_exclusions: { 4: true } });
  assert.deepEqual(await ensureOriginalReferences(excluded, scenes.slice(3), hooks), { unavailable: [] });
});

test('the reference-files block is rebuilt, never stacked', () => {
  const base = 'Scene 1 · 2.00 seconds · 9:16\n\nAction: Pour';
  const once = withReferenceFilesBlock(base, { image: 'S001_REFERENCE.jpg', original: 'S001_ORIGINAL_REFERENCE.mp4' });
  assert.equal(withReferenceFilesBlock(once, { image: 'S001_REFERENCE.jpg', original: 'S001_ORIGINAL_REFERENCE.mp4' }), once);
  assert.equal(withReferenceFilesBlock(once), withReferenceFilesBlock(base), 'the last arguments decide');
  assert.equal(withReferenceFilesBlock(withReferenceFilesBlock('')), withReferenceFilesBlock(''));
  const legacy = `Use the selected scene reference for appearance and composition when supplied. Keep product and packaging details consistent with the authentic references.\n${base}`;
  assert.equal(withReferenceFilesBlock(legacy), withReferenceFilesBlock(base));
  assert.equal(withReferenceFilesBlock(base), `[SCENE REFERENCE FILES]

Reference image: none supplied. Follow the scene description without assuming an attached image.

Original scene clip: not included. Follow the motion and pacing described below.

[END SCENE REFERENCE FILES]

${base}`);
  assert.match(once, /Attach\/select the named files/);

  const scene = {
    scene_number: 7, visual_direction: 'Close on the cup', subject_actions: ['Lift cup', { action: 'Sip' }], framing: 'Tight',
    camera_direction: 'Slow push', lighting: { description: 'Warm' }, reference: { path: '/r/7.jpg' }, originalClip: { filename: 'S007_ORIGINAL_REFERENCE.mp4' },
  };
  const prompt = sceneMotionPrompt(scene, { motion_prompt: '  Steam rises ' }, 3.456, '16:9');
  assert.equal(prompt.split('[SCENE REFERENCE FILES]').length, 2);
  assert.equal(prompt.slice(prompt.indexOf('[END SCENE REFERENCE FILES]') + 29), [
    'Scene 7 · 3.46 seconds · 16:9', 'Scene goal: Close on the cup', 'Action: Steam rises', 'Action sequence: Lift cup; Sip',
    'Framing: Tight', 'Camera movement: Slow push', 'Lighting: Warm',
    'Generate the visual without spoken narration; keep the prepared voice tracks. Add captions and supplied overlay text separately in the editor.',
  ].join('\n\n'));
  assert.match(prompt, /Reference image: S007_REFERENCE\.jpg\./);
  assert.match(prompt, /Original scene clip: S007_ORIGINAL_REFERENCE\.mp4\./);
  assert.match(sceneMotionPrompt({ ...scene, originalExcluded: true }), /Original scene clip: not included/);
  assert.equal(withReferenceFilesBlock(prompt, { image: 'S007_REFERENCE.jpg', original: 'S007_ORIGINAL_REFERENCE.mp4' }), prompt);
});

test('prepared media files list a shared creator recording once', () => {
  const result = {
    media_folder: 'C:\\prep\\media',
    recording_layers: [{ filename: 'take_full.MP4', duration: 30 }],
    scenes: [
      { scene_number: 1, visual_filename: 'CREATOR_RECORDING_1.mp4', audio_files: [{ filename: 'vo1.wav' }, {}] },
      { scene_number: 2, visual_filename: 'creator_recording_1.MP4' },
      { scene_number: 3, visual_filename: 'take_full.mp4' },
      { scene_number: 4, visual_filename: 'S04.mp4', audio_files: [{ filename: 'vo4.wav' }] },
      { scene_number: 12, visual_filename: 'take_full.MP4' },
      { scene_number: 5 },
    ],
  };
  assert.deepEqual(preparedMediaFiles(result).map((f) => [f.kind, f.path, f.zip_path]), [
    ['video', 'C:/prep/media/CREATOR_RECORDING_1.mp4', 'creator-recordings/CREATOR_RECORDING_1.mp4'],
    ['audio', 'C:/prep/media/vo1.wav', 'audio/vo1.wav'],
    ['video', 'C:/prep/media/take_full.mp4', 'creator-recordings/take_full.mp4'],
    ['video', 'C:/prep/media/S04.mp4', 'scenes/scene-04/S04.mp4'],
    ['audio', 'C:/prep/media/vo4.wav', 'audio/vo4.wav'],
  ]);
  assert.deepEqual(preparedMediaFiles({ scenes: result.scenes }), []);
});
