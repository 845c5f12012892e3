// Small lookups every guide view shares: a guide by id, its destination label and display
// name, its presenter mode and the reference images chosen to go with it.

import { PageState } from '../common/state.js';
import { isCreateGuideFlow } from './guide-record.js';
import { PLATFORM_NAMES } from '../library/work-model.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const textOf = (value) => (value === null || value === undefined ? '' : String(value));


export function findProductionGuide(id, guides = PageState.productionGuides) {
  return (Array.isArray(guides) ? guides : []).find((guide) => guide && guide.production_guide_id === id);
}

export function guidePresenterMode(guide) {
  const presenter = guide && isObject(guide.visual_preferences) ? guide.visual_preferences.presenter : '';
  if (presenter) return String(presenter);
  return guide && guide.guide_type === 'self_shoot' ? 'self' : 'no_avatar';
}

export function guideDestinationLabel(guide) {
  if (!guide) return 'AI Platform';
  if (guide.guide_type === 'self_shoot') return 'Record Myself';
  if (guide.platform_name) return String(guide.platform_name);
  return Object.prototype.hasOwnProperty.call(PLATFORM_NAMES, guide.platform_key) ? PLATFORM_NAMES[guide.platform_key] : 'AI Platform';
}

export function guideDisplayName(guide) {
  const name = (guide && (guide.name || guide.blueprint_title)) || 'Production Guide';
  return textOf(name).trim() || 'Production Guide';
}

// The chosen presenter image: the first character shown with a chosen image identity, else
// the older single-presenter choice.
export function selectedPresenterReference(guide) {
  const refs = guide && isObject(guide.references) ? guide.references : {};
  const avatars = isObject(refs.cast_avatars) ? refs.cast_avatars : {};
  for (const entry of Object.values(avatars)) {
    if (isObject(entry) && entry.mode === 'kelvaro_avatar' && isObject(entry.selected) && entry.selected.path) return entry.selected;
  }
  const index = Number(refs.selected_avatar_index ?? 0);
  const candidates = Array.isArray(refs.avatar_candidates) ? refs.avatar_candidates : [];
  return candidates.find((candidate) => isObject(candidate)
    && candidate.job_uuid === refs.selected_avatar_job
    && Number(candidate.index ?? 0) === index) || undefined;
}

/** The reference images that go with a guide: avatars, master visual, scene images. */
export function selectedGuideReferences(guide) {
  const refs = guide && isObject(guide.references) ? guide.references : {};
  const avatars = isObject(refs.cast_avatars) ? refs.cast_avatars : {};
  const entries = [];
  for (const [id, entry] of Object.entries(avatars)) {
    if (!isObject(entry) || entry.mode !== 'kelvaro_avatar' || !isObject(entry.selected) || !entry.selected.path) continue;
    entries.push({
      kind: 'avatar', character_id: id, label: `Avatar ${id}`, path: entry.selected.path,
      description: `Identity for character ${id}, only in scenes listing that ID.`,
    });
  }
  if (entries.length === 0 && Object.keys(avatars).length === 0) {
    const presenter = selectedPresenterReference(guide);
    if (presenter && presenter.path) {
      entries.push({ kind: 'avatar', character_id: 'presenter', label: 'Selected Avatar', path: presenter.path, description: 'Legacy selected presenter.' });
    }
  }
  if (isObject(refs.master_visual) && refs.master_visual.path && refs.master_choice !== 'skip') {
    entries.push({ kind: 'master', label: 'Master Visual Reference', path: refs.master_visual.path, description: 'Shared environment, lighting and visual style.' });
  }
  const choices = isObject(refs.scene_choices) ? refs.scene_choices : {};
  const stale = isObject(refs.scene_stale) ? refs.scene_stale : {};
  const createFlow = isCreateGuideFlow(guide);
  const scenes = (Array.isArray(refs.scene_images) ? refs.scene_images : [])
    .filter((image) => isObject(image) && image.path)
    .filter((image) => choices[String(image.scene_number)] !== 'skip' && !(createFlow && stale[String(image.scene_number)]))
    .sort((a, b) => Number(a.scene_number) - Number(b.scene_number));
  for (const image of scenes) {
    const n = image.scene_number;
    entries.push({ kind: 'scene', scene_number: n, label: `Scene ${n} Reference`, path: image.path, description: `Composition for Scene ${n}.` });
  }
  let presenter = 0;
  for (const entry of entries) {
    if (entry.kind === 'avatar') entry.presenter_number = ++presenter;
  }
  return entries;
}
