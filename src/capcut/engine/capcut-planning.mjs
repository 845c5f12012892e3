// Scene semantics shared by the page and the engine: a scene's visual role
// and where its footage comes from are decided apart from whether it has
// speech. Pure module: no platform APIs, nothing runs at import.

import { num } from './scene-inputs.mjs';

const GRAPHIC = new Set(['text_graphic', 'graphic', 'text', 'logo', 'end_card', 'motion_graphics', 'graphic_card', 'title_card', 'typography']);
const SUPPORTING = new Set([
  'physical_product', 'hands', 'product', 'environment', 'object', 'screen', 'screen_capture', 'screen_recording',
  'software', 'software_ui', 'ui', 'app', 'website', 'service', 'service_visual', 'service_demonstration', 'service_demo',
  'demonstration', 'demo', 'product_demo', 'product_demonstration', 'broll', 'b_roll', 'stock_footage', 'interface', 'screencast',
]);
const CREATOR = new Set(['person', 'presenter', 'mixed', 'creator', 'avatar', 'talking_head', 'on_camera', 'human']);
const LABELS = { creator: 'Creator', broll: 'B-roll', graphic: 'Graphic' };

const normalise = (value) => (value === undefined || value === null ? '' : String(value))
  .trim().toLowerCase().replace(/[\s-]+/gu, '_');
const nonEmptyList = (value) => Array.isArray(value) && value.length > 0;

export function scenePlan(scene, entry = {}, mode = 'record_myself') {
  const subject = normalise(scene?.visual_subject_type);
  const medium = normalise(scene?.source_medium);
  const type = normalise(scene?.scene_type);
  let role;
  if (GRAPHIC.has(subject) || GRAPHIC.has(medium) || GRAPHIC.has(type)) role = 'graphic';
  else if (SUPPORTING.has(subject) || SUPPORTING.has(medium)) role = 'broll';
  else if (CREATOR.has(subject) || nonEmptyList(scene?.visible_character_ids) || nonEmptyList(scene?.visible_people) || scene?.people_presence === 'on_camera') role = 'creator';
  else if (SUPPORTING.has(type)) role = 'broll';
  else if (CREATOR.has(type)) role = 'creator';
  else role = 'broll';
  let footageSource;
  if (role === 'graphic') footageSource = 'assemble';
  else if (mode === 'all_ai' || role === 'broll' || entry?.b_roll_needed === true) footageSource = 'generate';
  else footageSource = 'record';
  return {
    visualRole: role,
    roleLabel: LABELS[role],
    footageSource,
    generationRequired: footageSource === 'generate',
    requiresPlaceholder: footageSource !== 'record',
  };
}

const segmentId = (segment) => (segment?.segment_id ? segment.segment_id : segment?.audio_segment_id);

export function linkedAudio(scene, blueprint = {}, second = {}) {
  const timeline = nonEmptyList(blueprint?.audio_timeline) ? blueprint.audio_timeline
    : Array.isArray(second?.audio_timeline) ? second.audio_timeline : [];
  const ids = scene?.audio_segment_ids;
  if (nonEmptyList(ids)) {
    const wanted = ids.map(String);
    return timeline.filter((segment) => segment && wanted.includes(String(segmentId(segment))));
  }
  const sceneStart = num(scene?.start_seconds);
  const sceneEnd = num(scene?.end_seconds);
  return timeline.filter((segment) => {
    const start = num(segment?.start_seconds);
    const end = num(segment?.end_seconds);
    return Number.isFinite(start) && Number.isFinite(end) && start < sceneEnd && end > sceneStart;
  });
}

export function sceneAudio(scene, blueprint = {}, second = {}) {
  const segments = linkedAudio(scene, blueprint, second);
  let text = segments.map((s) => s.text).filter((t) => typeof t === 'string' && t !== '').join(' ');
  if (text === '') text = typeof scene?.spoken_text === 'string' ? scene.spoken_text : '';
  const continues = segments.length > 0 && num(segments[0].start_seconds) < num(scene?.start_seconds) - 0.001;
  return { segments, text, continues, hasSpeech: text.trim() !== '' };
}
