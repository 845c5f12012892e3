// The workspace model of a guide: the base scene model joined with the guide's workspace
// record, its speech units and the last prepared job. Assembling it also brings the stored
// workspace up to date (layout markers, open panel, placeholders allowed, motion prompts, the
// music plan); the caller saves the guide afterwards. Fails only as the speech units do.

import { avatarCharacterModels } from './avatar-characters.js';
import { isVoiceoverDelivery } from './delivery.js';
import { sceneMotionPrompt } from './motion-prompt.js';
import { buildSceneModel } from './scene-model.js';
import {
  activeSceneAssets, asList, asObject, blueprintRecordingSections, ensureSceneInputs, isBlank, num,
  sceneSpeechUnits, speechSelection,
} from './shared-scene.js';
import { passagesOfScene, speechPassages } from './speech-passages.js';

const TABS = [['timeline', 'Build Your Video'], ['finish', 'Review & Send']];
const OPEN_PANELS = ['timeline', 'finish'];
const NO_MUSIC = /^(none|no music|not required)/i;

const present = (value) => value !== undefined && value !== null && value !== '';
const finite = (value) => {
  const n = num(value);
  return Number.isFinite(n) ? n : 0;
};
const sameNumber = (a, b) => num(a) === num(b);
const hasVideo = (asset) => Boolean(asset && asset.has_video === true);

/** The guide's prepared job and the scenes it prepared (none unless it completed). */
function preparedJob(guide) {
  const job = guide.platform_key === 'capcut' ? guide.capcut?.job : guide.local_media_job;
  if (!job || typeof job !== 'object') return { job: null, scenes: [] };
  return { job, scenes: job.status === 'completed' ? asList(job.result?.scenes) : [] };
}

// The filming brief reads every value as one line: lists joined by a space, objects by their
// instructions, description, text or notes.
function briefText(value) {
  if (typeof value === 'string') return value;
  if (Array.isArray(value)) return value.map(briefText).filter((text) => text.trim() !== '').join(' ');
  if (value && typeof value === 'object') {
    return firstBrief(value.instructions, value.description, value.text, value.notes);
  }
  return '';
}
function firstBrief(...values) {
  for (const value of values) {
    const text = briefText(value);
    if (text.trim() !== '') return text;
  }
  return '';
}

/** What to film for a scene: framing, setting, lighting, action, editing, delivery and the
 * smaller notes, each from the scene plan, the scene or the guide, else a suggested setup. */
export function sceneFilmingBrief(scene, plan, guideBody, blueprint) {
  const s = asObject(scene);
  const p = asObject(plan);
  const body = asObject(guideBody);
  const preRecord = asObject(body.pre_record);
  const presenter = asObject(body.presenter_direction);
  const summary = asObject(body.preparation_summary);
  const aspect = asObject(blueprint).aspect_ratio || '9:16';
  const editing = [];
  for (const text of [firstBrief(p.visual_direction, p.what_to_show) || briefText(s.visual), firstBrief(s.editNotes, s.editing_direction)]) {
    if (text.trim() !== '' && !editing.includes(text)) editing.push(text);
  }
  return {
    framing: firstBrief(p.framing, p.camera_framing, s.camera)
      || `Suggested setup: record ${aspect} with a steady camera. Keep the subject clearly in frame.`,
    setting: firstBrief(p.environment, s.environment, preRecord.background, summary.location, presenter.setting)
      || 'Suggested setup: use a quiet, uncluttered space that suits this scene.',
    lighting: firstBrief(p.lighting, s.lighting, preRecord.lighting)
      || 'Suggested setup: face a soft light; avoid a bright window behind you.',
    action: firstBrief(p.presenter_action, p.subject_actions, s.subject_actions, p.b_roll_film_direction, s.visual)
      || 'Keep the subject visible and follow the scene purpose.',
    show: '',
    editing: editing.join('\n\n'),
    delivery: firstBrief(p.delivery, s.delivery, presenter.delivery_style)
      || 'Suggested delivery: speak clearly at a natural pace. Leave a short pause before and after each take.',
    props: firstBrief(preRecord.props_and_product, summary.props_and_product),
    wardrobe: firstBrief(preRecord.clothing, presenter.wardrobe),
    movement: firstBrief(p.camera_movement, s.camera_movement),
    continuity: firstBrief(p.continuity_elements, presenter.continuity_notes),
  };
}

/** The recording whose frame stands for a creator scene that has no picture of its own:
 * {id, time} or null. */
export function recordingThumbnailSource(scene, workspace) {
  if (scene?.role !== 'creator') return null;
  const ws = asObject(workspace);
  const assets = asObject(ws.assets);
  for (const voice of asList(scene.voices)) {
    const speakerId = voice?.speaker?.id;
    const binding = asObject(asObject(ws.recordings)[speakerId]);
    const sections = asObject(binding.sections);
    const units = asList(voice.units);
    const sectionUnit = units.find((unit) => present(unit.section_id) && present(sections[unit.section_id]));
    let source = sectionUnit ? sections[sectionUnit.section_id] : asObject(binding.scenes)[scene.number];
    source = present(source) ? asObject(source) : null;
    let candidate = (source && assets[source.asset_uuid]) || assets[binding.full_asset];
    if (!candidate) {
      for (const unit of units) {
        const found = assets[speechSelection(ws, unit.speaker_id, unit.scene_number, unit.section_id, unit.key).asset_uuid];
        if (hasVideo(found)) {
          candidate = found;
          break;
        }
      }
    }
    if (!candidate) candidate = assets[speechSelection(ws, speakerId, scene.number).asset_uuid];
    if (hasVideo(candidate)) return { id: candidate.asset_uuid, time: source ? 0 : scene.start };
  }
  const full = assets[ws.full_visual_asset];
  if (hasVideo(full)) return { id: full.asset_uuid, time: scene.start };
  return null;
}

function migrate(ws, { avatarTab, recordMyself }) {
  if (!ws.ui || typeof ws.ui !== 'object') ws.ui = {};
  if (!ws.recordings || typeof ws.recordings !== 'object') ws.recordings = {};
  ws.allow_uncertain = true;
  for (const entry of Object.values(asObject(ws.avatar_setup))) {
    if (entry && typeof entry === 'object') delete entry.voice_name;
  }
  const ui = ws.ui;
  if (!present(ws.reference_decision)) ws.reference_decision = 'pending';
  if (ui.reference_prompt_version !== 3) {
    ws.reference_decision = 'pending';
    ui.reference_prompt_version = 3;
  }
  const markers = [['layout_version', 2, true], ['avatar_tab_version', 1, avatarTab],
    ['creator_workflow_version', 1, recordMyself], ['build_layout_version', 1, true]];
  let moved = false;
  for (const [field, value, applies] of markers) {
    if (applies && ui[field] !== value) {
      ui[field] = value;
      moved = true;
    }
  }
  if (moved || !OPEN_PANELS.includes(ui.panel)) ui.panel = 'timeline';
}

function speakerKind(speaker, { capcut, mode, selfShoot, cast }) {
  if (capcut && mode === 'record_myself'
    && cast.some((member) => member && String(member.character_id) === speaker.id && member.presence_type === 'visible_person')) {
    return 'Creator';
  }
  if (speaker.voiceOnly) return 'Narrator';
  if (mode === 'record_myself' || selfShoot) return 'Creator';
  return 'Creator / avatar';
}

function firstVideoOfBindings(ws) {
  const assets = asObject(ws.assets);
  for (const binding of Object.values(asObject(ws.speakers))) {
    const b = asObject(binding);
    const ids = [b.full_asset, ...Object.values(asObject(b.scenes)).map((source) => asObject(source).asset_uuid)];
    for (const id of ids) if (hasVideo(assets[id])) return assets[id];
  }
  return null;
}

function musicPlan(ws, direction) {
  if (ws.music && typeof ws.music === 'object') return ws.music;
  const prompt = typeof direction === 'string' ? direction : '';
  ws.music = { required: prompt.trim() !== '' && !NO_MUSIC.test(prompt.trim()), prompt };
  return ws.music;
}

export function buildSceneWorkspace(guide, blueprintRecord, planEntries = []) {
  const record = asObject(guide);
  const blueprint = asObject(blueprintRecord?.blueprint);
  const { job, scenes: prepared } = preparedJob(record);
  const modelGuide = prepared.length > 0 ? { ...record, capcut: { ...asObject(record.capcut), job } } : record;
  const base = buildSceneModel(modelGuide, blueprintRecord, prepared, planEntries);
  const ws = ensureSceneInputs(record, base);
  const hasScenes = asList(blueprint.scenes).some((scene) => scene && typeof scene === 'object');
  const units = hasScenes ? sceneSpeechUnits(blueprint, ws) : [];
  const capcut = record.platform_key === 'capcut';
  const mode = base.mode || (base.provider === 'heygen' ? 'all_ai' : 'record_myself');
  const hasAvatarTab = capcut && mode === 'all_ai';
  migrate(ws, { avatarTab: hasAvatarTab, recordMyself: mode === 'record_myself' });

  const context = { capcut, mode, selfShoot: base.provider === 'self_shoot', cast: asList(blueprint.cast) };
  const spoken = units.filter((unit) => !isBlank(unit.text));
  const speakers = base.speakers.map((speaker) => {
    const own = spoken.filter((unit) => unit.speaker_id === speaker.id);
    const rows = base.scenes
      .map((scene) => ({ scene, units: own.filter((unit) => sameNumber(unit.scene_number, scene.number)) }))
      .filter(({ units: list }) => list.length > 0)
      .map(({ scene, units: list }) => ({
        scene_number: scene.number, title: scene.title, units: list, text: list.map((unit) => unit.text).join(' '),
      }));
    return {
      ...speaker,
      kind: speakerKind(speaker, context),
      binding: asObject(ws.speakers)[speaker.id] ?? { scenes: {} },
      rows,
    };
  });

  const assets = asObject(ws.assets);
  // Only a prepared job's scenes name their source by its place among the active assets.
  let activeIds = null;
  const activeAsset = (index) => assets[(activeIds ??= hasScenes ? activeSceneAssets(ws, blueprint).ids : [])[index]];
  const fullRecording = (ws.full_visual_asset && assets[ws.full_visual_asset]) || firstVideoOfBindings(ws);
  const preparedByNumber = (number) => prepared.find((entry) => entry && sameNumber(entry.scene_number, number)) ?? null;
  const scenes = base.scenes.map((scene) => {
    const selection = asObject(ws.visuals)[scene.number] ?? { kind: 'auto' };
    const asset = selection.asset_uuid ? assets[selection.asset_uuid] ?? null : null;
    const actual = preparedByNumber(scene.number);
    const voices = speakers
      .map((speaker) => {
        const row = speaker.rows.find((item) => sameNumber(item.scene_number, scene.number));
        return row ? { ...row, speaker } : null;
      })
      .filter(Boolean);
    const visualInput = asObject(actual?.visual_input);
    let picture = null;
    if (actual && present(visualInput.source_index)) {
      const candidate = activeAsset(num(visualInput.source_index));
      if (hasVideo(candidate)) picture = candidate;
    }
    if (!picture && hasVideo(asset)) picture = asset;
    const thumbnailTime = picture
      ? Math.min(Math.max(0, finite(picture.duration_seconds) - 0.05), finite(visualInput.source_start) + finite(actual?.duration) / 2)
      : 0;
    let thumbnail = scene.thumbnail;
    if (asset && asset.has_image === true && asset.has_video !== true) thumbnail = asset.path;
    else if (asset?.creator_reference?.path) thumbnail = asset.creator_reference.path;
    return {
      ...scene,
      roleLabel: scene.role === 'creator' ? 'Creator footage' : scene.roleLabel,
      selection,
      asset,
      actual,
      voices,
      fullRecording,
      thumbnail,
      thumbnailAsset: picture ? picture.asset_uuid : null,
      thumbnailTime,
      recordingUploaded: false,
    };
  });

  for (const scene of scenes) {
    if (scene.thumbnailAsset || scene.asset) continue;
    const source = recordingThumbnailSource(scene, ws);
    if (!source) continue;
    scene.thumbnail = null;
    scene.thumbnailAsset = source.id;
    scene.thumbnailTime = Math.max(0, Math.min(finite(assets[source.id]?.duration_seconds) - 0.05, finite(source.time)));
    scene.recordingUploaded = true;
    if (mode === 'record_myself') scene.footage = 'record';
  }

  const sections = blueprintRecordingSections(blueprint);
  for (const speaker of speakers) {
    speaker.sections = sections
      .filter((section) => section.speaker_id === speaker.id)
      .map((section) => {
        const own = spoken.filter((unit) => unit.speaker_id === speaker.id && unit.section_id === section.section_id);
        const numbers = [];
        for (const unit of own) if (!numbers.some((n) => sameNumber(n, unit.scene_number))) numbers.push(unit.scene_number);
        return { ...section, script: own.map((unit) => unit.text).join(' '), visual_scene_numbers: numbers };
      })
      .filter((section) => section.script.trim() !== '');
  }

  const aspectRatio = blueprint.aspect_ratio || '9:16';
  const planOf = (number) => asList(planEntries).find((entry, index) => entry && typeof entry === 'object'
    && (present(entry.scene_number) ? sameNumber(entry.scene_number, number) : index + 1 === number)) ?? {};
  const prompts = {};
  const passages = speechPassages(units);
  for (const scene of scenes) {
    if (mode === 'record_myself' && scene.role === 'creator') scene.footage = 'record';
    scene.speechPassages = passagesOfScene(passages, scene.number);
    scene.recordScript = scene.speechPassages
      .filter((passage) => passage.units.some((unit) => sameNumber(unit.scene_number, scene.number) && !isVoiceoverDelivery(unit)))
      .map((passage) => passage.text)
      .join(' ');
    const plan = planOf(scene.number);
    scene.filming = sceneFilmingBrief(scene, plan, record.guide, blueprint);
    scene.prompt = sceneMotionPrompt(scene, plan, scene.duration, aspectRatio);
    scene.referenceError = asObject(asObject(record.references).scene_errors)[scene.number] ?? '';
    scene.original = null;
    prompts[scene.number] = scene.prompt;
  }
  ws.motion_prompts = prompts;

  const model = {
    ...base,
    inputs: ws,
    units,
    job,
    actual: prepared.length > 0,
    mode,
    speakers,
    scenes,
    hasAvatarTab,
    tabs: TABS.map((tab) => [...tab]),
    aspectRatio,
  };
  model.avatars = avatarCharacterModels(record, blueprintRecord, model);
  model.hasAudioTab = mode === 'all_ai' && speakers.length > 0;
  model.musicPlan = musicPlan(ws, base.music);
  return model;
}
