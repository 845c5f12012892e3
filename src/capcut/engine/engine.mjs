// The preparation engine: aligns the user's recordings to the script, renders
// clips, captions and placeholders with ffmpeg and writes a CapCut draft into
// the job folder. Run as a program it performs one build:
//   engine.mjs <input.json> <job folder>
// Loaded as a module it only offers its operations: the speech tokens and the
// alignments (re-exported from script-alignment.mjs) and the build. The
// alignment, the media tools and the draft writing live in sibling modules.

import { num, asList, asObject, roundHalfUp } from './scene-inputs.mjs';
import { captionSpellings } from './recording-alignment.mjs';
import { scenePlan } from './capcut-planning.mjs';
import { captionGroups, plannedTextEvents } from './text-layout.mjs';
import { recordingLayers } from './recording-layers.mjs';
import { align, alignAudioTimeline, alignSceneInputs, guideEntry } from './script-alignment.mjs';
import { join, save, exists, progress, writeAll } from './job-files.mjs';
import { argumentText, MediaTools } from './media-tools.mjs';
import { Draft, canvasRatio, firstText, writeProject } from './capcut-draft.mjs';

export { tokens, findSpeech, align, alignAudioTimeline, alignSceneInputs } from './script-alignment.mjs';

const UNLINKED_SHOT = 'This recorded shot has no linked narration timing. Review its scene/audio links before preparation.';
const CAPTION_WARNING = 'Review speech captions against the recording in CapCut. Name spellings use approved-script hints; other wording differences remain as transcribed. The recording and word timing are unchanged.';

const micros = (seconds) => roundHalfUp(seconds * 1_000_000);

// ---------------------------------------------------------------- build

const pad3 = (n) => String(n).padStart(3, '0');
const fileSafe = (text) => String(text).replace(/[^A-Za-z0-9_-]/g, '_');
const SCENE_PROMPT = /^Scene \d+ · [\d.]+ seconds/;

function canvasFilter(width, height) {
  return `scale=${width}:${height}:force_original_aspect_ratio=decrease,pad=${width}:${height}:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=30`;
}

function partsOf(scene, duration) {
  const parts = asList(scene.source_parts);
  if (parts.length) return parts;
  return [{ source_index: scene.source_index, source_start: num(scene.source_start), duration }];
}

function chooseAlignment(input) {
  const blueprint = input.blueprint;
  const plan = input.media_plan;
  if (plan && plan.active === true) return alignSceneInputs(blueprint, input.sources, plan, input.mode, input.guide);
  return alignAudioTimeline(blueprint, input.sources, input.mode) ?? align(blueprint.scenes, input.sources, input.mode);
}

export function build(input, jobDir) {
  if (!input.blueprint || typeof input.blueprint !== 'object') throw new TypeError('The engine input has no blueprint object.');
  if (!input.guide || typeof input.guide !== 'object') throw new TypeError('The engine input has no guide object.');
  const blueprint = input.blueprint;
  const guide = input.guide;
  const mode = input.mode;
  const sources = asList(input.sources);
  const plan = asObject(input.media_plan);

  // 1-3. Alignment.
  const timeline = chooseAlignment(input);
  Deno.mkdirSync(jobDir, { recursive: true });
  save(join(jobDir, 'alignment.json'), timeline);
  if (timeline.status !== 'ready') return timeline;

  // 4. Recorded shots that received no speech interval.
  const unlinked = [];
  timeline.scenes.forEach((scene, index) => {
    if (Array.isArray(scene.audio_parts) || scene.source_index !== null) return;
    const number = scene.scene_number ?? index + 1;
    if (scenePlan(scene, guideEntry(guide, num(number)), mode).requiresPlaceholder) return;
    unlinked.push({ scene_number: number, script: typeof scene.spoken_text === 'string' ? scene.spoken_text : '', reason: UNLINKED_SHOT });
  });
  if (unlinked.length) {
    timeline.status = 'needs_recording';
    timeline.missing = unlinked;
    save(join(jobDir, 'alignment.json'), timeline);
    return timeline;
  }

  // 5. The project folder is never reused.
  const payload = join(jobDir, 'Payload');
  if (exists(payload)) throw new Error('Prepared project folder already exists. Start a new preparation.');
  const media = join(payload, 'Media');
  Deno.mkdirSync(media, { recursive: true });
  const mediaPath = (name) => join(media, name);

  // 6. Draft set-up and tracks.
  const ratio = canvasRatio(blueprint);
  const draft = new Draft(jobDir, ratio);
  const { width, height } = draft;
  const filter = canvasFilter(width, height);
  const tools = new MediaTools(input, jobDir);
  const recordMyself = mode === 'record_myself';
  const mainTrack = draft.track('video', recordMyself ? 'Creator recording — underlying performance' : 'Scenes');
  const overlayTrack = recordMyself ? draft.track('video', 'B-roll and graphics — replace or delete') : null;
  const narrationTrack = draft.track('audio', 'Narration');
  const captionTrack = draft.track('text', 'Speech captions — delete to remove');
  const headlineTrack = draft.track('text', 'Headlines and callouts — delete to remove');
  const speakerTracks = new Map();
  const trackFor = (speaker) => {
    if (speakerTracks.has(speaker)) return speakerTracks.get(speaker);
    let track;
    if (speakerTracks.size === 0) {
      track = narrationTrack;
      track.name = speaker;
    } else {
      track = draft.track('audio', speaker);
    }
    speakerTracks.set(speaker, track);
    return track;
  };
  const placePicture = (track, file, start, duration) => {
    const material = draft.material(file, 'video', duration, width, height);
    return draft.segment(track, material, start, duration, 'video');
  };
  const placeSound = (track, file, start, duration) => {
    const material = draft.material(file, 'audio', duration);
    return draft.segment(track, material, start, duration, 'audio');
  };

  // 7. Continuous creator recording.
  const spans = recordingLayers(timeline.scenes, sources, mode);
  timeline.recording_layers = spans;
  spans.forEach((span, i) => {
    progress(`Preparing continuous creator recording ${i + 1}/${spans.length}…`);
    const file = `CREATOR_RECORDING_${pad3(i + 1)}.mp4`;
    const source = sources[span.source_index];
    tools.ff([
      '-ss', span.source_start, '-t', Math.min(span.source_duration, num(source.duration) - span.source_start), '-i', source.path,
      '-t', span.duration, '-vf', `${filter},tpad=stop_mode=clone:stop_duration=${argumentText(span.duration)},setpts=PTS-STARTPTS`,
      '-an', '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '20', '-threads', '2', '-pix_fmt', 'yuv420p', mediaPath(file),
    ]);
    span.filename = file;
    placePicture(mainTrack, file, micros(span.start), micros(span.duration));
  });

  // 8. Scenes.
  const context = asList(blueprint.audio_timeline).map((p) => p?.text).filter((t) => typeof t === 'string').join(' ');
  const blueprintScenes = asList(blueprint.scenes);
  let total = 0;
  timeline.scenes.forEach((scene, i) => {
    const number = num(scene.scene_number ?? i + 1);
    const entry = guideEntry(guide, number);
    const D = num(scene.duration);
    const U = Math.max(1, micros(D));
    const start = total;
    total += U;
    scene.start_seconds = start / 1_000_000;
    scene.end_seconds = total / 1_000_000;
    const planned = scenePlan(scene, entry, mode);
    scene.visual_role = planned.visualRole;
    scene.footage_source = planned.footageSource;
    const sceneInputs = Array.isArray(scene.audio_parts);
    const generated = sceneInputs ? !scene.visual_input : planned.requiresPlaceholder;
    const visualChoice = asObject(asObject(plan.visuals)[number] ?? asObject(plan.visuals)[String(number)]);
    const baseOnly = scene.recording_base_available === true && scene.visual_role === 'creator' && !visualChoice.asset_uuid &&
      [undefined, null, '', 'auto', 'recording'].includes(visualChoice.kind);
    if (sceneInputs) {
      scene.footage_source = scene.visual_input ? 'record'
        : scene.visual_kind === 'assemble' || scene.visual_kind === 'graphic' ? 'assemble' : 'generate';
    }
    const prefix = `S${pad3(number)}`;
    const pictureFile = scene.footage_source === 'assemble' ? `${prefix}_GRAPHIC.mp4` : generated ? `${prefix}_GENERATE.mp4` : `${prefix}_CREATOR.mp4`;
    scene.visual_filename = pictureFile;
    progress(`Preparing scene ${i + 1}/${timeline.scenes.length} locally…`);

    // Picture.
    if (baseOnly) {
      const span = spans.find((s) => s.scene_numbers.includes(scene.scene_number) || s.scene_numbers.some((n) => num(n) === number));
      scene.visual_filename = span.filename;
      scene.visual_file_duration = span.duration;
      scene.visual_layer = 'recording';
    } else {
      const output = mediaPath(pictureFile);
      if (generated) {
        const args = ['-f', 'lavfi', '-i', `color=c=0x193846:s=${width}x${height}:r=30`, '-t', D];
        if (exists(join(jobDir, 'placeholder-font.ttf'))) {
          args.push('-vf', `drawtext=fontfile=placeholder-font.ttf:text='SCENE ${number} - REPLACE':fontsize=48:fontcolor=white:x=(w-tw)/2:y=(h-th)/2`);
        }
        args.push('-an', '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '28', '-threads', '2', '-pix_fmt', 'yuv420p', output);
        tools.ff(args);
      } else if (scene.visual_input) {
        const visual = scene.visual_input;
        const source = sources[visual.source_index];
        if (visual.is_image) {
          tools.ff(['-loop', '1', '-i', source.path, '-t', D, '-vf', filter, '-an', '-c:v', 'libx264', '-preset', 'veryfast', '-threads', '2', '-pix_fmt', 'yuv420p', output]);
        } else {
          const available = num(source.duration) - num(visual.source_start);
          if (available <= 0.01) throw new Error(`Scene ${number}: recording is too short at this position.`);
          scene.visual_extended = available < D;
          tools.ff([
            '-ss', num(visual.source_start), '-i', source.path, '-t', D,
            '-vf', `${filter},tpad=start_mode=clone:start_duration=${argumentText(num(visual.lead_silence) || 0)},tpad=stop_mode=clone:stop_duration=${argumentText(D)},setpts=PTS-STARTPTS`,
            '-an', '-c:v', 'libx264', '-preset', 'veryfast', '-threads', '2', '-pix_fmt', 'yuv420p', output,
          ]);
        }
      } else {
        const parts = partsOf(scene, D);
        const args = [];
        for (const part of parts) args.push('-ss', num(part.source_start), '-t', num(part.duration), '-i', sources[part.source_index].path);
        const graph = parts.map((_, k) => `[${k}:v]${filter},setpts=PTS-STARTPTS[v${k}]`);
        graph.push(`${parts.map((_, k) => `[v${k}]`).join('')}concat=n=${parts.length}:v=1:a=0[out]`);
        args.push('-filter_complex', graph.join(';'), '-map', '[out]', '-an', '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '20', '-threads', '2', '-pix_fmt', 'yuv420p', output);
        tools.ff(args);
      }
      if (scene.recording_base_available === true) {
        const segment = placePicture(overlayTrack ?? mainTrack, pictureFile, start, U);
        segment.render_index = 100;
        segment.track_render_index = 1;
        scene.visual_layer = 'overlay';
      } else {
        placePicture(mainTrack, pictureFile, start, U);
        scene.visual_layer = 'main';
      }
    }

    // Sound.
    if (sceneInputs) {
      scene.audio_files = [];
      scene.audio_parts.forEach((part, k) => {
        const partMicros = micros(part.duration);
        // A placeholder cut to nothing by the scene's end has no sound to make.
        if (partMicros <= 0) return;
        const file = `${prefix}_${fileSafe(part.speaker_id)}_${part.placeholder ? 'AUDIO_PLACEHOLDER' : 'SPEECH'}_${k}.wav`;
        if (part.placeholder) {
          tools.ff(['-f', 'lavfi', '-i', 'anullsrc=r=48000:cl=mono', '-t', part.duration, '-c:a', 'pcm_s16le', mediaPath(file)]);
        } else {
          tools.ff(['-ss', part.source_start, '-i', sources[part.source_index].path, '-t', part.duration, '-vn', '-af', 'aresample=48000,aformat=channel_layouts=mono,apad', '-c:a', 'pcm_s16le', mediaPath(file)]);
        }
        placeSound(trackFor(String(part.speaker_id)), file, start + micros(part.target_start), partMicros);
        scene.audio_files.push({ speaker_id: part.speaker_id, filename: file, placeholder: part.placeholder === true });
      });
    } else if (scene.source_index !== null && scene.source_index !== undefined) {
      const file = `${prefix}_NARRATION.wav`;
      const parts = partsOf(scene, D);
      const args = [];
      for (const part of parts) args.push('-ss', num(part.source_start), '-t', num(part.duration), '-i', sources[part.source_index].path);
      const graph = parts.map((_, k) => `[${k}:a]aresample=48000,aformat=channel_layouts=mono,asetpts=PTS-STARTPTS[a${k}]`);
      graph.push(`${parts.map((_, k) => `[a${k}]`).join('')}concat=n=${parts.length}:v=0:a=1[out]`);
      args.push('-filter_complex', graph.join(';'), '-map', '[out]', '-vn', '-c:a', 'pcm_s16le', mediaPath(file));
      tools.ff(args);
      placeSound(narrationTrack, file, start, U);
    }

    // Caption check and caption cards.
    const bpScene = asObject(blueprintScenes[i]);
    const check = captionSpellings(asList(scene.caption_words), typeof bpScene.spoken_text === 'string' ? bpScene.spoken_text : '', context);
    scene.caption_review = check.reviewRequired;
    scene.caption_corrections = check.corrections;
    if (check.words.length && check.reviewRequired) {
      if (!Array.isArray(timeline.warnings)) timeline.warnings = [];
      timeline.warnings.push({ scene_number: scene.scene_number ?? i + 1, reason: CAPTION_WARNING });
    }
    let captionWords = check.words;
    if (!Array.isArray(scene.narration_segments) && captionWords.length === 0) {
      const spoken = String(scene.spoken_text ?? '').trim().split(/\s+/u).filter(Boolean);
      captionWords = spoken.map((word, j) => ({ word, start: (D * j) / spoken.length, end: (D * (j + 1)) / spoken.length }));
    }
    for (const group of captionGroups(captionWords)) {
      const a = micros(group[0].start);
      const b = micros(group[group.length - 1].end);
      draft.text(captionTrack, group.map((w) => w.word).join(' '), start + a, b - a, 'caption');
    }

    // Headline and callout cards.
    scene.on_screen_text = entry.on_screen_text !== undefined && entry.on_screen_text !== null ? entry.on_screen_text : scene.on_screen_text ?? null;
    scene.editing_notes = firstText(entry.edit_notes, scene.editing_direction) ?? '';
    scene.editing_overlays = [entry.editing_overlays, scene.editing_overlays, []].find((v) => v !== undefined && v !== null);
    const plannedScene = { ...scene, start_seconds: num(bpScene.start_seconds), end_seconds: num(bpScene.end_seconds) };
    scene.text_events = plannedTextEvents(plannedScene, entry, D, blueprint);
    for (const card of scene.text_events) {
      draft.text(headlineTrack, card.text, start + micros(card.start), micros(card.duration), 'headline');
    }

    // Notes for the user.
    scene.placeholder = generated && !baseOnly ? pictureFile : null;
    let prompt = '';
    if (generated) {
      prompt = firstText(
        asObject(plan.motion_prompts)[number] ?? asObject(plan.motion_prompts)[String(number)],
        entry.motion_prompt, entry.b_roll_generation_prompt, entry.b_roll_film_direction, entry.what_to_show,
        scene.visual_direction, scene.video_prompt, scene.motion_prompt, scene.image_prompt, scene.image_brief,
      ) ?? '';
      prompt = prompt.replace(SCENE_PROMPT, `Scene ${number} · ${D.toFixed(2)} seconds`);
    }
    scene.motion_prompt = prompt;
    scene.audio_instructions = firstText(entry.audio_instructions) ??
      'Keep the prepared narration; mute generated clip audio unless dialogue is explicitly required.';
    scene.reference_filename = generated && scene.footage_source !== 'assemble' && asObject(scene.image_strategy).method !== 'none'
      ? `${prefix}_REFERENCE.jpg` : null;
  });

  // 9. Music placeholder.
  const music = asObject(plan.music);
  if (music.required === true) {
    tools.ff(['-f', 'lavfi', '-i', 'anullsrc=r=48000:cl=stereo', '-t', total / 1_000_000, '-c:a', 'pcm_s16le', mediaPath('MUSIC_PLACEHOLDER.wav')]);
    placeSound(draft.track('audio', 'Music placeholder - replace in editor'), 'MUSIC_PLACEHOLDER.wav', 0, total);
    timeline.music_file = 'MUSIC_PLACEHOLDER.wav';
    timeline.music_placeholder = true;
    timeline.music_prompt = typeof music.prompt === 'string' ? music.prompt : '';
  }

  // 10. Probe every clip; make a failing one once more.
  if (tools.ffprobe) {
    progress('Validating prepared audio and video files…');
    for (const [list, kind] of [[draft.content.materials.videos, 'video'], [draft.content.materials.audios, 'audio']]) {
      for (const material of list) tools.check(mediaPath(material.material_name || material.name), kind, material.duration / 1_000_000);
    }
    timeline.media_validated = true;
  }

  // 11. Totals.
  timeline.duration = total / 1_000_000;
  timeline.media_folder = media;
  draft.content.duration = total;

  // 12-13. Project files.
  writeProject(jobDir, payload, draft, tools, timeline);

  // 14.
  save(join(jobDir, 'result.json'), timeline);
  return timeline;
}

// ---------------------------------------------------------------- program

function absolute(path) {
  if (path.startsWith('/') || /^[A-Za-z]:[\\/]/.test(path) || path.startsWith('\\\\')) return path;
  return join(Deno.cwd(), path);
}

function main(args) {
  try {
    const input = JSON.parse(Deno.readTextFileSync(args[0]));
    const jobDir = absolute(args[1]);
    const result = build(input, jobDir);
    save(join(jobDir, 'result.json'), result);
  } catch (error) {
    const text = error instanceof Error ? (error.stack ?? `${error.name}: ${error.message}`) : String(error);
    writeAll(Deno.stderr, `${text}\n`);
    Deno.exit(1);
  }
}

if (import.meta.main) main(Deno.args);
