import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge } from './fake-bridge.js';
import { invoke, listen } from '../../src/api/native.js';
import { endAccountSession, onSignOut, sleep, whileSessionLasts } from '../../src/common/account-session.js';
import { PageState, exampleRuns, liveGuides, preparingGuides, resetAccountState, resetPageState } from '../../src/common/state.js';

// A command whose answer the test releases by hand, as a slow store or service call.
function heldBridge() {
  const held = [];
  const fake = installFakeBridge({
    slow: () => new Promise((resolve, reject) => held.push({ resolve, reject })),
    fast: { ok: true },
  });
  return { fake, held };
}

// Whether a promise has settled, seen after everything already due has run.
async function outcome(promise) {
  let result = 'pending';
  promise.then(() => { result = 'resolved'; }, () => { result = 'rejected'; });
  await sleep(20);
  return result;
}

test('answers to commands sent before Log out reach nobody; commands sent after it answer as usual', async () => {
  const { held } = heldBridge();
  const answered = invoke('slow');
  const failed = invoke('slow');
  endAccountSession();
  held[0].resolve({ saved: 'account A' });
  held[1].reject('Local account storage is not initialized. Sign in again.');
  assert.equal(await outcome(answered), 'pending', 'the success path of the old account\'s work never runs');
  assert.equal(await outcome(failed), 'pending', 'nor its error handling');
  assert.deepEqual(await invoke('fast'), { ok: true });
  const late = invoke('slow');
  held[2].resolve('answer');
  assert.equal(await late, 'answer');
});

test('waits, timers and event handlers made before Log out never run after it', async () => {
  const fake = installFakeBridge({});
  const seen = [];
  await listen('capcut-local-progress', (event) => seen.push(event.payload.message));
  const timer = whileSessionLasts(() => seen.push('timer'));
  const wait = sleep(5).then(() => seen.push('slept'));
  endAccountSession();
  fake.handlers['event:capcut-local-progress']({ payload: { message: 'old progress' } });
  timer();
  await sleep(30);
  assert.deepEqual(seen, []);
  assert.equal(await outcome(wait), 'pending');
  whileSessionLasts(() => seen.push('new timer'))();
  assert.deepEqual(seen, ['new timer']);
});

test('every feature clears its registries at Log out, even when one of them fails', (t) => {
  t.mock.method(console, 'error', () => {});
  const cleared = [];
  const stopFirst = onSignOut(() => cleared.push('first'));
  const stopFailing = onSignOut(() => { throw new Error('broken'); });
  const stopLast = onSignOut(() => cleared.push('last'));
  endAccountSession();
  assert.deepEqual(cleared, ['first', 'last']);
  for (const stop of [stopFirst, stopFailing, stopLast]) stop();
  endAccountSession();
  assert.deepEqual(cleared, ['first', 'last']);
});

test('Log out forgets the account\'s lists, selections and running work and keeps the list orders', (t) => {
  resetPageState();
  const stopped = [];
  t.mock.method(globalThis, 'clearInterval', (handle) => stopped.push(handle));
  Object.assign(PageState, {
    auth: { authenticated: true, email: 'a@example.com' },
    bootstrap: { account: { id: 1, email: 'a@example.com' } },
    videos: [{ video_id: 'v-a' }],
    blueprints: [{ blueprint_id: 'b-a' }],
    productionGuides: [{ production_guide_id: 'g-a' }],
    tessaryVideoId: 'v-a',
    blueprintId: 'b-a',
    productionGuideId: 'g-a',
    blueprintSetup: { productId: 'p-a' },
    route: 'production_guide_view',
    lastHistoryKey: 'production_guide_view||b-a',
    planSourceUrl: 'https://example.com/a',
    librarySort: 'oldest',
    productionGuideSort: 'name',
    pendingEmail: 'a@example.com',
  });
  PageState.pollers.set('v-a', 'poll-handle');
  exampleRuns.set('g-a', {});
  preparingGuides.set('g-a', {});
  liveGuides.set('g-a', {});

  resetAccountState();

  assert.deepEqual(stopped, ['poll-handle']);
  for (const [field, expected] of [
    ['auth', null], ['bootstrap', null], ['videos', []], ['blueprints', []], ['productionGuides', []],
    ['tessaryVideoId', null], ['blueprintId', null], ['productionGuideId', null], ['blueprintSetup', null],
    ['route', 'home'], ['lastHistoryKey', null], ['librarySort', 'oldest'], ['productionGuideSort', 'name'],
    ['pendingEmail', 'a@example.com'],
  ]) assert.deepEqual(PageState[field], expected, field);
  assert.equal('planSourceUrl' in PageState, false);
  assert.equal(PageState.pollers.size, 0);
  assert.deepEqual([exampleRuns.size, preparingGuides.size, liveGuides.size], [0, 0, 0]);
});
