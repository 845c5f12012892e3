// The scene logic the page shares with the local preparation engine: speech tokens, speech
// units, recording sections, the reading script and the scene plan. Taken from the engine's
// own modules, never copied, so that unit keys and section ids come out the same on both
// sides.

import { asObject, sceneSpeechUnits as engineSpeechUnits } from '../../../src/capcut/engine/scene-inputs.mjs';

export * from '../../../src/capcut/engine/scene-inputs.mjs';
export * from '../../../src/capcut/engine/capcut-planning.mjs';

// One drawing of a guide reads the same Blueprint's speech units several times (the guide
// document, the scene model, the workspace). The last answer is kept with the inputs it was
// worked out from, the Blueprint and the audio setting, until the drawing's task ends, and
// every reader gets its own copy.
let lastUnits = null;

/** The engine's speech units of a Blueprint (this export takes the place of the engine's). */
export function sceneSpeechUnits(blueprint, state) {
  let key;
  try {
    key = JSON.stringify([blueprint ?? null, asObject(state).audio_config ?? null]);
  } catch {
    return engineSpeechUnits(blueprint, state);
  }
  if (lastUnits?.key !== key) {
    try {
      const entry = { key, units: engineSpeechUnits(blueprint, state) };
      if (!lastUnits) {
        queueMicrotask(() => {
          lastUnits = null;
        });
      }
      lastUnits = entry;
    } catch (error) {
      lastUnits = null;
      throw error;
    }
  }
  return lastUnits.units.map((unit) => ({ ...unit }));
}
