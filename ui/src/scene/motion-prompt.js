// The generation prompt of a scene whose picture an AI video tool makes, ending in a block
// that names the reference files the user attaches there. The block is rebuilt, never
// stacked: applying it again replaces the earlier one.

import { firstText, promptText } from '../common/value-text.js';

const BLOCK_START = '[SCENE REFERENCE FILES]';
const BLOCK_END = '[END SCENE REFERENCE FILES]';
const BLOCK = /\[SCENE REFERENCE FILES\][\s\S]*?\[END SCENE REFERENCE FILES\]\s*/g;
const OLD_SENTENCES = 'Use the selected scene reference for appearance and composition when supplied. Keep product and packaging details consistent with the authentic references.';

const three = (number) => String(number).padStart(3, '0');

export function withReferenceFilesBlock(text, { image = null, original = null } = {}) {
  let cleaned = String(text ?? '').replace(BLOCK, '');
  const at = cleaned.indexOf(OLD_SENTENCES);
  if (at >= 0) cleaned = cleaned.slice(0, at) + cleaned.slice(at + OLD_SENTENCES.length);
  cleaned = cleaned.trim();
  const lines = [BLOCK_START];
  lines.push(image
    ? `Reference image: ${image}. Use this attached image as the visual starting point. Preserve its scene design, subjects, layout, colors and visual style while applying the motion described below.`
    : 'Reference image: none supplied. Follow the scene description without assuming an attached image.');
  lines.push(original
    ? `Original scene clip: ${original}. Use this attached clip only as a reference for motion, action sequence and pacing. Follow the adapted scene description and reference image for appearance; do not copy original branding, captions or narration.`
    : 'Original scene clip: not included. Follow the motion and pacing described below.');
  if (image || original) {
    lines.push('Attach/select the named files in the generation tool. Filenames in this prompt do not load files automatically. If video-reference input is unsupported, watch the original clip for guidance.');
  }
  lines.push(BLOCK_END);
  return `${lines.join('\n\n')}\n\n${cleaned}`;
}

export function sceneMotionPrompt(scene, plan = {}, seconds = 0, aspect = '9:16') {
  const s = scene ?? {};
  const p = plan ?? {};
  const first = (...values) => firstText(promptText, ...values);
  const fields = [
    ['Scene goal', first(p.what_to_show, p.visual_direction, s.visual_direction, s.purpose)],
    ['Action', first(p.motion_prompt, p.b_roll_generation_prompt, s.video_prompt, s.generation_prompt, s.subject_actions)],
    ['Visible subjects', first(s.visible_subjects, s.primary_subject, s.visible_people)],
    ['Action sequence', first(s.subject_actions, s.motion_presentation)],
    ['Framing', first(p.camera_framing, p.framing, s.framing, s.camera_framing)],
    ['Camera movement', first(s.camera_movement, s.camera_direction)],
    ['Composition', first(s.composition)],
    ['Setting', first(s.environment)],
    ['Lighting', first(s.lighting)],
    ['Visual style', first(s.production_aesthetic)],
    ['Continuity', first(s.continuity_elements)],
    ['Reference notes', first(s.reference_note)],
  ];
  const number = s.scene_number ?? s.number;
  const lines = [`Scene ${number} · ${(Number(seconds) || 0).toFixed(2)} seconds · ${aspect}`];
  for (const [label, text] of fields) if (text !== '') lines.push(`${label}: ${text}`);
  lines.push('Generate the visual without spoken narration; keep the prepared voice tracks. Add captions and supplied overlay text separately in the editor.');
  const image = s.reference?.path ? (s.projectReferenceFilename || `S${three(number)}_REFERENCE.jpg`) : null;
  const original = s.originalExcluded ? null : s.originalClip?.filename ?? null;
  return withReferenceFilesBlock(lines.join('\n\n'), { image, original });
}
