// The base scene model of a guide: provider and footage mode, every Blueprint scene with its
// visual role, footage source, texts and reference image, the speakers with their scripts,
// the whole script and whether the audio is ready. Rebuilt from the records on every render;
// fails only as the speech units do.

import { isVoiceoverDelivery } from './delivery.js';
import { savedSceneReference, sceneReferenceName } from './scene-reference.js';
import { asList, asObject, isBlank, num, readingScript, scenePlan, sceneSpeechUnits } from './shared-scene.js';
import { firstText, valueText } from '../common/value-text.js';

const PROVIDERS = { capcut: 'capcut', heygen: 'heygen' };
const PROVIDER_LABELS = { capcut: 'CapCut', heygen: 'HeyGen', self_shoot: 'your video editor' };
const ROLES = ['creator', 'broll', 'graphic'];
const ROLE_LABELS = { creator: 'Creator', broll: 'B-roll', graphic: 'Graphic', unclassified: 'Footage' };
const CONTINUOUS_TAKE = /Record this scene as one continuous take\.\s*/g;

const present = (value) => value !== undefined && value !== null && value !== '';
const firstValueText = (...values) => firstText(valueText, ...values);
const seconds = (value) => {
  const n = num(value);
  return Number.isFinite(n) ? n : 0;
};

/** The footage mode a guide was made for ("record_myself", "all_ai" or empty). */
export function guideFootageMode(guide) {
  return guide?.visual_preferences?.footage_mode || guide?.guide?.footage_mode || guide?.mode || '';
}

function byNumber(entries, numberOf) {
  const map = new Map();
  entries.forEach((entry, index) => {
    if (!entry || typeof entry !== 'object') return;
    const n = numberOf(entry, index);
    if (!map.has(n)) map.set(n, entry);
  });
  return map;
}

function modelPassages(blueprint, body, timeline) {
  const spoken = timeline.filter((entry) => entry && !isBlank(entry.text));
  if (spoken.length > 0) {
    return spoken.map((entry, index) => ({
      ...entry,
      id: present(entry.segment_id) ? String(entry.segment_id)
        : present(entry.audio_segment_id) ? String(entry.audio_segment_id) : `speech-${index + 1}`,
      speaker: present(entry.speaker_id) ? String(entry.speaker_id) : 'narrator',
      text: entry.text,
      number: index + 1,
    }));
  }
  const scenes = asList(blueprint.scenes).filter((scene) => scene && !isBlank(scene.spoken_text));
  if (scenes.length > 0) {
    return scenes.map((scene, index) => ({
      segment_id: `scene-${scene.scene_number}`,
      speaker_id: scene.speaker_id,
      start_seconds: scene.start_seconds,
      end_seconds: scene.end_seconds,
      scene_number: scene.scene_number,
      id: `scene-${scene.scene_number}`,
      speaker: present(scene.speaker_id) ? String(scene.speaker_id) : 'narrator',
      text: scene.spoken_text,
      number: index + 1,
    }));
  }
  const fullScript = firstValueText(body.full_script, blueprint.full_script);
  if (fullScript.trim() === '') return [];
  return [{
    segment_id: 'full-script',
    speaker_id: 'narrator',
    start_seconds: 0,
    end_seconds: blueprint.target_duration_seconds,
    id: 'full-script',
    speaker: 'narrator',
    text: fullScript,
    number: 1,
  }];
}

function modelSpeakers(passages, units, blueprint) {
  const cast = asList(blueprint.cast);
  const speakers = [];
  for (const passage of passages) {
    let speaker = speakers.find((item) => item.id === passage.speaker);
    if (!speaker) {
      speaker = { id: passage.speaker, segments: [] };
      speakers.push(speaker);
    }
    speaker.segments.push(passage);
  }
  speakers.forEach((speaker, index) => {
    const member = cast.find((item) => item && String(item.character_id) === speaker.id);
    speaker.label = member?.role || (/narrator/i.test(speaker.id) ? 'Narrator' : `Speaker ${index + 1}`);
    speaker.voiceOnly = member?.presence_type === 'voice_only'
      || speaker.segments.every((passage) => isVoiceoverDelivery(passage));
    const perScene = asList(blueprint.scenes).map((scene) => units
      .filter((unit) => unit.speaker_id === speaker.id && unit.scene_number === num(scene?.scene_number) && !isBlank(unit.text))
      .map((unit) => unit.text)
      .join(' '));
    speaker.script = readingScript(perScene) || readingScript(speaker.segments.map((passage) => passage.text));
  });
  return speakers;
}

function audioReady(guide, provider, actual, passages, speakers) {
  if (actual || passages.length === 0) return true;
  const workflow = asObject(guide?.workflow_ui);
  const method = workflow.audio_method || (provider === 'capcut' ? 'upload' : 'platform');
  if (method === 'platform') return workflow.platform_audio_ready === true;
  const uploaded = asList(workflow.uploaded_audio);
  return provider !== 'capcut'
    && speakers.every((speaker) => uploaded.some((entry) => entry && entry.speaker_id === speaker.id));
}

function sceneModel(scene, index, context) {
  const { provider, mode, plans, prepared, units, references } = context;
  const number = present(scene.scene_number) && Number.isFinite(num(scene.scene_number)) ? num(scene.scene_number) : index + 1;
  const plan = plans.get(number) ?? {};
  const done = prepared.get(number) ?? null;
  const classification = scenePlan(scene, plan, provider === 'heygen' ? 'all_ai' : mode);
  const role = ROLES.includes(done?.visual_role) ? done.visual_role : classification.visualRole;
  let footage;
  if (role === 'graphic') footage = 'assemble';
  else if (provider === 'self_shoot') footage = 'record';
  else if (provider === 'heygen') footage = 'generate';
  else footage = done?.footage_source || classification.footageSource;
  const start = seconds(done && present(done.start_seconds) ? done.start_seconds : scene.start_seconds);
  const end = seconds(done && present(done.end_seconds) ? done.end_seconds : scene.end_seconds);
  const duration = done && present(done.duration) ? seconds(done.duration) : end - start;
  const notes = [];
  for (const note of [firstValueText(plan.transition_notes, plan.edit_notes), valueText(scene.editing_direction)]) {
    const text = note.replace(CONTINUOUS_TAKE, '').trim();
    if (text !== '' && !notes.includes(text)) notes.push(text);
  }
  const reference = savedSceneReference(references, number);
  return {
    ...scene,
    ...(done ?? {}),
    number,
    title: plan.title || plan.scene_label || scene.title || scene.scene_type || scene.purpose || `Scene ${number}`,
    role,
    roleLabel: ROLE_LABELS[role],
    footage,
    start,
    end,
    duration,
    visual: firstValueText(plan.visual_direction, plan.what_to_show, scene.visual_direction, scene.image_brief, scene.purpose),
    camera: firstValueText(plan.framing, plan.camera_framing, scene.camera_framing, scene.camera_direction, scene.framing),
    prompt: firstValueText(done?.motion_prompt, plan.scene_prompt, plan.motion_prompt, plan.b_roll_generation_prompt,
      scene.video_prompt, scene.generation_prompt, scene.image_prompt, plan.what_to_show, scene.visual_direction),
    script: units.filter((unit) => unit.scene_number === number && !isBlank(unit.text)).map((unit) => unit.text).join(' '),
    overlay: firstValueText(plan.on_screen_text, scene.on_screen_text),
    editNotes: notes.join('\n\n'),
    reference,
    referenceName: reference ? (plan.reference_filename || sceneReferenceName(number)) : null,
    placeholder: done?.placeholder ?? null,
    thumbnail: reference?.path || done?.preview || null,
  };
}

export function buildSceneModel(guide, blueprintRecord, preparedScenes = [], planEntries = []) {
  const record = asObject(guide);
  const body = asObject(record.guide);
  const blueprint = asObject(blueprintRecord?.blueprint);
  const provider = PROVIDERS[record.platform_key] ?? 'self_shoot';
  const mode = guideFootageMode(record);
  const planList = asList(planEntries).length > 0 ? asList(planEntries)
    : asList(body.scene_plan).length > 0 ? asList(body.scene_plan) : asList(body.scene_flow);
  const plans = byNumber(planList, (entry, index) => (present(entry.scene_number) ? num(entry.scene_number) : index + 1));
  const prepared = byNumber(asList(preparedScenes), (entry) => num(present(entry.scene_number) ? entry.scene_number : entry.number));
  const timeline = asList(blueprint.audio_timeline).length > 0 ? asList(blueprint.audio_timeline) : asList(body.audio_timeline);
  const passages = modelPassages(blueprint, body, timeline);
  const blueprintScenes = asList(blueprint.scenes).filter((scene) => scene && typeof scene === 'object');
  const speechBlueprint = blueprintScenes.length > 0 ? { ...blueprint, audio_timeline: timeline } : {};
  const units = sceneSpeechUnits(speechBlueprint, asObject(record.scene_workspace));
  const speakers = modelSpeakers(passages, units, blueprint);
  const actual = record.capcut?.job?.status === 'completed' && asList(preparedScenes).length > 0;
  const context = { provider, mode, plans, prepared, units, references: record.references };
  const scenes = blueprintScenes.map((scene, index) => sceneModel(scene, index, context));
  const script = readingScript(scenes.map((scene) => scene.script))
    || firstValueText(body.full_script, blueprint.full_script)
    || readingScript(passages.map((passage) => passage.text));
  const editing = asObject(body.editing);
  return {
    provider,
    mode,
    label: PROVIDER_LABELS[provider],
    actual,
    scenes,
    speakers,
    script,
    title: record.name || record.blueprint_title || blueprint.title || 'Production Guide',
    audioReady: audioReady(record, provider, actual, passages, speakers),
    duration: scenes.at(-1)?.end || seconds(blueprint.target_duration_seconds),
    music: firstValueText(editing.music_and_sound, editing.music, asObject(blueprint.audio_direction).music),
    checks: asList(body.final_checks),
  };
}
