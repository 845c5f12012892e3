// The CapCut instructions a user saves beside the sent project: general editing rules, then
// for every numbered placeholder of the prepared job the prompt to paste into CapCut's
// generator between fixed markers, and the notes that must stay out of it.

import { withReferenceFilesBlock } from '../scene/motion-prompt.js';
import { savedSceneReference } from '../scene/scene-reference.js';

const RULE = '='.repeat(64);
const NO_REFERENCE = 'No reference supplied; follow this scene’s instructions';
const DEFAULT_MUSIC = 'Add appropriate licensed music and sound effects as directed by the scene plan.';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const objectOr = (value) => (isObject(value) ? value : {});
const filled = (value) => value !== undefined && value !== null && String(value) !== '';
const textOr = (...values) => String(values.find(filled) ?? '');

function keyed(map, number) {
  const object = objectOr(map);
  return object[number] ?? object[String(number)];
}

function sceneLines(scene, guide) {
  const number = scene.scene_number;
  const workspace = objectOr(guide.scene_workspace);
  // A reference is named only when the scene really has a current, chosen image saved.
  const reference = filled(scene.reference_filename) && savedSceneReference(guide.references, number)
    ? String(scene.reference_filename) : null;
  const original = objectOr(keyed(workspace.original_references, number));
  const originalName = filled(original.filename) ? String(original.filename) : null;
  const excluded = Boolean(keyed(workspace.original_reference_exclusions, number));
  const duration = Number(scene.duration);
  return [
    RULE,
    `Scene ${number}: ${scene.placeholder}`,
    `Duration: ${(Number.isFinite(duration) ? duration : 0).toFixed(3)} seconds`,
    `Footage source: ${textOr(scene.footage_source, 'generate')}`,
    `Reference: ${reference ?? NO_REFERENCE}`,
    `Original video reference: ${originalName ?? 'Not included'}`,
    `Generate in CapCut: select the reference from Media, paste the prompt below, then replace ${scene.placeholder}. Keep the prepared speech.`,
    '',
    'BEGIN VIDEO PROMPT — copy only the text between these markers',
    '',
    withReferenceFilesBlock(scene.motion_prompt, { image: reference, original: excluded ? null : originalName }),
    '',
    'END VIDEO PROMPT',
    '',
    'PRODUCTION NOTES — do not paste into the video generator',
    `Script: ${textOr(scene.narration_text, scene.spoken_text, '(no speech planned)')}`,
    `Audio: ${textOr(scene.audio_instructions, 'Keep prepared narration.')}`,
    '',
  ];
}

export function capcutInstructionsText(guide) {
  const record = objectOr(guide);
  const body = objectOr(record.guide);
  const result = objectOr(objectOr(objectOr(record.capcut).job).result);
  const scenes = (Array.isArray(result.scenes) ? result.scenes : []).filter((scene) => isObject(scene) && filled(scene.placeholder));
  const lines = [
    'CapCut Production Instructions',
    textOr(record.blueprint_title),
    'Open the project. Keep recorded footage. Create graphic cards or generate AI clips only where the scene instructions require them, then replace the matching numbered placeholder.',
    'Use the specified reference image from the Media section. Generated video is created in CapCut; Kelvaro supplies prompts and images.',
    'Keep the prepared narration track. Mute silent b-roll clips. For AI speakers, use a compatible lip-sync workflow with the supplied narration.',
    'Trim longer clips. Extend or regenerate short clips. Do not remove spoken words to fit a clip.',
    `Music and sound effects: ${textOr(objectOr(body.editing).music_and_sound, DEFAULT_MUSIC)}`,
    '',
  ];
  for (const scene of scenes) lines.push(...sceneLines(scene, record));
  return lines.join('\n');
}
