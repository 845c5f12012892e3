// The guide data of the workspace package: the guide document extended with what the
// workspace knows (prepared timing, recording sections, the scene recording plan, the scene
// plan with the reference file names the package uses, and HeyGen's prompts).

import { referenceExportPath } from '../guides/guide-exports.js';
import { guideScenePlan } from '../guides/guide-document.js';
import { heygenGuideData, withAttachedFileMap } from '../heygen/heygen-guide-data.js';
import { withReferenceFilesBlock } from '../scene/motion-prompt.js';
import { asList, asObject, blueprintRecordingSections, canonicalSceneInputs } from '../scene/shared-scene.js';
import { formatTimecode } from '../common/timecode.js';

const padded = (number, width) => String(number).padStart(width, '0');
const text = (value) => (value === undefined || value === null ? '' : String(value));
const timeRange = (start, end) => `${formatTimecode(Number(start))} - ${formatTimecode(Number(end))}`;

/** The file name the project gives a scene's reference image, or null without one. */
function projectReferenceFilename(scene, kind) {
  if (!scene?.reference?.path) return null;
  if (scene.projectReferenceFilename) return scene.projectReferenceFilename;
  return kind === 'capcut' ? `S${padded(scene.number, 3)}_REFERENCE.jpg` : scene.referenceName ?? null;
}

function scenePlanEntry(scene, base, sections, workspace, kind) {
  const number = scene.number;
  const excluded = Boolean(scene.originalExcluded || asObject(workspace.original_reference_exclusions)[number]);
  const original = excluded ? null : asObject(workspace.original_references)[number]?.filename ?? null;
  const projectName = projectReferenceFilename(scene, kind);
  const reference = scene.reference?.path
    ? referenceExportPath({ kind: 'scene', label: `Scene ${number} Reference`, path: scene.reference.path })
    : '';
  const script = sections
    .filter((section) => asList(section.visual_scene_numbers).map(Number).includes(Number(number)))
    .map((section) => `Complete recording section ${section.section_number} (${section.speaker_id}; may span multiple scenes): ${section.script}`)
    .join('\n');
  return {
    ...base,
    scene_number: number,
    title: scene.title,
    time: timeRange(scene.start, scene.end),
    script,
    scene_prompt: withReferenceFilesBlock(scene.prompt, { image: projectName, original }),
    image_prompt: text(scene.imagePrompt),
    visual_direction: text(scene.visual ?? base.visual_direction),
    framing: text(scene.camera ?? base.framing),
    on_screen_text: text(scene.overlay ?? base.on_screen_text),
    transition_notes: text(scene.editNotes || base.transition_notes),
    reference_filename: reference,
    capcut_reference_filename: projectName,
    original_reference_filename: original,
  };
}

/**
 * `document` is `buildGuideDocument` of the guide; `references` its selected references and
 * `productSources` (HeyGen) the product source images, as the package carries them.
 */
export function guideDocumentData(document, guide, blueprintRecord, model, { kind, references = [], productSources = [] } = {}) {
  const body = asObject(guide?.guide);
  const blueprint = asObject(blueprintRecord?.blueprint);
  const workspace = asObject(guide?.scene_workspace);
  const sections = blueprintRecordingSections(blueprint);
  const plan = guideScenePlan(guide);
  const data = {
    ...document,
    guide_type: kind === 'self_shoot' ? 'Record Myself' : model?.label,
    audio_status: model?.actual ? 'matched_locally' : 'planned',
    character_prompts: asList(body.character_prompts),
    recommended_settings: asList(body.recommended_settings),
    final_checks: asList(model?.checks),
    full_script: model?.script,
    recording_sections: sections,
    scenes: sections.map((section) => ({
      timeframe: section.estimated_start_seconds === null
        ? 'Timing in editor'
        : timeRange(section.estimated_start_seconds, section.estimated_end_seconds),
      type: `${section.speaker_id} · section ${section.section_number}`,
      script: section.script,
    })),
    scene_plan: asList(model?.scenes).map((scene) => scenePlanEntry(
      scene,
      plan.find((entry) => Number(entry.scene_number) === Number(scene.number)) ?? {},
      sections,
      workspace,
      kind,
    )),
    cast: asList(blueprint.cast),
    audio_timeline: asList(blueprint.audio_timeline),
    scene_recording_plan: canonicalSceneInputs(workspace),
    avatar_setup: asObject(workspace.avatar_setup),
  };
  if (kind === 'heygen') {
    const heygen = heygenGuideData(guide);
    const mapped = withAttachedFileMap(heygen, references, productSources);
    Object.assign(data, {
      heygen_prompt: mapped.prompt,
      heygen_instructions: mapped.instructions,
      avatar_prompt: heygen.avatar_prompt,
      voice_prompt: heygen.voice_prompt,
    });
  }
  return data;
}
