// The CapCut draft: tracks, materials and text cards built on the draft
// templates, then the project files, the cover and the instructions written
// into the Payload folder.

import { num, asList, asObject, isBlank, structuredCopy as copy } from './scene-inputs.mjs';
import { wrapText } from './text-layout.mjs';
import { join, readJson, save } from './job-files.mjs';

const CANVASES = { '9:16': [1080, 1920], '16:9': [1920, 1080], '1:1': [1080, 1080] };

const newId = () => crypto.randomUUID().toUpperCase();
const uniqueId = () => crypto.randomUUID().replace(/-/g, '');

export class Draft {
  constructor(jobDir, ratio) {
    const templates = join(jobDir, 'templates');
    this.sample = readJson(join(templates, 'sample.json'));
    this.textTemplate = readJson(join(templates, 'text.json'));
    const empty = readJson(join(templates, 'empty.json'));
    this.now = Date.now() * 1000;
    this.nowSeconds = Math.floor(this.now / 1_000_000);
    this.projectId = newId();
    this.timelineId = newId();
    this.projectRecordId = newId();
    this.name = `Kelvaro ${this.projectId.slice(0, 8)}`;
    this.ratio = ratio;
    [this.width, this.height] = CANVASES[ratio];
    this.entries = [];
    const draft = empty;
    draft.id = this.timelineId;
    draft.name = this.name;
    draft.create_time = 0;
    draft.update_time = 0;
    draft.path = '';
    draft.fps = 30;
    draft.canvas_config = { ...asObject(draft.canvas_config), ratio, width: this.width, height: this.height };
    draft.tracks = [];
    for (const key of Object.keys(asObject(draft.materials))) if (Array.isArray(draft.materials[key])) draft.materials[key] = [];
    this.content = draft;
    const sampleTracks = asList(this.sample.tracks);
    this.videoSegmentTemplate = sampleTracks[2].segments[0];
    this.audioSegmentTemplate = sampleTracks[3].segments[0];
    this.videoMaterialTemplate = this.sample.materials.videos[1];
    this.audioMaterialTemplate = this.sample.materials.audios[0];
  }

  track(type, name) {
    const track = { id: newId(), type, name, segments: [], flag: 0, attribute: 0, is_default_name: false };
    this.content.tracks.push(track);
    return track;
  }

  material(fileName, kind, duration, width = 0, height = 0) {
    const material = copy(kind === 'video' ? this.videoMaterialTemplate : this.audioMaterialTemplate);
    material.id = newId();
    material.unique_id = uniqueId();
    material.path = `__PROJECT_FOLDER__/Media/${fileName}`;
    material.material_name = fileName;
    material.name = fileName;
    material.duration = duration;
    material.local_material_id = newId();
    material.has_audio = false;
    material.width = width;
    material.height = height;
    if (kind === 'audio') {
      material.type = 'extract_music';
      material.music_id = newId();
    }
    this.content.materials[kind === 'video' ? 'videos' : 'audios'].push(material);
    this.entries.push({
      ai_group_type: '', create_time: this.nowSeconds, duration, enter_from: 0, extra_info: fileName,
      file_Path: material.path, height, id: material.local_material_id, import_time: this.nowSeconds,
      import_time_ms: this.now, item_source: 1, material_color_tag: '', md5: '',
      metetype: kind === 'video' ? 'video' : 'music', roughcut_time_range: { start: 0, duration },
      sub_time_range: { start: -1, duration: -1 }, type: 0, width,
    });
    return material;
  }

  segment(track, material, start, duration, kind) {
    const template = kind === 'video' ? this.videoSegmentTemplate : this.audioSegmentTemplate;
    const segment = copy(template);
    segment.id = newId();
    segment.material_id = material.id;
    segment.source_timerange = { start: 0, duration };
    segment.target_timerange = { start, duration };
    segment.volume = kind === 'video' ? 0 : 1;
    segment.render_index = 0;
    segment.track_render_index = 0;
    this.dependencies(template, segment);
    track.segments.push(segment);
    return segment;
  }

  dependencies(template, segment) {
    segment.extra_material_refs = [];
    const lists = asObject(this.sample.materials);
    for (const ref of asList(template.extra_material_refs)) {
      for (const [listName, list] of Object.entries(lists)) {
        const found = asList(list).find((m) => m && m.id === ref);
        if (!found) continue;
        const material = copy(found);
        material.id = newId();
        if (listName === 'audio_fades') {
          material.fade_in_duration = 0;
          material.fade_out_duration = 0;
        }
        if (!Array.isArray(this.content.materials[listName])) this.content.materials[listName] = [];
        this.content.materials[listName].push(material);
        segment.extra_material_refs.push(material.id);
        break;
      }
    }
  }

  text(track, text, start, duration, cardKind) {
    if (!(duration > 0) || isBlank(text)) return;
    const caption = cardKind === 'caption';
    const wrapped = wrapText(text, caption ? 30 : 32).join('\n');
    const material = copy(this.textTemplate.material);
    const content = JSON.parse(material.content);
    for (const style of asList(content.styles)) {
      style.fill = { alpha: 1, content: { render_type: 'solid', solid: { alpha: 1, color: [1, 1, 1] } } };
      style.range = [0, [...wrapped].length];
      style.size = caption ? 10 : 12;
      style.bold = true;
      style.italic = false;
      style.underline = false;
      style.strokes = [{ content: { solid: { alpha: 1, color: [0, 0, 0] } }, width: 0.065 }];
    }
    content.text = wrapped;
    material.id = newId();
    material.content = JSON.stringify(content);
    material.alignment = 1;
    material.line_spacing = 0.06;
    material.line_feed = 1;
    material.line_max_width = 0.8;
    material.force_apply_line_max_width = true;
    const speed = { id: newId(), type: 'speed', mode: 0, speed: 1, curve_speed: null };
    const segment = copy(this.textTemplate.segment);
    segment.id = newId();
    segment.material_id = material.id;
    segment.target_timerange = { start, duration };
    segment.extra_material_refs = [speed.id];
    segment.group_id = '';
    segment.render_index = caption ? 14000 : 15000;
    segment.clip = asObject(segment.clip);
    segment.clip.transform = { x: 0, y: caption ? -0.62 : 0.6 };
    segment.clip.scale = { x: 1, y: 1 };
    this.content.materials.texts.push(material);
    this.content.materials.speeds.push(speed);
    track.segments.push(segment);
  }
}

export function canvasRatio(blueprint) {
  const ratio = blueprint?.aspect_ratio || blueprint?.creative_direction?.aspect_ratio || '9:16';
  return Object.hasOwn(CANVASES, ratio) ? ratio : '9:16';
}

export function firstText(...values) {
  return values.find((v) => typeof v === 'string' && v.trim() !== '');
}

export function writeProject(jobDir, payload, draft, tools, timeline) {
  const templates = join(jobDir, 'templates');
  const timelineDir = join(payload, 'Timelines', draft.timelineId);
  save(join(payload, 'draft_content.json'), draft.content);
  save(join(timelineDir, 'draft_content.json'), draft.content);

  const meta = readJson(join(templates, 'meta.json'));
  meta.draft_id = draft.projectId;
  meta.draft_name = draft.name;
  meta.draft_fold_path = '__PROJECT_FOLDER__';
  meta.draft_root_path = '__PROJECTS_ROOT__';
  meta.tm_draft_create = draft.now;
  meta.tm_draft_modified = draft.now;
  meta.tm_duration = draft.content.duration;
  let size = 0;
  for (const item of Deno.readDirSync(join(payload, 'Media'))) size += Deno.statSync(join(payload, 'Media', item.name)).size;
  meta.draft_timeline_materials_size_ = size;
  for (const entry of asList(meta.draft_materials)) entry.value = [];
  if (asList(meta.draft_materials).length) meta.draft_materials[0].value = draft.entries;
  save(join(payload, 'draft_meta_info.json'), meta);

  const project = readJson(join(templates, 'project.json'));
  project.id = draft.projectRecordId;
  project.main_timeline_id = draft.timelineId;
  project.create_time = draft.now;
  project.update_time = draft.now;
  project.timelines = [{ create_time: draft.now, id: draft.timelineId, is_marked_delete: false, name: draft.name, update_time: draft.now }];
  save(join(payload, 'Timelines', 'project.json'), project);

  save(join(payload, 'timeline_layout.json'), {
    dockItems: [{ dockIndex: 0, ratio: 1, timelineIds: [draft.timelineId], timelineNames: [draft.name] }],
    layoutOrientation: 1,
  });

  const attachments = readJson(join(templates, 'attachments.json'));
  for (const [relative, value] of Object.entries(attachments)) {
    save(join(payload, relative), value);
    save(join(timelineDir, relative), value);
  }

  const first = draft.content.materials.videos[0];
  const cover = join(payload, 'draft_cover.jpg');
  tools.ff(['-i', join(payload, 'Media', first.material_name), '-frames:v', '1', '-vf', 'scale=270:480:force_original_aspect_ratio=decrease', cover]);
  Deno.copyFileSync(cover, join(timelineDir, 'draft_cover.jpg'));

  Deno.writeTextFileSync(join(payload, 'draft_settings'),
    `[General]\ndraft_create_time=${draft.nowSeconds}\ndraft_last_edit_time=${draft.nowSeconds}\n`);

  save(join(payload, 'Scene-Instructions.json'), timeline);
  Deno.writeTextFileSync(join(payload, 'Instructions.txt'), instructions(timeline, draft.ratio));
}

function instructions(timeline, ratio) {
  const lines = ['Kelvaro — CapCut instructions'];
  if (asList(timeline.recording_layers).length) {
    lines.push('CONTINUOUS RECORDING: The Creator recording track remains underneath B-roll and graphics. Replace numbered clips on the B-roll and graphics track, or delete them to reveal your original performance. Do not insert extra timeline time. The prepared voice continues underneath; keep replacement video audio muted.');
  }
  if (asList(timeline.review_source_ids).length) {
    lines.push('FULL RECORDINGS: Intact recordings are included in CapCut Import/Media as FULL_RECORDING_*. Use them when adjusting suggested scene boundaries.');
  }
  for (const warning of asList(timeline.warnings)) lines.push(`Scene ${warning.scene_number}: ${warning.reason}`);
  lines.push('TEXT: Speech captions and Headlines and callouts are separate editable text tracks. Delete individual text clips, or select all clips on either named track and delete them to remove that text category. Text is not burned into your video.');
  lines.push('Record, create or generate each missing visual as instructed and replace its numbered placeholder in CapCut. Keep the prepared narration. Trim longer results; extend/regenerate shorter ones without truncating speech. AI speakers require a compatible lip-sync workflow. Replace MUSIC_PLACEHOLDER.wav with your chosen music when included. No sound-effect tracks are added.');
  lines.push('');
  timeline.scenes.forEach((scene, i) => {
    if (scene.placeholder === null || scene.placeholder === undefined) return;
    const onScreen = Array.isArray(scene.on_screen_text) ? scene.on_screen_text.join(',') : scene.on_screen_text;
    lines.push(
      '='.repeat(64),
      `Scene ${num(scene.scene_number ?? i + 1)}: ${scene.placeholder}`,
      `Duration: ${num(scene.duration).toFixed(3)} seconds; ${ratio}`,
      `Reference: ${scene.reference_filename ?? 'No image required'}`,
      `Footage source: ${scene.footage_source}`,
      '',
      'BEGIN VIDEO PROMPT — copy only the text between these markers',
      '',
      scene.motion_prompt ?? '',
      '',
      'END VIDEO PROMPT',
      '',
      'PRODUCTION NOTES — do not paste into the video generator',
      `Script: ${firstText(scene.narration_text, scene.spoken_text) ?? '(no speech planned)'}`,
      `Exact on-screen text: ${onScreen === undefined || onScreen === null || onScreen === '' ? '(none)' : onScreen}`,
      `Editing: ${scene.editing_notes}`,
      `Audio: ${scene.audio_instructions}`,
      '',
    );
  });
  return lines.join('\n');
}
