// The visual preferences a destination's guides start from: the native preference store
// first, a localStorage copy when that store cannot answer, else the defaults.

import { readGuidePreferences, writeGuidePreferences } from '../api/guides.js';

const STORAGE_PREFIX = 'kv.productionGuidePrep.';

export const DEFAULT_GUIDE_PREFERENCES = Object.freeze({
  presenter: 'self', master_visual: true, scene_references: true, avatar_source: 'reuse',
});

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

function storage() {
  return globalThis.localStorage;
}

function storedCopy(destination) {
  try {
    const parsed = JSON.parse(storage().getItem(STORAGE_PREFIX + destination));
    return isObject(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

export async function loadGuidePreferences(destination) {
  try {
    const saved = await readGuidePreferences(destination);
    if (saved) return { ...DEFAULT_GUIDE_PREFERENCES, ...saved };
  } catch (error) {
    console.warn('Could not load saved Production Guide preferences', error);
  }
  return { ...DEFAULT_GUIDE_PREFERENCES, ...(storedCopy(destination) || {}) };
}

function writeCopy(destination, preferences) {
  try {
    storage().setItem(STORAGE_PREFIX + destination, JSON.stringify(preferences));
    return true;
  } catch {
    return false;
  }
}

// True when the preferences were kept somewhere; a failed save never blocks a creation.
export async function saveGuidePreferences(destination, preferences) {
  const copy = structuredClone(preferences);
  try {
    await writeGuidePreferences(destination, copy);
  } catch (error) {
    console.warn('Could not save Production Guide preferences', error);
    return writeCopy(destination, copy);
  }
  writeCopy(destination, copy);
  return true;
}
