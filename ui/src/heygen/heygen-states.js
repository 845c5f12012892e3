// The states a HeyGen guide view shows: each scene's navigation state, the label under each
// tab, and the closing line of the last scene generation. Pure: read from the guide only.

import { productImageRequirement } from '../products/product-photo-rules.js';
import { avatarCharacters, blueprintScenes, sceneImagesOf, sceneKey } from '../guides/guide-references.js';
import { listOf as list, isObject, objectAt } from '../guides/guide-values.js';

const hasImage = (entry) => isObject(entry) && Boolean(entry.path || entry.asset_uuid);

const state = (className, label) => ({ className, label });

// generating: scene numbers the automatic preparation is making right now.
export function sceneNavigationState(guide, scene, index, generating = []) {
  const references = isObject(guide?.references) ? guide.references : {};
  const key = sceneKey(scene, index);
  if (objectAt(references, 'scene_choices')[key] === 'skip') return state('kv-nav-skipped', 'Skipped');
  if (objectAt(references, 'scene_complete')[key]) return state('kv-nav-complete', 'Reviewed complete');
  if (objectAt(references, 'scene_errors')[key]) return state('kv-nav-error', 'Needs attention');
  if (objectAt(references, 'scene_stale')[key]) return state('kv-nav-error', 'Update image');
  if (objectAt(references, 'pending_jobs')[`scene:${key}`] || list(generating).map(String).includes(key)) return state('kv-nav-running', 'Generating');
  if (sceneImagesOf(references, key).some(hasImage)) return state('kv-nav-ready', 'Image ready');
  const required = productImageRequirement(guide, scene).any || scene?.image_strategy?.method === 'use_uploaded_asset';
  if (required && list(objectAt(references, 'scene_asset_uuids')[key]).length === 0) return state('kv-nav-error', 'Needs product reference');
  return state('', 'Awaiting image');
}

export function sceneNavigationStates(guide, record, generating = []) {
  return blueprintScenes(record).map((scene, index) => ({
    number: sceneKey(scene, index), scene, ...sceneNavigationState(guide, scene, index, generating),
  }));
}

const pendingWith = (references, prefix) => Object.keys(objectAt(references, 'pending_jobs')).some((key) => key.startsWith(prefix));

function avatarEntries(guide, record) {
  const cast = objectAt(guide?.references, 'cast_avatars');
  return avatarCharacters(guide, record).map((character) => cast[String(character.character_id)] || {});
}

const waitingAvatar = (entry) => entry.mode === 'kelvaro_avatar' && !hasImage(entry.selected);

// running: {avatar, master, scenes, auto} — stages of the automatic preparation under way.
export function heygenTabStates(guide, record, running = {}, generating = []) {
  const references = isObject(guide?.references) ? guide.references : {};
  const avatars = avatarEntries(guide, record);
  let avatar;
  if (avatars.length === 0) avatar = state('', 'Not needed');
  else if (running.avatar || pendingWith(references, 'avatar:')) avatar = state('kv-tab-running', 'Generating options');
  else if (avatars.some((entry) => waitingAvatar(entry) && Object.keys(objectAt(entry, 'errors')).length > 0)) avatar = state('kv-tab-attention', 'Needs attention');
  else if (avatars.some(waitingAvatar)) avatar = state('kv-tab-attention', 'Choose avatar');
  else avatar = state('kv-tab-ready', avatars.some((entry) => entry.mode === 'platform_avatar') ? 'Use platform avatar' : 'Ready');

  let master;
  if (references.master_choice === 'skip') master = state('', 'Skipped');
  else if (running.master || pendingWith(references, 'master:')) master = state('kv-tab-running', 'Generating');
  else if (references.master_error) master = state('kv-tab-attention', 'Needs attention');
  else if (hasImage(references.master_visual)) master = state('kv-tab-ready', 'Ready');
  else master = state('', 'Awaiting visual');

  const navigation = sceneNavigationStates(guide, record, generating);
  const count = (test) => navigation.filter(test).length;
  const ready = count((item) => item.className === 'kv-nav-ready' || item.className === 'kv-nav-complete');
  const errors = count((item) => item.className === 'kv-nav-error');
  let scenes;
  if (running.scenes || navigation.some((item) => item.className === 'kv-nav-running')) scenes = state('kv-tab-running', 'Generating');
  else if (errors > 0) scenes = state('kv-tab-attention', `${errors} need attention · ${ready} ready`);
  else if (navigation.length > 0 && navigation.every((item) => item.className === 'kv-nav-skipped')) scenes = state('', 'Skipped');
  else scenes = state(ready > 0 ? 'kv-tab-ready' : '', `${ready} ready · ${count((item) => item.label === 'Awaiting image')} awaiting`);

  let download;
  if (running.auto) download = state('', 'Preparation in progress');
  else if (errors > 0 || avatars.some(waitingAvatar)) download = state('', 'Available · review references');
  else download = state('', 'Available');
  return { avatar, master, scenes, download, navigation };
}

const numbers = (value) => list(value).length;

export function lastGenerationSummary(summary) {
  const record = isObject(summary) ? summary : {};
  let text = `Last generation: ${numbers(record.saved)} of ${numbers(record.requested)} images saved · ${numbers(record.failed)} failed · ${numbers(record.blocked)} blocked before generation. Saved images are kept; retry targets only scenes with errors.`;
  const first = list(record.details).find(isObject);
  if (first) {
    const message = String(first.message ?? '').replace(/^\s*Scene\s+\d+\s*:\s*/i, '');
    text += ` Scene ${first.scene_number}: ${message}`;
  }
  return text;
}
