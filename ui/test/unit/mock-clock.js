// Helpers for code that waits on timers under node's mocked clock.

import assert from 'node:assert/strict';

// Lets every pending promise chain run (setImmediate is not mocked).
export const flush = async () => { for (let i = 0; i < 30; i += 1) await new Promise((resolve) => setImmediate(resolve)); };

// Advances the mocked clock 2 s at a time until the run settles; answers its outcome.
export async function drive(t, run, maxTicks = 400) {
  let outcome = null;
  run.then((value) => { outcome = { value }; }, (error) => { outcome = { error }; });
  await flush();
  for (let tick = 0; outcome === null && tick < maxTicks; tick += 1) {
    t.mock.timers.tick(2000);
    await flush();
  }
  assert.ok(outcome, 'the run settled');
  return outcome;
}
