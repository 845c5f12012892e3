// How a guide presents its people: the presenter preference it was made with, and the
// image identity chosen for its presenter (a character's chosen image, else the older
// single-presenter choice).

const asObject = (value) => (value && typeof value === 'object' && !Array.isArray(value) ? value : {});

export function guidePresenterMode(guide) {
  const presenter = asObject(guide?.visual_preferences).presenter;
  if (typeof presenter === 'string' && presenter !== '') return presenter;
  return guide?.guide_type === 'self_shoot' ? 'self' : 'no_avatar';
}

export function selectedPresenterReference(guide) {
  const references = asObject(guide?.references);
  for (const entry of Object.values(asObject(references.cast_avatars))) {
    if (entry && entry.mode === 'kelvaro_avatar' && entry.selected && entry.selected.path) return entry.selected;
  }
  const candidates = Array.isArray(references.avatar_candidates) ? references.avatar_candidates : [];
  const index = references.selected_avatar_index ?? 0;
  return candidates.find((candidate) => candidate && candidate.job_uuid === references.selected_avatar_job
    && (candidate.index ?? 0) === index) ?? undefined;
}
