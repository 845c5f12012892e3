import test from 'node:test';
import assert from 'node:assert/strict';
import { heygenTabStates, lastGenerationSummary, sceneNavigationState } from '../../src/heygen/heygen-states.js';
import {
  automaticProductChoices, classifySceneCandidates, missingAvatarOptionCount, outdatedSceneImages, sequentialSceneCandidates,
} from '../../src/heygen/heygen-pass-rules.js';
import { processingLines } from '../../src/heygen/heygen-processing.js';

const scenes = [
  { scene_number: 1, visible_character_ids: ['host'] },
  { scene_number: 2, image_strategy: { method: 'use_uploaded_asset' } },
  { scene_number: 3, image_strategy: { method: 'none' } },
];
const record = {
  blueprint_id: 'b1',
  blueprint: { cast: [{ character_id: 'host', role: 'Host', presence_type: 'visible_person', avatar_required: true }], scenes },
};
const guideWith = (references = {}) => ({ production_guide_id: 'g', blueprint_id: 'b1', platform_key: 'heygen', _blueprint_record: record, references });
const image = (n, extra = {}) => ({ scene_number: n, path: `/refs/s${n}.jpg`, ...extra });

test('a scene shows the first navigation rule that applies', () => {
  const cases = [
    ['skipped wins over everything', { scene_choices: { 1: 'skip' }, scene_complete: { 1: true }, scene_errors: { 1: 'x' } }, 0, 'kv-nav-skipped', 'Skipped'],
    ['reviewed complete', { scene_complete: { 1: true }, scene_errors: { 1: 'x' } }, 0, 'kv-nav-complete', 'Reviewed complete'],
    ['an error beats a ready image', { scene_errors: { 1: 'failed' }, scene_images: [image(1)] }, 0, 'kv-nav-error', 'Needs attention'],
    ['stale', { scene_stale: { 1: true }, scene_images: [image(1)] }, 0, 'kv-nav-error', 'Update image'],
    ['a pending job', { pending_jobs: { 'scene:1': { job_uuid: 'j' } } }, 0, 'kv-nav-running', 'Generating'],
    ['an image by asset id only', { scene_images: [{ scene_number: 1, asset_uuid: 'a' }] }, 0, 'kv-nav-ready', 'Image ready'],
    ['a direct-use scene without a chosen product', {}, 1, 'kv-nav-error', 'Needs product reference'],
    ['a direct-use scene with a chosen product', { scene_asset_uuids: { 2: ['p1'] } }, 1, '', 'Awaiting image'],
    ['nothing yet', {}, 0, '', 'Awaiting image'],
  ];
  for (const [name, references, index, className, label] of cases) {
    assert.deepEqual(sceneNavigationState(guideWith(references), scenes[index], index), { className, label }, name);
  }
});

test('tab states follow the references and running stages', () => {
  const cases = [
    ['avatar to choose, master awaited', { cast_avatars: { host: { mode: 'kelvaro_avatar', candidates: [] } }, master_choice: 'generate' }, {},
      { avatar: 'Choose avatar', master: 'Awaiting visual', download: 'Available · review references' }],
    ['avatar errors need attention', { cast_avatars: { host: { mode: 'kelvaro_avatar', errors: { 0: 'no' } } }, master_choice: 'skip' }, {},
      { avatar: 'Needs attention', master: 'Skipped' }],
    ['running stages', { cast_avatars: { host: { mode: 'kelvaro_avatar' } }, master_choice: 'generate' }, { avatar: true, master: true, auto: true },
      { avatar: 'Generating options', master: 'Generating', download: 'Preparation in progress' }],
    ['platform avatar and a made master', { cast_avatars: { host: { mode: 'platform_avatar' } }, master_choice: 'reuse', master_visual: { path: '/m.jpg' }, scene_images: [image(1)], scene_choices: { 3: 'skip' }, scene_asset_uuids: { 2: ['p'] } }, {},
      { avatar: 'Use platform avatar', master: 'Ready', scenes: '1 ready · 1 awaiting', download: 'Available' }],
    ['master error', { cast_avatars: { host: { mode: 'kelvaro_avatar', selected: { path: '/a.jpg' } } }, master_choice: 'generate', master_error: 'boom', scene_errors: { 1: 'x' } }, {},
      { avatar: 'Ready', master: 'Needs attention', scenes: '2 need attention · 0 ready' }],
  ];
  for (const [name, references, running, expected] of cases) {
    const states = heygenTabStates(guideWith(references), record, running);
    for (const [tab, label] of Object.entries(expected)) assert.equal(states[tab].label, label, `${name}: ${tab}`);
  }
  const skippedAll = heygenTabStates(guideWith({ scene_choices: { 1: 'skip', 2: 'skip', 3: 'skip' } }), record);
  assert.equal(skippedAll.scenes.label, 'Skipped');
});

test('the last generation line counts each list and quotes the first detail without its scene label', () => {
  const summary = { requested: [1, 2, 3], saved: [1], failed: [2], blocked: [3], details: [{ scene_number: 2, status: 'failed', message: 'Scene 2: the job failed.' }, { scene_number: 3, message: 'later' }] };
  assert.equal(lastGenerationSummary(summary),
    'Last generation: 1 of 3 images saved · 1 failed · 1 blocked before generation. Saved images are kept; retry targets only scenes with errors. Scene 2: the job failed.');
  assert.equal(lastGenerationSummary({ requested: [1], saved: [1], failed: [], blocked: [], details: [] }),
    'Last generation: 1 of 1 images saved · 0 failed · 0 blocked before generation. Saved images are kept; retry targets only scenes with errors.');
});

test('the create-flow pass sorts checked scenes into ready and blocked', () => {
  const base = {
    cast_avatars: { host: { mode: 'kelvaro_avatar', candidates: [{ path: '/o1.jpg' }] } },
    master_choice: 'skip',
    scene_choices: { 1: 'generate', 2: 'generate', 3: 'generate' },
    checked_scenes: [1, 2, 3],
  };
  const products = [{ asset_uuid: 'p', asset_type: 'product_image', image_analysis: { status: 'completed' } }];
  let result = classifySceneCandidates(guideWith(base), record, products);
  assert.deepEqual(result.ready, [3]);
  assert.equal(result.blocked[1], "Choose host's avatar.");
  assert.match(result.blocked[2], /select its authentic product image/);

  const chosen = { ...base, cast_avatars: { host: { mode: 'kelvaro_avatar', selected: { path: '/a.jpg' } } }, scene_asset_uuids: { 2: ['p'] }, master_choice: 'generate' };
  result = classifySceneCandidates(guideWith(chosen), record, products);
  assert.deepEqual(result.ready, [2, 3], 'a generated scene waits for the background; direct-use and imageless scenes do not');
  assert.equal(result.blocked[1], 'Waiting for background.');
  result = classifySceneCandidates(guideWith({ ...chosen, master_error: 'x' }), record, products, [2]);
  assert.deepEqual(result, { ready: [3], blocked: { 1: 'Background needs attention.' } }, 'a scene being generated is left alone');

  const stale = { ...chosen, master_choice: 'skip', scene_images: [image(1), image(3)], scene_stale: { 1: true }, create_guide_flow: { failed_scenes: { 2: 'Earlier failure.' } } };
  result = classifySceneCandidates(guideWith(stale), record, products);
  assert.deepEqual(result, { ready: [], blocked: { 1: 'Reference changed. Review and regenerate this scene when ready.', 2: 'Earlier failure.' } });
  assert.deepEqual(classifySceneCandidates(guideWith({ ...chosen, master_choice: 'skip', checked_scenes: [3] }), record, products).ready, [3], 'unchecked scenes wait');
});

test('the sequential pass blocks scenes whose avatar is missing and counts missing options', () => {
  const references = {
    cast_avatars: { host: { mode: 'kelvaro_avatar', candidates: [{ path: '/o1.jpg' }] } },
    scene_choices: { 1: 'generate', 2: 'skip', 3: 'generate' },
  };
  assert.deepEqual(sequentialSceneCandidates(guideWith(references), record, []), {
    ready: [3], blocked: { 1: 'Scene 1: choose the avatar for host before generating this image.' },
  });
  assert.equal(missingAvatarOptionCount(guideWith(references), record), 1);
  assert.equal(missingAvatarOptionCount(guideWith({ cast_avatars: { host: { mode: 'kelvaro_avatar', selected: { path: '/a.jpg' } } } }), record), 0);
  assert.equal(missingAvatarOptionCount(guideWith({ cast_avatars: { host: { mode: 'platform_avatar' } } }), record), 0);
});

test('an image made from references that are no longer current is outdated, unless its scene is being generated', () => {
  const references = { scene_images: [image(1, { reference_key: 'old' }), image(2, { reference_key: 'k2' }), image(3)] };
  const keyOf = (scene) => `k${scene.scene_number}`;
  assert.deepEqual(outdatedSceneImages(guideWith(references), record, keyOf), [1]);
  assert.deepEqual(outdatedSceneImages(guideWith(references), record, keyOf, [1]), []);
});

test('the create-flow pass takes the clear product match only for scenes nobody chose sources for', () => {
  const products = ['a', 'b'].map((id, index) => ({ asset_uuid: id, sha256: String(index), asset_type: 'product_image', image_analysis: { status: 'completed' } }));
  const review = { scenes: [{ scene_number: 2, matches: [{ asset_uuid: 'a', score: 0.95, reason: 'Shows the mug.' }] }] };
  const base = { scene_choices: { 1: 'generate', 2: 'generate', 3: 'generate' } };
  const cases = [
    ['an open scene to generate', {}, [['2', 'a']]],
    ['a scene the user chose sources for', { create_guide_flow: { manual_source_scenes: { 2: true } } }, []],
    ['a scene with a chosen product image', { scene_asset_uuids: { 2: ['b'] } }, []],
    ['a scene with a saved image', { scene_images: [image(2)] }, []],
    ['a skipped scene', { scene_choices: { 2: 'skip' } }, []],
  ];
  for (const [name, references, expected] of cases) {
    const guide = { ...guideWith({ ...base, ...references }), _productReview: review };
    assert.deepEqual(automaticProductChoices(guide, record, products), expected, name);
  }
  assert.deepEqual(automaticProductChoices({ ...guideWith(base), _productReview: review }, record, []), [], 'no usable image, no choice');
});

test('the processing display lists each stage with its state', () => {
  const lines = (references, extra = {}) => Object.fromEntries(processingLines({ ...guideWith(references), ...extra }, record));
  const own = { host: { mode: 'kelvaro_avatar', candidates: [] } };
  const cases = [
    ['nothing yet', { cast_avatars: own, master_choice: 'generate', scene_choices: { 1: 'generate', 3: 'generate' }, checked_scenes: [1, 3] }, {}, {
      'Generating Avatar Options': 'Waiting for preparation', 'Generating Master Visual Image': 'Waiting for preparation',
      'Suggesting Product Images': 'Available photos checked', 'Generating Scene Images that do not require a product Image': '0 scene images saved',
    }],
    ['stages running', { cast_avatars: own, master_choice: 'generate', scene_choices: { 1: 'generate', 3: 'generate' }, checked_scenes: [1, 3], scene_images: [image(3)] },
      { _autoStages: { avatar: true, master: true, suggestions: true, scene_batch: true } }, {
        'Generating Avatar Options': 'Generating separate avatar options…', 'Generating Master Visual Image': 'Generating the shared background…',
        'Suggesting Product Images': 'Matching uploaded photos to scenes…',
        'Generating Scene Images that do not require a product Image': '1 of 2 saved · generating ready scenes, including scenes without product images',
      }],
    ['stage errors and blocked scenes', {
      cast_avatars: own, master_choice: 'generate', master_error: 'x', scene_choices: { 1: 'generate' }, checked_scenes: [1],
      create_guide_flow: { stage_errors: { avatar: 'a', suggestions: 's' }, blocked_scenes: { 1: "Choose host's avatar." } },
    }, {}, {
      'Generating Avatar Options': 'Needs attention · successful options saved', 'Generating Master Visual Image': 'Needs attention',
      'Suggesting Product Images': 'Needs review', 'Generating Scene Images that do not require a product Image': '0 saved · remaining scenes need an avatar or product reference choice',
    }],
    ['ready', { cast_avatars: { host: { mode: 'kelvaro_avatar', candidates: [{ path: '/1' }, { path: '/2' }] } }, master_choice: 'generate', master_visual: { path: '/m.jpg' }, scene_choices: { 1: 'skip' } },
      { _productReview: { scenes: [] } }, {
        'Generating Avatar Options': 'Ready · options saved', 'Generating Master Visual Image': 'Ready · image saved',
        'Suggesting Product Images': 'Complete · suitable matches assigned', 'Generating Scene Images that do not require a product Image': 'Not requested',
      }],
    ['not requested', { cast_avatars: { host: { mode: 'platform_avatar' } }, master_choice: 'skip' }, {}, {
      'Generating Avatar Options': 'Not requested', 'Generating Master Visual Image': 'Not requested',
    }],
  ];
  for (const [name, references, extra, expected] of cases) {
    const shown = lines(references, extra);
    assert.equal(shown['Converting Blueprint'], 'Complete', name);
    assert.equal(shown['Generating Script'], 'Complete · script and scene instructions saved', name);
    for (const [label, state] of Object.entries(expected)) assert.equal(shown[label], state, `${name}: ${label}`);
  }
});
