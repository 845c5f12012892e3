import test from 'node:test';
import assert from 'node:assert/strict';
import { buildCapcutSceneSummary } from '../../src/capcut/capcut-scene-summary.js';
import { formatTimecode } from '../../src/common/timecode.js';

test('timecodes are minutes and seconds to a tenth', () => {
  const cases = [[5, '0:05.0'], [75.25, '1:15.3'], [59.97, '1:00.0'], [0, '0:00.0'], [-3, '0:00.0'], ['12', '0:00.0'],
    [NaN, '0:00.0'], [undefined, '0:00.0'], [3599.96, '60:00.0'], [600.04, '10:00.0'], [9.95, '0:10.0']];
  for (const [input, text] of cases) assert.equal(formatTimecode(input), text, String(input));
});

const scene = (n, start, end, extra = {}) => ({ scene_number: n, start_seconds: start, end_seconds: end, ...extra });

test('Blueprint scenes lie end to end with their roles, sources and reference states', () => {
  const blueprint = {
    scenes: [
      scene(1, 0, 3, { visual_subject_type: 'person', spoken_text: 'Hi there.', camera_direction: 'Close' }),
      scene(2, 3, 'x', { source_medium: 'product', image_strategy: { method: 'none' }, image_brief: ['Box', { prompt: 'on table' }] }),
      scene(3, 5, 8, { source_medium: 'screen', purpose: 'Demo' }),
      scene(4, 8, 9, { scene_type: 'end card' }),
      scene(5, 9, 11, { source_medium: 'app' }),
    ],
    audio_timeline: [{ segment_id: 'a', speaker_id: 'host', text: 'Hi there.', start_seconds: 0, end_seconds: 3 }],
    audio_direction: { music: { style: 'Upbeat' } },
  };
  const guide = {
    visual_preferences: { footage_mode: 'record_myself' },
    guide: { scene_plan: [{ scene_number: 3, scene_label: 'Show it', visual_direction: 'Guide visual', motion_prompt: 'Pan slowly' }] },
    references: {
      scene_images: [{ scene_number: 3, path: '/r/3.jpg' }, { scene_number: 5, path: '/r/5.jpg' }],
      scene_choices: { 5: 'skip' },
    },
    capcut: { assets: [{ asset_uuid: 'rec', has_video: true, creator_reference: { path: '/c/rec.jpg' } }] },
  };
  const frames = { 5: '/frames/5.jpg', 2: '/frames/2.jpg' };
  const summary = buildCapcutSceneSummary(guide, { blueprint }, frames, [{ scene_number: 1, title: 'Hello', framing: 'Wide' }]);
  assert.equal(summary.actual, false);
  assert.deepEqual(summary.scenes.map((s) => [s.number, s.start, s.end, s.duration, s.timingKnown]),
    [[1, 0, 3, 3, true], [2, 3, 3, 0, false], [3, 3, 6, 3, true], [4, 6, 7, 1, true], [5, 7, 9, 2, true]]);
  assert.deepEqual(summary.scenes.map((s) => [s.visualRole, s.footageSource, s.referenceNeeded, s.status]), [
    ['creator', 'record', false, 'Record this shot'],
    ['broll', 'generate', false, 'No reference needed'],
    ['broll', 'generate', true, 'Reference ready'],
    ['graphic', 'assemble', false, 'Create in CapCut'],
    ['broll', 'generate', true, 'No reference supplied'],
  ]);
  assert.deepEqual(summary.scenes.map((s) => [s.preview, s.previewLabel, s.referenceName, s.placeholder]), [
    ['/c/rec.jpg', 'Your recording', null, 'S001_GENERATE.mp4'],
    ['/frames/2.jpg', 'Original video reference', null, 'S002_GENERATE.mp4'],
    ['/r/3.jpg', 'Prepared reference image', 'S003_REFERENCE.jpg', 'S003_GENERATE.mp4'],
    [null, 'No preview yet', null, 'S004_GENERATE.mp4'],
    ['/frames/5.jpg', 'Original video reference', null, 'S005_GENERATE.mp4'],
  ]);
  const [first, second, third] = summary.scenes;
  assert.deepEqual([first.title, first.camera, first.speakers, first.speechText, first.motionPrompt, first.thumbnailAsset],
    ['Hello', 'Wide', ['host'], 'Hi there.', '', null]);
  assert.deepEqual([second.motionPrompt, second.visualBrief, third.title, third.motionPrompt, third.visualBrief, third.audioInstructions],
    ['Box · on table', 'Box · on table', 'Show it', 'Pan slowly', 'Guide visual', 'Keep the prepared narration. Mute generated clip audio unless dialogue is required.']);
  assert.deepEqual([summary.duration, summary.referenceTotal, summary.referenceCount, summary.footageCount],
    [9, 2, 1, 1]);
  assert.deepEqual(summary.broll.map((s) => s.number), [2, 3, 4, 5]);
  assert.deepEqual([summary.hasSpeech, summary.hasAudio, summary.music, summary.fx], [true, true, 'Upbeat', '']);
  assert.deepEqual(summary.tabs.map((t) => t.id), ['script', 'recordings', 'broll', 'audio', 'prepare']);
});

test('a finished preparation gives the scenes, durations, sources and thumbnails', () => {
  const guide = {
    mode: 'all_ai',
    capcut: {
      job: { status: 'completed', result: { scenes: [
        { scene_number: 2, duration: 4, footage_source: 'record', source_index: 1, source_start: 10, narration_text: 'Prepared words', narration_continues: true },
        { scene_number: 3, duration: 2, placeholder: 'S003_CLIP.mp4' },
        { scene_number: 4, duration: 1.5 },
        { scene_number: 5, duration: 1, footage_source: 'record' },
      ] } },
      assets: [{ asset_uuid: 'voice', has_video: false, has_audio: true }, { asset_uuid: 'cam', has_video: true }],
    },
  };
  const blueprint = { scenes: [scene(2, 0, 1), scene(3, 1, 2), scene(4, 2, 3), scene(5, 3, 4)] };
  const summary = buildCapcutSceneSummary(guide, { blueprint });
  assert.equal(summary.actual, true);
  assert.deepEqual(summary.scenes.map((s) => [s.number, s.start, s.duration, s.footageSource, s.status, s.thumbnailAsset, s.thumbnailTime]), [
    [2, 0, 4, 'record', 'Footage prepared', 'cam', 12],
    [3, 4, 2, 'generate', 'No reference yet', null, null],
    [4, 6, 1.5, 'record', 'Footage prepared', null, null],
    [5, 7.5, 1, 'record', 'Footage prepared', null, null],
  ]);
  assert.deepEqual([summary.scenes[0].speechText, summary.scenes[0].audioContinues, summary.scenes[1].placeholder], ['Prepared words', true, 'S003_CLIP.mp4']);
  assert.equal(summary.scenes[3].thumbnailAsset, null, 'an audio-only source has no picture');
  assert.deepEqual(summary.tabs.map((t) => t.id), ['script', 'broll', 'audio', 'prepare'], 'all AI: no recordings; speech prepared');

  const unfinished = buildCapcutSceneSummary({ capcut: { job: { status: 'completed', result: { scenes: [] } } } }, { blueprint });
  assert.deepEqual([unfinished.actual, unfinished.scenes.length], [false, 4]);
  const silent = buildCapcutSceneSummary({}, { blueprint: { scenes: [scene(1, 0, 2, { visual_subject_type: 'person' })] } });
  assert.deepEqual([silent.hasSpeech, silent.hasAudio, silent.tabs.map((t) => t.id)], [false, false, ['script', 'recordings', 'prepare']]);
  const empty = buildCapcutSceneSummary(undefined, undefined);
  assert.deepEqual([empty.scenes, empty.duration, empty.mode, empty.referenceTotal], [[], 0, '', 0]);
});
