// The scene logic the page shares with the local preparation engine: speech tokens, speech
// units, recording sections, the reading script and the scene plan. Taken from the engine's
// own modules, never copied, so that unit keys and section ids come out the same on both
// sides.

export * from '../../../src/capcut/engine/scene-inputs.mjs';
export * from '../../../src/capcut/engine/capcut-planning.mjs';
