// Puts a chosen image in a guide's references (an avatar identity, the Master Visual or a
// scene reference), keeping the replaced one in the history.
//
// hooks: `refreshAutoPreparation` (guide, record) for create-guide-flow guides; the view
// that owns the automatic preparation hands it in.

import { applyGuideChangeInOrder } from '../guides/guide-record.js';
import { isCreateGuideFlow } from '../guides/guide-flow.js';
import { markIdentityChange } from '../guides/guide-references.js';
import { rememberPreviousReference } from '../guides/reference-entries.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const mapOf = (references, key) => {
  if (!isObject(references[key])) references[key] = {};
  return references[key];
};

export async function applyChosenReference(guide, record, kind, entry, characterId, sceneNumber, hooks = {}) {
  await applyGuideChangeInOrder(guide, (item) => {
    if (!isObject(item.references)) item.references = {};
    const references = item.references;
    if (kind === 'avatar') {
      const cast = mapOf(references, 'cast_avatars');
      const character = isObject(cast[characterId]) ? cast[characterId] : (cast[characterId] = { candidates: [] });
      rememberPreviousReference(item, 'avatar', character.selected);
      markIdentityChange(item, record, characterId, entry);
      character.mode = 'kelvaro_avatar';
      character.selected = entry;
    } else if (kind === 'master') {
      rememberPreviousReference(item, 'master', references.master_visual);
      references.master_visual = entry;
      references.master_choice = 'reuse';
      delete references.master_error;
    } else {
      const key = String(sceneNumber);
      const images = Array.isArray(references.scene_images) ? references.scene_images : [];
      const current = images.find((image) => image && String(image.scene_number) === key);
      rememberPreviousReference(item, 'scene', current);
      references.scene_images = images.filter((image) => !(image && String(image.scene_number) === key))
        .concat([{ ...entry, scene_number: Number(sceneNumber) }]);
      mapOf(references, 'scene_choices')[key] = 'upload';
      if (isObject(references.scene_errors)) delete references.scene_errors[key];
      if (isObject(references.scene_stale)) delete references.scene_stale[key];
    }
  });
  if (isCreateGuideFlow(guide) && hooks.refreshAutoPreparation) hooks.refreshAutoPreparation(guide, record);
}
