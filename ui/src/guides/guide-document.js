// Plain records derived from a guide for its views and exports: script rows, the full script,
// the scene plan, and the guide document the PDF and the assets ZIP are made from.

import { guideDestinationLabel, guideDisplayName, selectedGuideReferences } from './guide-lookups.js';
import { guideAssetsToUpload, referenceExportPath } from './guide-exports.js';
import { guideSources } from './guide-sources.js';
import { passagesOfScene, scriptAndNotes, speechPassages } from '../scene/speech-passages.js';
import { sceneSpeechUnits } from '../scene/shared-scene.js';
import { recordMyselfGuideData } from './record-myself-data.js';
import { asText, firstText, hasSceneTime, isObject, listOf, objectOr, sceneTimeRange } from './guide-values.js';

export { sceneTimeRange };

function overlayLines(overlays) {
  return listOf(overlays)
    .filter(isObject)
    .map((item) => `Exact ${asText(item.kind)}: ${asText(item.content)}. ${asText(item.instructions)}`);
}

const joinLines = (parts) => parts.map((part) => asText(part)).filter((text) => text.trim() !== '').join('\n');

export function guideScriptRows(guide) {
  const { G, B } = guideSources(guide);
  const flow = listOf(G.scene_flow);
  const scenes = listOf(B.scenes);
  const rows = [];
  for (let position = 0; position < Math.max(flow.length, scenes.length); position += 1) {
    const F = objectOr(flow[position]);
    const P = objectOr(scenes[position]);
    rows.push({
      timeframe: sceneTimeRange({ ...P, ...F }, position),
      type: firstText(F.scene_label, F.type, P.scene_type) || `Scene ${position + 1}`,
      script: firstText(F.what_to_say, F.script, P.spoken_text),
      visual_direction: firstText(F.what_to_show, F.visual_direction, P.visual_direction),
      scene_prompt: firstText(F.scene_prompt, F.generation_prompt, P.generation_prompt),
      on_screen_text: asText(Object.prototype.hasOwnProperty.call(F, 'on_screen_text') ? F.on_screen_text : P.on_screen_text),
      audio_direction: firstText(F.non_spoken_audio, F.audio_direction, P.non_spoken_audio, P.audio_direction),
      transition_notes: joinLines([firstText(F.transition_notes, F.edit_notes, P.editing_direction), ...overlayLines(P.editing_overlays)]),
      editing_overlays: P.editing_overlays,
      reference_scene_number: P.reference_scene_number,
      image_strategy: P.image_strategy,
    });
  }
  return rows;
}

export function guideFullScript(guide, rows) {
  const { G, B } = guideSources(guide);
  const joined = listOf(rows).map((row) => asText(row && row.script).trim()).filter((text) => text !== '').join('\n\n');
  return (firstText(G.full_script, B.full_script) || joined).trim();
}

export function exactOnScreenText(guide, rows) {
  const { G } = guideSources(guide);
  const texts = [...listOf(G.exact_on_screen_text), ...listOf(rows).map((row) => row && row.on_screen_text)]
    .map((value) => asText(value).trim())
    .filter((text) => text !== '');
  return [...new Set(texts)];
}

// The smallest scene number sharing this scene's stored image file, skipped scenes aside.
function sharedReferenceNumber(R, number) {
  const images = listOf(R.scene_images).filter((image) => isObject(image) && image.path);
  const own = images.find((image) => Number(image.scene_number) === Number(number));
  if (!own) return null;
  const choices = objectOr(R.scene_choices);
  const sharing = images
    .filter((image) => image.path === own.path && (Number(image.scene_number) === Number(number) || choices[String(image.scene_number)] !== 'skip'))
    .map((image) => Number(image.scene_number));
  return Math.min(Number(number), ...sharing);
}

const LIST_FIELDS = ['visible_subjects', 'visible_people', 'subject_actions', 'text_graphics', 'continuity_elements'];
const TEXT_FIELDS = ['primary_subject', 'source_medium', 'canvas_layout', 'production_aesthetic', 'motion_presentation', 'presenter_action',
  'delivery', 'b_roll_film_direction', 'environment', 'composition', 'camera_movement', 'lighting', 'on_screen_text'];

// The Blueprint's speech grouped once per plan (per scene it made the plan quadratic in the
// number of scenes); null when the speech units cannot be computed.
function speechPassagesOf(B, guide) {
  try {
    return speechPassages(sceneSpeechUnits(B, objectOr(guide && guide.scene_workspace)));
  } catch {
    return null;
  }
}

function speechOf(passages, number) {
  return passages ? scriptAndNotes(passagesOfScene(passages, number), number) : { script: '', notes: '' };
}

export function guideScenePlan(guide) {
  const { G, B, R } = guideSources(guide);
  const own = guide && guide.guide_type === 'self_shoot' ? listOf(G.scene_flow) : listOf(G.scene_plan);
  const base = own.length > 0 ? own : listOf(B.scenes);
  const scenes = listOf(B.scenes);
  const references = selectedGuideReferences(guide).filter((entry) => entry.kind === 'scene');
  const passages = speechPassagesOf(B, guide);
  return base.map((entry, i) => {
    const E = objectOr(entry);
    const P = objectOr(scenes[i]);
    const number = E.scene_number ?? i + 1;
    const speech = speechOf(passages, number);
    const reference = references.find((item) => Number(item.scene_number) === Number(number));
    const plan = {
      scene_number: number,
      visible_character_ids: Array.isArray(E.visible_character_ids) ? E.visible_character_ids : listOf(P.visible_character_ids),
      audio_segment_ids: Array.isArray(E.audio_segment_ids) ? E.audio_segment_ids : listOf(P.audio_segment_ids),
      image_choice: objectOr(R.scene_choices)[String(number)] || 'skip',
      reference_filename: reference ? referenceExportPath(reference) : '',
      time: sceneTimeRange(hasSceneTime(P) ? P : E, i),
      title: firstText(E.title, E.scene_label, E.scene_type) || `Scene ${i + 1}`,
      script: speech.script.trim() !== '' ? speech.script : firstText(E.what_to_say, E.script, E.spoken_text),
      scene_prompt: firstText(E.scene_prompt, E.generation_prompt, E.what_to_show, E.visual_direction),
      visual_direction: firstText(E.visual_direction, E.what_to_show),
    };
    for (const key of LIST_FIELDS) plan[key] = listOf(E[key]);
    for (const key of TEXT_FIELDS) plan[key] = asText(E[key]);
    const shared = sharedReferenceNumber(R, number);
    const overlays = Array.isArray(E.editing_overlays) ? E.editing_overlays : listOf(P.editing_overlays);
    Object.assign(plan, {
      b_roll_needed: E.b_roll_needed === true,
      framing: firstText(E.camera_framing, E.framing),
      non_spoken_audio: firstText(E.non_spoken_audio, E.audio_direction),
      reference_scene_number: shared ?? E.reference_scene_number ?? P.reference_scene_number ?? number,
      image_strategy: E.image_strategy ?? P.image_strategy,
      editing_overlays: overlays,
      transition_notes: joinLines([speech.notes, firstText(E.edit_notes, E.transition_notes), ...overlayLines(overlays)]),
    });
    return plan;
  });
}

const titleWords = (key) => key.split('_').map((word) => word.charAt(0).toUpperCase() + word.slice(1)).join(' ');

function useAvatarText(S) {
  if (S.used === true) return 'Yes';
  if (S.used === false) return 'No';
  return firstText(S.use_avatar, S.useAvatar);
}

/** The guide's name and product as the views head them (a part of the guide document). */
export function guideHeading(guide) {
  return {
    title: guideDisplayName(guide),
    product_service_name: firstText(guide && guide.product_service_name) || 'Product / Service',
  };
}

export function buildGuideDocument(guide) {
  const { G, B, R, C, S } = guideSources(guide);
  const rows = guideScriptRows(guide);
  const selfShoot = guide && guide.guide_type === 'self_shoot';
  const data = selfShoot ? recordMyselfGuideData(guide) : null;
  const preparation = data
    ? ['location', 'props_and_product', 'equipment', 'people'].map((key) => `${titleWords(key)}: ${data.preparation[key]}`).join('\n')
    : '';
  const heading = guideHeading(guide);
  return {
    title: heading.title,
    blueprint_title: asText(guide && guide.blueprint_title),
    product_service_name: heading.product_service_name,
    product_image_recommendations: (guide && guide._productReview) ?? null,
    product_service_url: asText(guide && guide.product_service_url),
    guide_type: guideDestinationLabel(guide),
    must_hit_points: listOf(G.must_hit_points),
    scenes: rows,
    scene_plan: guideScenePlan(guide),
    cast: listOf(B.cast),
    audio_timeline: listOf(B.audio_timeline),
    character_prompts: listOf(G.character_prompts),
    image_choices: objectOr(R.scene_choices),
    avatar_prompt: asText(G.avatar_prompt),
    voice_prompt: asText(G.voice_prompt),
    heygen_instructions: asText(G.platform_instructions),
    heygen_prompt: asText(G.platform_prompt),
    full_script: guideFullScript(guide, rows),
    exact_on_screen_text: exactOnScreenText(guide, rows),
    assets_to_upload: guideAssetsToUpload(guide),
    final_checks: listOf(G.final_checks),
    creative_direction: {
      core_concept: data ? data.goal : asText(C.core_concept),
      preparation,
      tone: asText(C.tone),
      pacing: asText(C.pacing),
      visual_language: asText(C.visual_language),
      audio_direction: asText(C.audio_direction),
    },
    speaker_plan: {
      use_avatar: useAvatarText(S),
      role: asText(S.role),
      presenter_description: firstText(S.presenter_description, S.presenter, S.description),
      delivery_style: firstText(S.delivery_style, S.delivery),
      setting: asText(S.setting),
      wardrobe: asText(S.wardrobe),
      continuity_notes: firstText(S.continuity_notes, S.continuity),
    },
  };
}
