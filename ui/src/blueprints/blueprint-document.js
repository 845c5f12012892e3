// The Blueprint as a document (the PDF's contents) and the plain texts its copy buttons
// put on the clipboard.

import { blueprintRecordingSections } from '../../../src/capcut/engine/scene-inputs.mjs';
import { formatSceneTime, humaniseKey } from '../tessary/value-readers.js';

const list = (value) => (Array.isArray(value) ? value : []);
const orNull = (value) => (value === undefined ? null : value);
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

export function blueprintDocument(record) {
  const body = isObject(record && record.blueprint) ? record.blueprint : {};
  return {
    blueprint_id: record.blueprint_id,
    title: body.title || 'Video Blueprint',
    created_at: record.created_at,
    source_type: record.source_type,
    source_video_names: list(record.source_video_names),
    product_service_name: record.product_service_name,
    format_name: record.format_name,
    target_duration_seconds: orNull(body.target_duration_seconds),
    selected_format: orNull(body.selected_format),
    creative_direction: orNull(body.creative_direction),
    cast: list(body.cast),
    audio_timeline: list(body.audio_timeline),
    recording_sections: blueprintRecordingSections(body),
    review_notes: list(body.review_notes),
    asset_plan: [],
    avatar_plan: orNull(body.avatar_plan),
    opening_hook: orNull(body.opening_hook),
    full_script: body.full_script || '',
    scenes: list(body.scenes).map((scene) => ({ ...scene, asset_reference_names: [] })),
    cta: orNull(body.cta),
    persuasion_plan: list(body.persuasion_plan),
    asset_requirements: list(body.asset_requirements),
    production_checklist: list(body.production_checklist),
    adaptation_notes: list(body.adaptation_notes),
    screenshot_reference_recommendations: list(body.screenshot_reference_recommendations),
    uncertainties: list(body.uncertainties),
  };
}

const present = (value) => value !== null && value !== undefined && value !== '' && !(Array.isArray(value) && value.length === 0)
  && !(isObject(value) && Object.keys(value).length === 0);

function valueText(value) {
  if (Array.isArray(value)) return value.map((item) => (typeof item === 'string' ? item : JSON.stringify(item))).join(', ');
  return typeof value === 'string' ? value : JSON.stringify(value);
}

function fieldLines(object, parent) {
  const lines = [];
  for (const [key, value] of Object.entries(isObject(object) ? object : {})) {
    if (!present(value)) continue;
    const label = parent ? `${parent} — ${humaniseKey(key)}` : humaniseKey(key);
    if (isObject(value)) lines.push(...fieldLines(value, label));
    else lines.push(`${label}: ${valueText(value)}`);
  }
  return lines;
}

export function fieldSectionText(title, object) {
  return [title, ...fieldLines(object, '')].join('\n');
}

export function listSectionText(title, items) {
  return [title, ...list(items).map((item) => `- ${typeof item === 'string' ? item : JSON.stringify(item)}`)].join('\n');
}

export function selectedFormatText(record) {
  const format = isObject(record.blueprint && record.blueprint.selected_format) ? record.blueprint.selected_format : {};
  return ['Selected Format', format.format_name || record.format_name || '', format.adaptation_reason || ''].join('\n');
}

export function sceneCopyText(scene) {
  const lines = [`${scene.scene_type || 'Scene'} (${formatSceneTime(scene.start_seconds)}–${formatSceneTime(scene.end_seconds)})`];
  lines.push(`Purpose: ${scene.purpose ?? ''}`);
  if (present(scene.spoken_text)) lines.push(`Spoken: ${scene.spoken_text}`);
  if (present(scene.on_screen_text)) lines.push(`On-screen text: ${valueText(scene.on_screen_text)}`);
  lines.push(`Visual: ${scene.visual_direction ?? ''}`);
  lines.push(`Camera: ${scene.camera_direction ?? ''}`);
  lines.push(`Editing: ${scene.editing_direction ?? ''}`);
  lines.push(`Audio: ${scene.audio_direction ?? ''}`);
  lines.push(`Generation prompt: ${scene.generation_prompt ?? ''}`);
  return lines.join('\n');
}
