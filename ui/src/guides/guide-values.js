// How the guide derivations read the service's free-form bodies: the first non-empty value
// of a fallback chain, values as text, lists, and the clock form of scene times.

import { valueText } from '../common/value-text.js';

export const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
export const objectOr = (value) => (isObject(value) ? value : {});
export const listOf = (value) => (Array.isArray(value) ? value : []);
// The object under `key`, or an empty one (nothing is written into the owner).
export const objectAt = (owner, key) => objectOr(owner?.[key]);
// The owner's object under key, made first when it is missing or not an object.
export const objectIn = (owner, key) => (isObject(owner[key]) ? owner[key] : (owner[key] = {}));
// An error's text; a missing error reads as nothing.
// A picture or media command answers a data URL as text or as {data_url}.
export const answerDataUrl = (answer) => (typeof answer === 'string' ? answer : answer?.data_url);

export function isEmpty(value) {
  if (value === null || value === undefined) return true;
  if (typeof value === 'string') return value.trim() === '';
  if (Array.isArray(value)) return value.length === 0;
  if (isObject(value)) return Object.keys(value).length === 0;
  return false;
}

/** A value as text: texts unchanged, numbers and flags as written, lists and objects by their
 * readable parts. */
export function asText(value) {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return valueText(value);
}

/** The first non-empty value as text; empty text when none has one. */
export function firstText(...values) {
  for (const value of values) {
    const text = asText(value);
    if (text.trim() !== '') return text;
  }
  return '';
}

/** `base` overlaid key by key by the non-empty values of `over`. */
export function overlay(base, over) {
  const result = { ...objectOr(base) };
  for (const [key, value] of Object.entries(objectOr(over))) {
    if (!isEmpty(value)) result[key] = value;
  }
  return result;
}

/** Two-digit minutes and seconds with one decimal: 65.25 reads 01:05.3; negative reads 00:00.0. */
export function clockTime(seconds) {
  const value = typeof seconds === 'number' && Number.isFinite(seconds) ? Math.max(0, seconds) : 0;
  // Counted in tenths so that 59.97 carries into the next minute.
  const tenths = Math.round(value * 10);
  const minutes = Math.floor(tenths / 600);
  const rest = tenths % 600;
  return `${String(minutes).padStart(2, '0')}:${String(Math.floor(rest / 10)).padStart(2, '0')}.${rest % 10}`;
}

const finite = (value) => typeof value === 'number' && Number.isFinite(value);

export function hasSceneTime(scene) {
  const s = objectOr(scene);
  return (finite(s.start_seconds) && finite(s.end_seconds)) || firstText(s.time, s.timing).trim() !== '';
}

/** A scene's time: its seconds in clock form, else its time text with one spaced dash, else
 * "Scene " and its position from 1. */
export function sceneTimeRange(scene, position) {
  const s = objectOr(scene);
  if (finite(s.start_seconds) && finite(s.end_seconds)) return `${clockTime(s.start_seconds)} - ${clockTime(s.end_seconds)}`;
  const text = firstText(s.time, s.timing).trim();
  if (text !== '') return text.replace(/\s*[-\u2013\u2014]\s*/, ' - ');
  return `Scene ${position + 1}`;
}
