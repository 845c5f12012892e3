// The recorder's flow: each row is a recorder as it stands, one event, and the recorder and
// effects that follow.

import test from 'node:test';
import assert from 'node:assert/strict';
import {
  DENIED, MAX_ATTEMPTS, MAX_KEPT_BYTES, MAX_SECONDS, NO_USABLE, SILENT_TAKE, UNAVAILABLE, initialRecorder, recorderStep,
} from '../../src/workspace/recorder-machine.js';

const voice = (fields = {}) => ({ ...initialRecorder({ video: false }), ...fields });
const camera = (fields = {}) => ({ ...initialRecorder({ video: true }), ...fields });
const types = (effects) => effects.map((effect) => (effect.type === 'timer' || effect.type === 'cancelTimer' ? `${effect.type}:${effect.name}` : effect.type));
const texts = (effects, type) => effects.filter((effect) => effect.type === type).map((effect) => effect.text);

const STOP = ['stopCapture', 'cancelTimer:clock'];

const cases = [
  // Starting
  { name: 'start asks for the devices', from: voice(), event: { type: 'start', supported: true }, state: 'starting', effects: ['error', 'acquire'], errors: [''] },
  { name: 'start without recording support says so and stays idle', from: voice(), event: { type: 'start', supported: false }, state: 'idle', effects: ['error'], errors: [UNAVAILABLE] },
  { name: 'a camera start after empty camera takes says so', from: camera(), event: { type: 'start', supported: true, cameraBlocked: true }, state: 'idle', effects: ['error'], errors: [UNAVAILABLE] },
  { name: 'a second start while starting does nothing', from: voice({ state: 'starting' }), event: { type: 'start', supported: true }, state: 'starting', effects: [] },
  { name: 'start during a preview does nothing', from: voice({ state: 'preview' }), event: { type: 'start', supported: true }, state: 'preview', effects: [] },
  { name: 'granted devices begin the countdown from 3', from: voice({ state: 'starting', seconds: 9, failed: true }), event: { type: 'acquired' }, state: 'countdown', effects: ['countdown', 'timer:countdown'], fields: { count: 3, seconds: 0, failed: false } },
  { name: 'a refused permission returns to idle with its text', from: voice({ state: 'starting' }), event: { type: 'startFailed', denied: true }, state: 'idle', effects: ['cancelTimer:countdown', 'cancelTimer:clock', 'startFailed', 'error'], errors: [DENIED] },
  { name: 'another start failure shows its own message', from: voice({ state: 'recording' }), event: { type: 'startFailed', message: 'The selected microphone is unavailable.' }, state: 'idle', effects: ['cancelTimer:countdown', 'cancelTimer:clock', 'startFailed', 'error'], errors: ['The selected microphone is unavailable.'] },
  // Countdown and recording
  { name: 'a countdown tick shows the next number', from: voice({ state: 'countdown', count: 3 }), event: { type: 'countdown' }, state: 'countdown', effects: ['countdown', 'timer:countdown'], fields: { count: 2 } },
  { name: 'the last tick starts recording and its clock', from: voice({ state: 'countdown', count: 1 }), event: { type: 'countdown' }, state: 'recording', effects: ['countdown', 'beginRecording', 'status', 'timer:clock'], statuses: ['Recording · 0:00'] },
  { name: 'a clock tick counts the take', from: voice({ state: 'recording', seconds: 64 }), event: { type: 'clock' }, state: 'recording', effects: ['status'], statuses: ['Recording · 1:05'], fields: { seconds: 65 } },
  { name: 'the clock stops the take at the limit', from: voice({ state: 'recording', seconds: MAX_SECONDS - 1 }), event: { type: 'clock' }, state: 'recording', effects: ['status', ...STOP], statuses: ['Recording · 5:00'] },
  { name: 'a clock tick after the take ended does nothing', from: voice({ state: 'checking' }), event: { type: 'clock' }, state: 'checking', effects: [] },
  { name: 'a chunk under the size limit is counted', from: voice({ state: 'recording', keptBytes: 10 }), event: { type: 'chunk', size: 5 }, state: 'recording', effects: [], fields: { keptBytes: 15 } },
  { name: 'a chunk reaching the size limit stops the take', from: voice({ state: 'recording', keptBytes: MAX_KEPT_BYTES - 1 }), event: { type: 'chunk', size: 1 }, state: 'recording', effects: STOP },
  { name: 'stop stops the capture', from: voice({ state: 'recording' }), event: { type: 'stop' }, state: 'recording', effects: STOP },
  { name: 'stop outside recording does nothing', from: voice({ state: 'countdown' }), event: { type: 'stop' }, state: 'countdown', effects: [] },
  { name: 'a lost microphone fails the take', from: voice({ state: 'recording' }), event: { type: 'micEnded' }, state: 'recording', effects: ['error', ...STOP], errors: ['The microphone disconnected. Retake with an available microphone.'], fields: { failed: true } },
  { name: 'a lost microphone before recording is ignored', from: voice({ state: 'countdown' }), event: { type: 'micEnded' }, state: 'countdown', effects: [] },
  { name: 'a recorder error fails the take', from: voice({ state: 'recording' }), event: { type: 'recorderError' }, state: 'recording', effects: ['error', ...STOP], errors: ['Recording failed. Check your microphone and retake.'], fields: { failed: true } },
  // The captured take
  { name: 'a captured take is checked', from: voice({ state: 'recording' }), event: { type: 'captured', size: 2048 }, state: 'checking', effects: ['cancelTimer:clock', 'endCapture', 'checking', 'status', 'attempt'], statuses: ['Preparing your recording for playback…'], fields: { attempts: 1 } },
  { name: 'an empty microphone take returns to idle', from: voice({ state: 'recording' }), event: { type: 'captured', size: 0 }, state: 'idle', effects: ['cancelTimer:clock', 'endCapture', 'emptyTake', 'enableStart', 'error'], errors: [NO_USABLE] },
  { name: 'a failed take is dropped even with bytes', from: camera({ state: 'recording', failed: true }), event: { type: 'captured', size: 4096 }, state: 'idle', effects: ['cancelTimer:clock', 'endCapture', 'emptyTake', 'enableStart', 'error'], errors: [NO_USABLE] },
  { name: 'an empty camera take turns camera recording off', from: camera({ state: 'recording' }), event: { type: 'captured', size: 0 }, state: 'cameraUnavailable', effects: ['cancelTimer:clock', 'endCapture', 'emptyTake', 'blockCamera', 'cameraUnavailable'] },
  // Checking
  { name: 'a good attempt shows the preview', from: voice({ state: 'checking', attempts: 1 }), event: { type: 'attemptSucceeded' }, state: 'preview', effects: ['ready'], fields: { saved: true } },
  { name: 'a failed attempt waits before the next', from: voice({ state: 'checking', attempts: 2 }), event: { type: 'attemptFailed', message: 'Playback preparation timed out.', saved: true }, state: 'checking', effects: ['timer:retry'], fields: { lastError: 'Playback preparation timed out.' }, check: (effects) => assert.equal(effects[0].ms, 800) },
  { name: 'the next attempt says it recovers', from: voice({ state: 'checking', attempts: 1 }), event: { type: 'retry' }, state: 'checking', effects: ['status', 'attempt'], statuses: [`Recovering your recording automatically… (2 of ${MAX_ATTEMPTS})`], fields: { attempts: 2 } },
  { name: 'the last failed attempt keeps the saved take', from: voice({ state: 'checking', attempts: MAX_ATTEMPTS }), event: { type: 'attemptFailed', message: 'Playback preparation timed out.', saved: true }, state: 'failed', effects: ['error', 'status', 'failed'], errors: ['Playback preparation timed out.'], statuses: ['Automatic preparation could not finish. Your saved take has been preserved; it has not replaced this scene.'] },
  { name: 'the last failed attempt before saving keeps the take in the window', from: voice({ state: 'checking', attempts: MAX_ATTEMPTS }), event: { type: 'attemptFailed', saved: false }, state: 'failed', effects: ['error', 'status', 'failed'], errors: ['The saved take could not be played.'], statuses: ['Automatic preparation could not finish. Your captured take is still held in this recording window.'] },
  { name: 'a silent take fails at once', from: voice({ state: 'checking', attempts: 1 }), event: { type: 'attemptFailed', message: SILENT_TAKE, silent: true, saved: true }, state: 'failed', effects: ['error', 'status', 'failed'], errors: [SILENT_TAKE], statuses: ['This take has no microphone sound. Check the microphone before retaking.'] },
  { name: 'a playback failure in preview tries again', from: voice({ state: 'preview', attempts: 1, saved: true }), event: { type: 'playbackFailed', message: 'media error 4' }, state: 'checking', effects: ['disableUse', 'checking', 'status', 'attempt'], fields: { attempts: 2, lastError: 'media error 4' } },
  { name: 'a playback failure with no attempts left fails with it', from: voice({ state: 'preview', attempts: MAX_ATTEMPTS, saved: true }), event: { type: 'playbackFailed', message: 'media error 4' }, state: 'failed', effects: ['disableUse', 'checking', 'error', 'status', 'failed'], errors: ['media error 4'] },
  // Leaving a take
  { name: 'retake from the preview starts over', from: voice({ state: 'preview', attempts: 2, saved: true }), event: { type: 'retake' }, state: 'idle', effects: ['resetTake', 'error', 'status'], statuses: ['Ready for another take'], fields: { attempts: 0, saved: false } },
  { name: 'retake while checking does nothing', from: voice({ state: 'checking' }), event: { type: 'retake' }, state: 'checking', effects: [] },
  { name: 'a camera retake after empty takes offers the upload', from: camera({ state: 'failed' }), event: { type: 'retake', cameraBlocked: true }, state: 'cameraUnavailable', effects: ['resetTake', 'error', 'status', 'cameraUnavailable'] },
  { name: 'use saves from the preview', from: voice({ state: 'preview' }), event: { type: 'use' }, state: 'preview', effects: ['closeDialog'], fields: { exit: 'save' } },
  { name: 'use outside the preview does nothing', from: voice({ state: 'failed' }), event: { type: 'use' }, state: 'failed', effects: [] },
  { name: 'upload leaves for the upload', from: camera({ state: 'cameraUnavailable' }), event: { type: 'upload' }, state: 'cameraUnavailable', effects: ['closeDialog'], fields: { exit: 'upload' } },
  { name: 'closing cancels every timer and tears down as a cancel', from: voice({ state: 'recording' }), event: { type: 'closed' }, state: 'closed', effects: ['cancelTimer:countdown', 'cancelTimer:clock', 'cancelTimer:retry', 'teardown'], check: (effects) => assert.equal(effects.at(-1).exit, 'cancel') },
  { name: 'closing after use tears down as a save', from: voice({ state: 'preview', exit: 'save' }), event: { type: 'closed' }, state: 'closed', effects: ['cancelTimer:countdown', 'cancelTimer:clock', 'cancelTimer:retry', 'teardown'], check: (effects) => assert.equal(effects.at(-1).exit, 'save') },
  { name: 'nothing moves a closed recorder', from: voice({ state: 'closed' }), event: { type: 'attemptSucceeded' }, state: 'closed', effects: [] },
];

test('the recorder moves as the table says', () => {
  for (const row of cases) {
    const { machine, effects } = recorderStep(row.from, row.event);
    assert.equal(machine.state, row.state, row.name);
    assert.deepEqual(types(effects), row.effects, row.name);
    if (row.errors) assert.deepEqual(texts(effects, 'error'), row.errors, row.name);
    if (row.statuses) assert.deepEqual(texts(effects, 'status'), row.statuses, row.name);
    for (const [key, value] of Object.entries(row.fields || {})) assert.deepEqual(machine[key], value, `${row.name}: ${key}`);
    if (row.check) row.check(effects);
  }
});

test('a camera recorder opened after empty camera takes starts unavailable', () => {
  assert.equal(initialRecorder({ video: true, cameraBlocked: true }).state, 'cameraUnavailable');
  assert.equal(initialRecorder({ video: false, cameraBlocked: true }).state, 'idle');
});

test('a whole take runs from start to save through the reported events', () => {
  let machine = initialRecorder({ video: true });
  const seen = [];
  for (const event of [
    { type: 'start', supported: true }, { type: 'acquired' }, { type: 'countdown' }, { type: 'countdown' }, { type: 'countdown' },
    { type: 'clock' }, { type: 'stop' }, { type: 'captured', size: 100 }, { type: 'attemptFailed', message: 'x', saved: true },
    { type: 'retry' }, { type: 'attemptSucceeded' }, { type: 'use' }, { type: 'closed' },
  ]) {
    const step = recorderStep(machine, event);
    machine = step.machine;
    seen.push(machine.state);
  }
  assert.deepEqual(seen, ['starting', 'countdown', 'countdown', 'countdown', 'recording', 'recording', 'recording', 'checking', 'checking',
    'checking', 'preview', 'preview', 'closed']);
});
