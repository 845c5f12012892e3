// The reference-image primitives the Prepare Images page generates with: the paid job runner,
// the Master Visual, scene references shared by key, the scene prompt and the reference
// history.

import { runReferenceImageJob } from './reference-image-jobs.js';
import { getOrCreateSceneReference } from './scene-reference-generation.js';
import { sceneImagePrompt, sharedBaseReferenceNote } from './reference-prompts.js';
import { rememberPreviousReference } from '../guides/reference-entries.js';
import { generateMasterVisual } from './master-visual.js';

export const referenceImageJobs = {
  runReferenceImageJob,
  generateMasterVisual,
  getOrCreateSceneReference,
  rememberPreviousReference,
  // The page shows the prompt the generator gets: the scene prompt and its shared-base note.
  sceneImagePrompt: (guide, record, scene) => sceneImagePrompt(guide, record, scene) + sharedBaseReferenceNote(record, scene),
};
