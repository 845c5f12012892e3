import test from 'node:test';
import assert from 'node:assert/strict';
import { createPaceClock } from '../../src/workspace/pace-clock.js';
import {
  currentWordIndex, pauseWeight, readingPlan, speechWeight, timeScriptWords,
} from '../../src/workspace/reading-plan.js';
import { isPassageReady, sceneActionText, sceneSpeechBrief } from '../../src/scene/scene-speech.js';

const close = (actual, expected, message) => assert.ok(Math.abs(actual - expected) < 1e-9, `${message}: ${actual} != ${expected}`);
const unit = (scene, start, duration, extra = {}) => ({ scene_number: scene, planned_start: start, planned_duration: duration, ...extra });

test('reading plans give each passage its target and the scene time left after the speech as a hold', () => {
  const eleven = 'one two three four five six seven eight nine ten eleven';
  const blueprint = {
    scenes: [
      { scene_number: 1, end_seconds: 4 },
      { scene_number: 2, end_seconds: 10, subject_actions: ['Walk in', 'Wave at the camera'], visual_direction: 'Street' },
      { scene_number: 3, end_seconds: 10, visual_direction: 'Later scene with the same end' },
      { scene_number: 4, end_seconds: '' },
    ],
  };
  const cases = [
    {
      name: 'durations from words, hold of 3 s with the last action as cue',
      passages: [{ text: eleven, duration: '', scenes: [1], units: [unit(1, 0, 4)] }, { text: 'Hi', units: [unit(2, 4, 3)] }],
      targets: [5, 1], hold: 3, cue: 'Wave at the camera',
    },
    {
      name: 'a planned duration wins; a 0.4 s difference gives no hold',
      passages: [{ text: eleven, duration: 6.5, scenes: [2], units: [unit(2, 2, 7.6)] }],
      targets: [6.5], hold: 0, cue: 'Wave at the camera',
    },
    {
      name: 'a tie on the end picks the earlier scene; no units means no hold',
      passages: [{ text: 'Hi', duration: 0, scenes: [3, '2'], units: [] }],
      targets: [1], hold: 0, cue: 'Wave at the camera',
    },
    {
      name: 'scene without actions falls back to its direction, then to the fixed cue',
      passages: [{ text: 'Hi', scenes: [3], units: [unit(3, 0, 2)] }],
      targets: [1], hold: 8, cue: 'Later scene with the same end',
    },
    {
      name: 'no scene with a usable end',
      passages: [{ text: 'Hi there', scenes: [4], units: [unit(4, 0, 1)] }],
      targets: [1], hold: 0, cue: 'Continue the scene’s visual action.',
    },
  ];
  for (const c of cases) {
    const plan = readingPlan(c.passages, blueprint);
    assert.deepEqual(plan.readingSections.map((s) => s.targetSeconds), c.targets, c.name);
    assert.equal(plan.readingSections[0].text, c.passages[0].text, c.name);
    close(plan.targetSeconds, c.targets.reduce((a, b) => a + b, 0), c.name);
    close(plan.visualHoldSeconds, c.hold, c.name);
    assert.equal(plan.visualHoldCue, c.cue, c.name);
  }
  // Scenes come from the units when the passage names none.
  assert.equal(readingPlan([{ text: 'Hi', units: [unit(2, 0, 5)] }], blueprint).visualHoldSeconds, 5);
  assert.deepEqual(readingPlan(undefined, undefined), { targetSeconds: 0, readingSections: [], visualHoldSeconds: 0, visualHoldCue: 'Continue the scene’s visual action.' });
});

test('word weights: digits by length, words by vowel groups, pauses by closing punctuation', () => {
  const weights = [
    ['2024', 2.8, 0], ['7', 1, 0], ['1st', 2.1, 0], ['...', 1.2, 1.1], ['the', 1.2, 0], ['Hello,', 1.75, 0.55],
    ['beautiful', 2.3, 0], ['“Stop!”', 1.2, 1.1], ['(yes).', 1.2, 1.1], ['wait—', 1.2, 0.55], ['rhythm', 1.2, 0], ['a1', 1.2, 0],
  ];
  for (const [word, speech, pause] of weights) {
    close(speechWeight(word), speech, word);
    assert.equal(pauseWeight(word), pause, word);
  }
});

test('word timing spreads the duration by weight, pauses after punctuation and ends on the duration', () => {
  const timing = timeScriptWords('Stop.  Go now', 4.7);
  assert.equal(timing.duration, 4.7);
  const expected = [['Stop.', 0, 1.2, 2.3], ['Go', 2.3, 3.5, 3.5], ['now', 3.5, 4.7, 4.7]];
  timing.words.forEach((word, i) => {
    assert.equal(word.word, expected[i][0]);
    close(word.start, expected[i][1], `${word.word} start`);
    close(word.end, expected[i][2], `${word.word} end`);
    close(word.holdEnd, expected[i][3], `${word.word} holdEnd`);
  });
  assert.equal(timing.words[2].holdEnd, 4.7, 'the last hold ends exactly at the duration');

  assert.deepEqual(timeScriptWords('   ', 3), { words: [], duration: 3 });
  assert.equal(timeScriptWords('a b c d e', 0).duration, 5 / 2.2 < 1 ? 1 : 5 / 2.2);
  assert.equal(timeScriptWords('a', Number.NaN).duration, 1);

  // Sections are timed by themselves, scaled to the target, and shifted by the ones before.
  const sections = [{ text: 'a b', targetSeconds: 1 }, { text: 'c  d', targetSeconds: 3 }];
  const sectioned = timeScriptWords('a b c d', 8, sections);
  close(sectioned.duration, 8, 'duration');
  close(sectioned.words[2].start, 2, 'third word starts the second section');
  close(sectioned.words[1].holdEnd, 2, 'first section ends at its share');
  close(sectioned.words[3].holdEnd, 8, 'last word');
  // Sections that do not spell the script, or have a bad target, are ignored.
  for (const bad of [[{ text: 'a b', targetSeconds: 1 }], [{ text: 'a b c d', targetSeconds: 0 }]]) {
    assert.deepEqual(timeScriptWords('a b c d', 8, bad), timeScriptWords('a b c d', 8));
  }
});

test('the current word is the last one started, and none once the speech is over', () => {
  const timing = timeScriptWords('one two three four', 4);
  const starts = timing.words.map((w) => w.start);
  const cases = [[-1, 0], [0, 0], [starts[1], 1], [starts[2] - 1e-6, 1], [starts[3] + 0.01, 3], [3.999, 3], [4, -1], [9, -1]];
  for (const [t, index] of cases) assert.equal(currentWordIndex(timing, t), index, `t=${t}`);
  assert.equal(currentWordIndex({ words: [], duration: 3 }, 1), -1);
});

test('the pace clock runs at a clamped rate and skips paused and stopped time', () => {
  const clock = createPaceClock();
  clock.start(1000);
  assert.equal(clock.position(2000), 1);
  clock.setRate(2, 2000);
  assert.equal(clock.rate, 1.4);
  close(clock.position(3000), 2.4, 'at 1.4');
  clock.pause(3000);
  assert.equal(clock.paused, true);
  close(clock.position(13000), 2.4, 'ten seconds paused');
  clock.resume(13000);
  close(clock.position(14000), 3.8, 'resumed in place');
  clock.setRate('fast', 14000);
  assert.equal(clock.rate, 1);
  clock.setRate(0.1, 14000);
  assert.equal(clock.rate, 0.6);
  clock.stop(16000);
  const stopped = clock.position(30000);
  assert.equal(clock.position(40000), stopped);
  clock.start(50000);
  assert.equal(clock.position(50000), 0);
  assert.equal(clock.paused, false);
  assert.equal(clock.position(40000), 0, 'never negative');
});

test('action texts for speaking and silent scenes', () => {
  const cases = [
    [{ filming: { action: '  Hold   the product\n up ' } }, false, 'Hold the product up'],
    [{ visual: 'Kitchen counter' }, false, 'Kitchen counter'],
    [{}, false, 'Face the camera and speak naturally.'],
    [{ filming: { action: 'Look ahead on a safe route' }, visual: 'Runner at dawn, running fast' }, true, 'Film yourself jogging. You do not need to speak.'],
    [{ filming: { action: 'Look ahead', show: 'Go for a run' } }, true, 'Film yourself jogging. You do not need to speak.'],
    [{ filming: { action: 'Move comfortably' }, title: 'Evening Walk' }, true, 'Film yourself walking. You do not need to speak.'],
    [{ filming: { action: 'Look CONTINUOUSLY AT CAMERA' }, title: 'Brunch' }, true, 'Film yourself moving naturally. You do not need to speak.'],
    [{ filming: { action: 'Pour the coffee' } }, true, 'Pour the coffee. No speaking is needed.'],
    [{ filming: { action: 'Pour the coffee!' } }, true, 'Pour the coffee! No speaking is needed.'],
    [{ filming: { action: 'Walk in, do NOT speak' } }, true, 'Walk in, do NOT speak'],
    [{}, true, 'Film the action for this scene. No speaking is needed.'],
  ];
  for (const [scene, silent, text] of cases) assert.equal(sceneActionText(scene, { silent }), text, JSON.stringify(scene));
});

test('speech briefs sort passages into on camera, voiceover and speech shared from another scene', () => {
  const workspace = {
    assets: { a1: { asset_uuid: 'a1', has_audio: true }, mute: { asset_uuid: 'mute', has_audio: false } },
    unit_sources: { cam1: { asset_uuid: 'a1' }, cam2: { asset_uuid: 'a1' }, vo: { asset_uuid: 'a1' }, vo2: { asset_uuid: 'a1', revision_required: true } },
  };
  const passage = (id, units) => ({ id, text: `${id} text`, units });
  const onCameraElsewhere = passage('host', [
    { key: 'cam1', scene_number: 1, delivery_mode: 'on_camera' },
    { key: 'cam2', scene_number: 2, delivery_mode: 'voiceover' },
  ]);
  const voice = passage('narrator', [{ key: 'vo', scene_number: 2, delivery_mode: 'Voice-over' }]);
  const model = { inputs: workspace, units: [] };

  const shared = sceneSpeechBrief({ number: 2, role: 'creator', speechPassages: [onCameraElsewhere] }, model);
  assert.deepEqual([shared.type, shared.label, shared.camera, shared.voice, shared.shared.map((p) => p.id)],
    ['creator_voiceover', 'Show yourself + voiceover', [], [], ['host']]);
  assert.equal(shared.sharedReady, true);
  assert.equal(shared.voiceReady, false, 'no voice passages');
  assert.equal(shared.action, 'Film the action for this scene. No speaking is needed.');
  assert.equal(sceneSpeechBrief({ number: 2, role: 'broll', speechPassages: [onCameraElsewhere] }, model).type, 'broll_voiceover');

  const camera = sceneSpeechBrief({ number: '1', role: 'creator', speechPassages: [onCameraElsewhere, voice], originalSource: { path: 'x' } }, model);
  assert.deepEqual([camera.type, camera.label, camera.cameraScript, camera.voiceScript, camera.voiceReady, camera.exampleAvailable],
    ['camera', 'Speak on camera', 'host text', 'narrator text', true, true]);
  assert.equal(camera.action, 'Face the camera and speak naturally.');

  const none = sceneSpeechBrief({ number: 5, role: 'broll', speechPassages: [], originalClip: { filename: 'x' } }, model);
  assert.deepEqual([none.type, none.label, none.sharedReady, none.exampleAvailable], ['visuals_only', 'Visuals only', true, false]);

  // Readiness: an asset with audio for every unit, none marked for revision.
  const cases = [
    [[{ key: 'vo' }], true], [[{ key: 'vo' }, { key: 'vo2' }], false], [[{ key: 'missing' }], false],
  ];
  for (const [units, ready] of cases) assert.equal(isPassageReady({ units }, workspace), ready, JSON.stringify(units));
  assert.equal(isPassageReady({ units: [{ key: 'k' }] }, { assets: workspace.assets, unit_sources: { k: { asset_uuid: 'mute' } } }), false);
});
