// Runs work that waits on timers under node's mocked clock: lets pending promises settle,
// then moves the clock 2 s at a time until the work settles.

import assert from 'node:assert/strict';

export const flush = async () => { for (let i = 0; i < 30; i += 1) await new Promise((resolve) => setImmediate(resolve)); };

// Answers {value} or {error}; fails when the work has not settled after `maxTicks` steps.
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
