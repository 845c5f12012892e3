// The guided plan's processing display for a HeyGen guide: the plan's fifth stage with a
// progress list, while the create-flow controller makes the avatar options, the master visual
// and the scene images that are ready, before the guide view is first shown (the view mounts
// the scene workspace, after which the controller no longer pumps).

import { escapeHtml } from '../common/escape.js';
import { showGuidedPlanFinished } from '../guides/guide-prep-status.js';
import { blueprintOfGuide } from '../guides/guide-record.js';
import { avatarCharacters, blueprintScenes, sceneImagesOf, sceneKey } from '../guides/guide-references.js';
import { listOf as list, isObject, objectAt } from '../guides/guide-values.js';
import { visualsRequested } from './heygen-pass-rules.js';
import {
  askAvatarChoices, preparationController, preparationSettled, pumpGuideVisualPreparation, startGuideVisualPreparation,
} from './heygen-auto-preparation.js';

export const PROCESSING_STAGE = [
  4, 'Preparing images for your Production Guide',
  'Generating avatar options and the master visual in parallel, then preparing scenes as their references become ready.',
  'Fewer clicks to your finished guide',
  'Choose your avatar when the overlay appears, then processing resumes to prepare its scene images. The guide opens with completed images already populated; scenes missing an authentic product photo wait for your upload. Processing time depends on the image jobs; there is no fixed extra delay.',
];
const SAVING = 'Saving each image into its reserved area…';

const hasImage = (entry) => isObject(entry) && Boolean(entry.path || entry.asset_uuid);

function avatarLine(guide, record, stages, errors) {
  const cast = objectAt(guide.references, 'cast_avatars');
  const own = avatarCharacters(guide, record).map((member) => cast[String(member.character_id)]).filter((entry) => isObject(entry) && entry.mode === 'kelvaro_avatar');
  if (own.length === 0) return 'Not requested';
  if (errors.avatar) return 'Needs attention · successful options saved';
  if (stages.avatar) return 'Generating separate avatar options…';
  if (own.every((entry) => hasImage(entry.selected) || list(entry.candidates).length >= 2)) return 'Ready · options saved';
  return 'Waiting for preparation';
}

function masterLine(guide, stages, errors) {
  const references = guide.references;
  if (references.master_choice === 'skip') return 'Not requested';
  if (errors.master || references.master_error) return 'Needs attention';
  if (stages.master) return 'Generating the shared background…';
  if (hasImage(references.master_visual)) return 'Ready · image saved';
  return 'Waiting for preparation';
}

function suggestionLine(guide, stages, errors) {
  if (stages.suggestions) return 'Matching uploaded photos to scenes…';
  if (errors.suggestions) return 'Needs review';
  if (guide._productReview) return 'Complete · suitable matches assigned';
  return 'Available photos checked';
}

function sceneLine(guide, record, stages) {
  const references = guide.references;
  const checked = list(references.checked_scenes).map(String);
  const choices = objectAt(references, 'scene_choices');
  const wanted = blueprintScenes(record).map((scene, index) => String(sceneKey(scene, index)))
    .filter((key) => choices[key] === 'generate' && checked.includes(key));
  if (wanted.length === 0) return 'Not requested';
  const saved = wanted.filter((key) => sceneImagesOf(references, key).some((image) => image.path)).length;
  if (stages.scene_batch) return `${saved} of ${wanted.length} saved · generating ready scenes, including scenes without product images`;
  if (Object.keys(objectAt(objectAt(references, 'create_guide_flow'), 'blocked_scenes')).length > 0) {
    return `${saved} saved · remaining scenes need an avatar or product reference choice`;
  }
  return `${saved} scene images saved`;
}

/** The processing display's list: [label, state] pairs for the guide as it is now. */
export function processingLines(guide, record) {
  const stages = objectAt(guide, '_autoStages');
  const errors = objectAt(objectAt(guide.references, 'create_guide_flow'), 'stage_errors');
  return [
    ['Converting Blueprint', 'Complete'],
    ['Generating Script', 'Complete · script and scene instructions saved'],
    ['Generating Avatar Options', avatarLine(guide, record, stages, errors)],
    ['Generating Master Visual Image', masterLine(guide, stages, errors)],
    ['Suggesting Product Images', suggestionLine(guide, stages, errors)],
    ['Generating Scene Images that do not require a product Image', sceneLine(guide, record, stages)],
  ];
}

/**
 * Shows the plan's image stage for a create-flow HeyGen guide and runs its preparation until
 * no pass and no stage runs; without requested visuals opens the guide at once. `display`
 * is the plan's progress page: `stage`(entry), `live`(text), `root`() its element or null.
 * Answers false when the display already left (no visuals: the guide is open; a declined
 * avatar choice: the guides list), else true.
 */
export async function showGuideImageProcessing(guide, record = blueprintOfGuide(guide), display = null) {
  if (!visualsRequested(guide)) {
    showGuidedPlanFinished(guide);
    return false;
  }
  display?.stage(PROCESSING_STAGE);
  display?.live(SAVING);
  const holder = display?.root?.()?.querySelector('.guided-current') ?? null;
  let list = null;
  if (holder) {
    list = holder.ownerDocument.createElement('ul');
    list.id = 'plan-visual-progress';
    list.className = 'plan-visual-progress';
    list.setAttribute('role', 'status');
    list.setAttribute('aria-live', 'polite');
    holder.appendChild(list);
  }
  const shared = () => preparationController(guide)?.guide ?? guide;
  const refreshList = () => {
    if (!list) return;
    list.innerHTML = processingLines(shared(), record).map(([label, state]) => `<li><span class="plan-visual-label">${escapeHtml(label)}</span> <span class="plan-visual-state">${escapeHtml(state)}</span></li>`).join('');
  };
  refreshList();
  let controller = null;
  try {
    await startGuideVisualPreparation(guide, record);
    controller = preparationController(guide);
    if (!controller) return true;
    controller.processingProgress = refreshList;
    refreshList();
    await controller.tasks.get('avatar')?.catch(() => {});
    if (!(await askAvatarChoices(controller.guide, record, true))) return false;
    await pumpGuideVisualPreparation(controller.guide, record);
    await preparationSettled(controller.guide);
    return true;
  } finally {
    refreshList();
    if (controller) controller.processingProgress = null;
  }
}
