// The avatar characters a guide offers avatar and voice choices for: the Blueprint's visible
// people that need an avatar, or its reusable presenter, with the guide's chosen images and
// the appearance and voice directions to show.

import { asList, asObject } from './shared-scene.js';
import { firstText, plainText } from '../common/value-text.js';

const DEFAULT_VOICE = 'Choose one voice and keep it for this character throughout the video.';
const ON_CAMERA = /on[\s\S]?camera/i;

function promptsFor(characterPrompts, id) {
  if (Array.isArray(characterPrompts)) {
    return asObject(characterPrompts.find((entry) => entry && String(entry.character_id) === id));
  }
  return asObject(asObject(characterPrompts)[id]);
}

const firstPlain = (...values) => firstText(plainText, ...values);

export function avatarCharacterModels(guide, blueprintRecord, model) {
  const references = asObject(guide?.references);
  if (references.no_avatar_selected || asObject(blueprintRecord?.references).no_avatar_selected) return [];
  const blueprint = asObject(blueprintRecord?.blueprint);
  const plan = asObject(blueprint.avatar_plan);
  let characters = asList(blueprint.cast)
    .filter((member) => member && member.presence_type === 'visible_person' && member.avatar_required === true);
  if (characters.length === 0 && plan.used) {
    characters = [{
      character_id: 'presenter',
      role: 'Presenter',
      reusable_avatar_profile: plan.reusable_avatar_profile,
      reusable_voice_profile: plan.reusable_voice_profile,
    }];
  }
  const body = asObject(guide?.guide);
  const setups = asObject(asObject(guide?.scene_workspace).avatar_setup);
  const speakers = asList(model?.speakers);
  return characters.map((character) => {
    const id = String(character.character_id);
    const avatar = asObject(asObject(references.cast_avatars)[id]);
    const prompts = promptsFor(body.character_prompts, id);
    const speaker = speakers.find((item) => item && item.id === id);
    return {
      id,
      label: character.role || 'Presenter',
      mode: asObject(setups[id]).mode || '',
      selected: avatar.mode === 'kelvaro_avatar' ? (avatar.selected ?? null) : null,
      candidates: asList(avatar.candidates),
      appearance: firstPlain(prompts.avatar_prompt, character.reusable_avatar_profile, character.avatar_profile,
        plan.reusable_avatar_profile),
      onCameraSpeech: asList(speaker?.segments)
        .some((passage) => typeof passage?.delivery_mode === 'string' && ON_CAMERA.test(passage.delivery_mode)),
      voice: firstPlain(prompts.voice_prompt, character.reusable_voice_profile, character.voice_profile, body.voice_prompt)
        || DEFAULT_VOICE,
    };
  });
}
