// The Record Myself guide data: what the self-filming guide shows, each field read through
// its fallback chain from the guide body, the Blueprint and their overlaid directions.

import { guideSources } from './guide-sources.js';
import { firstText, hasSceneTime, isObject, listOf, objectOr, sceneTimeRange } from './guide-values.js';

export const RECORD_MYSELF_CHECKS = Object.freeze([
  'Watch the entire video in detail and focus on visual.',
  'Listen to the entire video and focus on the script.',
  'Check for medical, exaggerated, or false claims about the product.',
  'Confirm all disclosures are in place (via caption or image).',
]);

function targetDuration(O, B) {
  const text = firstText(O.target_duration, B.target_duration);
  if (text !== '') return text;
  return typeof B.target_duration_seconds === 'number' && Number.isFinite(B.target_duration_seconds) ? `${B.target_duration_seconds} seconds` : '';
}

function visiblePeople(B) {
  return listOf(B.cast)
    .filter((member) => isObject(member) && member.presence_type === 'visible_person')
    .map((member) => firstText(member.name, member.character_id))
    .filter((name) => name !== '')
    .join(', ');
}

function dataScene(entry, P, position) {
  const E = objectOr(entry);
  return {
    scene_number: E.scene_number ?? position + 1,
    time: sceneTimeRange(hasSceneTime(P) ? P : E, position),
    scene_label: firstText(E.scene_label, E.scene_type, E.title) || `Scene ${position + 1}`,
    what_to_say: firstText(E.what_to_say, E.spoken_text, E.script),
    what_to_show: firstText(E.what_to_show, E.visual_direction),
    delivery: firstText(E.delivery),
    camera_framing: firstText(E.camera_framing, E.camera_direction),
    presenter_action: firstText(E.presenter_action),
    on_screen_text: firstText(E.on_screen_text),
    b_roll_needed: E.b_roll_needed === true,
    b_roll_film_direction: firstText(E.b_roll_film_direction),
    b_roll_generation_prompt: firstText(E.b_roll_generation_prompt),
    edit_notes: firstText(E.edit_notes, E.transition_notes),
  };
}

export function recordMyselfGuideData(guide) {
  const { G, B, C, S, O } = guideSources(guide);
  const P0 = objectOr(G.pre_record);
  const Q = objectOr(G.preparation_summary);
  const flow = listOf(G.scene_flow).length > 0 ? listOf(G.scene_flow) : listOf(B.scenes);
  const blueprintScenes = listOf(B.scenes);
  const scenes = flow.map((entry, position) => dataScene(entry, objectOr(blueprintScenes[position]), position));
  const joinedScript = scenes.map((scene) => scene.what_to_say.trim()).filter((text) => text !== '').join('\n\n');
  return {
    summary: firstText(G.quick_start_summary) || 'Prepare, record the scenes, use the full script, then complete the quick edit checklist.',
    goal: firstText(G.video_goal, C.core_concept),
    overview: {
      target_audience: firstText(O.target_audience, B.target_audience),
      target_duration: targetDuration(O, B),
      aspect_ratio: firstText(O.aspect_ratio) || '9:16 portrait',
      format: firstText(O.format, objectOr(B.selected_format).format_name),
      tone: firstText(O.tone, C.tone),
    },
    pre: {
      background: firstText(P0.background, S.setting, C.visual_language),
      clothing: firstText(P0.clothing, S.wardrobe),
      lighting: firstText(P0.lighting),
      audio: firstText(P0.audio, C.audio_direction),
      props_and_product: firstText(P0.props_and_product),
    },
    preparation: {
      location: firstText(Q.location, P0.background, S.setting),
      props_and_product: firstText(Q.props_and_product, P0.props_and_product),
      equipment: firstText(Q.equipment, [firstText(P0.lighting), firstText(P0.audio)].filter((text) => text !== '').join(' ')),
      people: firstText(Q.people, visiblePeople(B)) || 'No additional visible people specified; follow the scene plan.',
    },
    master_visual_direction: firstText(G.master_visual_direction, C.visual_language),
    scenes,
    full_script: (firstText(G.full_script, B.full_script) || joinedScript).trim(),
    must_hit_points: listOf(G.must_hit_points),
    settings: listOf(G.recommended_settings),
    cta: objectOr(G.cta),
    captions: objectOr(G.captions),
    editing: objectOr(G.editing),
    checks: [...RECORD_MYSELF_CHECKS],
  };
}
