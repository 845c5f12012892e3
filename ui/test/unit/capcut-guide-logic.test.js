import test from 'node:test';
import assert from 'node:assert/strict';
import { capcutInstructionsText } from '../../src/capcut/capcut-instructions.js';
import { chooseSceneProductSources } from '../../src/capcut/capcut-product-sources.js';
import { capcutButtons, capcutFootageMode, errorNextStep, firstCapcutTab } from '../../src/capcut/capcut-view-state.js';

const RULE = '='.repeat(64);

test('the instructions text names each placeholder, its reference and original clip between fixed markers', () => {
  const guide = {
    blueprint_title: 'Mug launch',
    guide: { editing: { music_and_sound: 'Soft piano.' } },
    references: {
      scene_images: [{ scene_number: 2, path: '/a/s2.jpg' }, { scene_number: 3, path: '/a/s3.jpg' }, { scene_number: 4, path: '/a/s4.jpg' }],
      scene_stale: { 3: true },
      scene_choices: { 4: 'skip' },
    },
    scene_workspace: { original_references: { 2: { filename: 'S002_ORIGINAL_REFERENCE.mp4' } }, original_reference_exclusions: { 2: true } },
    capcut: {
      job: {
        result: {
          scenes: [
            { scene_number: 1, duration: 2.5 },
            { scene_number: 2, placeholder: 'S002_GENERATE.mp4', duration: 3.12345, footage_source: 'generate', reference_filename: 'S002_REFERENCE.jpg',
              motion_prompt: 'Pour coffee </textarea>', narration_text: 'Meet the mug.', audio_instructions: 'Quiet room tone.' },
            { scene_number: 3, placeholder: 'S003_GENERATE.mp4', duration: 1, reference_filename: 'S003_REFERENCE.jpg', spoken_text: 'Spoken.' },
            { scene_number: 4, placeholder: 'S004_GENERATE.mp4', reference_filename: 'S004_REFERENCE.jpg' },
          ],
        },
      },
    },
  };
  const lines = capcutInstructionsText(guide).split('\n');
  assert.deepEqual(lines.slice(0, 8), [
    'CapCut Production Instructions',
    'Mug launch',
    'Open the project. Keep recorded footage. Create graphic cards or generate AI clips only where the scene instructions require them, then replace the matching numbered placeholder.',
    'Use the specified reference image from the Media section. Generated video is created in CapCut; Kelvaro supplies prompts and images.',
    'Keep the prepared narration track. Mute silent b-roll clips. For AI speakers, use a compatible lip-sync workflow with the supplied narration.',
    'Trim longer clips. Extend or regenerate short clips. Do not remove spoken words to fit a clip.',
    'Music and sound effects: Soft piano.',
    '',
  ]);
  assert.equal(lines.filter((line) => line === RULE).length, 3, 'scene 1 has no placeholder');
  const at = lines.indexOf(RULE);
  assert.deepEqual(lines.slice(at, at + 10), [
    RULE,
    'Scene 2: S002_GENERATE.mp4',
    'Duration: 3.123 seconds',
    'Footage source: generate',
    'Reference: S002_REFERENCE.jpg',
    'Original video reference: S002_ORIGINAL_REFERENCE.mp4',
    'Generate in CapCut: select the reference from Media, paste the prompt below, then replace S002_GENERATE.mp4. Keep the prepared speech.',
    '',
    'BEGIN VIDEO PROMPT — copy only the text between these markers',
    '',
  ]);
  const text = lines.join('\n');
  const prompt = text.slice(text.indexOf('BEGIN VIDEO PROMPT'), text.indexOf('END VIDEO PROMPT'));
  assert.match(prompt, /Reference image: S002_REFERENCE\.jpg\./);
  assert.match(prompt, /Original scene clip: not included\./, 'an excluded original stays out of the prompt');
  assert.match(prompt, /Pour coffee <\/textarea>/);
  assert.match(text, /PRODUCTION NOTES — do not paste into the video generator\nScript: Meet the mug\.\nAudio: Quiet room tone\.\n/);
  // A stale image and a skipped scene supply no reference; defaults fill the rest.
  assert.match(text, /Scene 3: S003_GENERATE\.mp4\nDuration: 1\.000 seconds\nFootage source: generate\nReference: No reference supplied; follow this scene’s instructions\nOriginal video reference: Not included/);
  assert.match(text, /Scene 4: S004_GENERATE\.mp4\nDuration: 0\.000 seconds\nFootage source: generate\nReference: No reference supplied/);
  assert.match(text, /Script: Spoken\.\nAudio: Keep prepared narration\./);
  assert.match(text, /Script: \(no speech planned\)/);
  assert.ok(text.endsWith('END VIDEO PROMPT\n\nPRODUCTION NOTES — do not paste into the video generator\nScript: (no speech planned)\nAudio: Keep prepared narration.\n'));

  const bare = capcutInstructionsText({}).split('\n');
  assert.equal(bare[1], '');
  assert.equal(bare[6], 'Music and sound effects: Add appropriate licensed music and sound effects as directed by the scene plan.');
  assert.equal(bare.length, 8);
});

test('a scene takes its chosen, recommended, role or product photo sources, four at most, never logos or unanalysed images', () => {
  const image = (id, type, extra = {}) => ({ asset_uuid: id, asset_type: type, ...extra });
  const images = [
    image('logo', 'logo'), image('logo2', 'product_image', { logo_only: true }), image('busy', 'product_image', { image_analysis: { status: 'processing' } }),
    image('queued', 'lifestyle', { image_analysis: { status: 'queued' } }), image('life', 'lifestyle'), image('hero', 'product_hero'),
    image('a', 'detail'), image('b', 'detail'), image('c', 'detail'), image('d', 'detail'), image('e', 'detail'), { asset_type: 'detail' },
  ];
  const product = { image_strategy: { product_photo_required: true } };
  const cases = [
    { name: 'current choice, cut to four distinct usable', scene: {}, current: ['logo', 'a', 'a', 'b', 'busy', 'c', 'd', 'e'], recommended: ['life'], expected: ['a', 'b', 'c', 'd'] },
    { name: 'unusable current falls to recommendations', scene: {}, current: ['logo', 'gone'], recommended: [{ asset_uuid: 'hero' }, { asset_uuid: 'queued' }, 'life'], expected: ['hero', 'life'] },
    { name: 'roles of the scene', scene: { asset_roles: ['detail', 'lifestyle'] }, current: [], recommended: [], expected: ['life', 'a', 'b', 'c'] },
    { name: 'a product photo for a scene that needs one', scene: product, current: null, recommended: undefined, expected: ['hero'] },
    { name: 'an uploaded asset takes the first usable image without a product photo', scene: { image_strategy: { method: 'use_uploaded_asset' } }, images: [image('x', 'detail')], expected: ['x'] },
    { name: 'nothing for a scene without need', scene: { visual_direction: 'A sunset over hills' }, expected: [] },
    { name: 'nothing usable', scene: product, images: [image('logo', 'logo')], expected: [] },
  ];
  for (const entry of cases) {
    assert.deepEqual(chooseSceneProductSources(entry.scene, entry.images ?? images, entry.current, entry.recommended), entry.expected, entry.name);
  }
});

test('the footage mode comes from the preferences, else the guide body, and must be one of two', () => {
  const cases = [
    [{ visual_preferences: { footage_mode: 'all_ai' }, guide: { footage_mode: 'record_myself' } }, 'all_ai'],
    [{ guide: { footage_mode: 'record_myself' } }, 'record_myself'],
    [{ visual_preferences: { footage_mode: 'sometimes' } }, ''],
    [{}, ''],
    [null, ''],
  ];
  for (const [guide, expected] of cases) assert.equal(capcutFootageMode(guide), expected, JSON.stringify(guide));
});

test('the first tab follows the stored tab, then the recordings and job', () => {
  const asset = [{ asset_uuid: 'a' }];
  const cases = [
    [{ active_tab: 'recordings' }, 'all_ai', 'audio'],
    [{ active_tab: 'recordings' }, 'record_myself', 'recordings'],
    [{ active_tab: 'broll', assets: asset }, 'record_myself', 'broll'],
    [{ assets: asset, job: { status: 'completed' } }, 'all_ai', 'prepare'],
    [{ assets: asset, job: { status: 'failed' } }, 'all_ai', 'audio'],
    [{ assets: asset }, 'record_myself', 'recordings'],
    [{ assets: [] }, 'record_myself', 'script'],
    [undefined, '', 'script'],
  ];
  for (const [capcut, mode, expected] of cases) assert.equal(firstCapcutTab(capcut, mode), expected, JSON.stringify([capcut, mode]));
});

test('buttons: prepare needs a mode, a recording (unless the script is empty) and no running work; send a completed job with images', () => {
  const make = (capcut, extra = {}) => ({ visual_preferences: { footage_mode: 'record_myself' }, guide: { full_script: 'Hello.' }, capcut, ...extra });
  const asset = [{ asset_uuid: 'a' }];
  const done = { status: 'completed' };
  const cases = [
    { name: 'nothing chosen', guide: make({ assets: [] }), expected: { upload: true, prepare: false, send: false, instructions: false, label: 'Prepare CapCut Project', primary: true } },
    { name: 'empty script needs no recording', guide: make({ assets: [] }, { guide: { full_script: '  ' } }), expected: { upload: true, prepare: true, send: false, instructions: false, label: 'Prepare CapCut Project', primary: true } },
    { name: 'no footage mode', guide: make({ assets: asset }, { visual_preferences: {} }), expected: { upload: false, prepare: false, send: false, instructions: false, label: 'Prepare CapCut Project', primary: true } },
    { name: 'recording chosen', guide: make({ assets: asset }), expected: { upload: true, prepare: true, send: false, instructions: false, label: 'Prepare CapCut Project', primary: true } },
    { name: 'job running', guide: make({ assets: asset, job: { status: 'refund_pending' } }), expected: { upload: false, prepare: false, send: false, instructions: false, label: 'Prepare CapCut Project', primary: true } },
    { name: 'completed without images', guide: make({ assets: asset, job: done }), expected: { upload: true, prepare: true, send: false, instructions: true, label: 'Refresh Prepared Assets', primary: true } },
    { name: 'completed with images', guide: make({ assets: asset, job: done, images_ready: true }), expected: { upload: true, prepare: true, send: true, instructions: true, label: 'Refresh Prepared Assets', primary: false } },
    { name: 'images still running', guide: make({ assets: asset, job: done, images_ready: true }), state: { referenceRunning: true }, expected: { upload: true, prepare: false, send: false, instructions: true, label: 'Refresh Prepared Assets', primary: true } },
    { name: 'preparing in the page', guide: make({ assets: asset, job: done, images_ready: true }), state: { preparing: true }, expected: { upload: false, prepare: false, send: false, instructions: true, label: 'Refresh Prepared Assets', primary: true } },
  ];
  for (const entry of cases) {
    const b = capcutButtons(entry.guide, entry.state);
    assert.deepEqual({ upload: b.upload.enabled, prepare: b.prepare.enabled, send: b.send.enabled, instructions: b.instructions.enabled, label: b.prepare.label, primary: b.prepare.primary },
      entry.expected, entry.name);
  }
});

test('the error box offers the step that mends the failed action', () => {
  const cases = [
    [{ error: 'x', error_phase: 'capcut-upload' }, 'all_ai', { label: 'Choose Narration', tab: 'audio', press: 'capcut-upload' }],
    [{ error: 'x', error_phase: 'capcut-upload' }, 'record_myself', { label: 'Choose Recording', tab: 'recordings', press: 'capcut-upload' }],
    [{ error: 'x', error_phase: 'capcut-send' }, 'record_myself', { label: 'Retry Send', tab: 'prepare', press: 'capcut-send' }],
    [{ error: 'x', error_phase: 'capcut-retry-images' }, 'record_myself', { label: 'Review Image Options', tab: 'broll', press: null }],
    [{ image_error: 'Avatar reference generation returned no image.' }, 'record_myself', { label: 'Review Image Options', tab: 'broll', press: null }],
    [{ error: 'x', error_phase: 'capcut-prepare', image_error: 'y' }, 'record_myself', { label: 'Retry Preparation', tab: 'prepare', press: 'capcut-prepare' }],
    [{ job: { status: 'failed', error_message: 'Local preparation was interrupted.' } }, 'all_ai', { label: 'Retry Preparation', tab: 'prepare', press: 'capcut-prepare' }],
  ];
  for (const [capcut, mode, expected] of cases) assert.deepEqual(errorNextStep(capcut, mode), expected, JSON.stringify(capcut));
});
