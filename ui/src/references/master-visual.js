// The guide's shared Master Visual: one paid environment image, stored with the guide; the
// one it replaces goes to the reference history.

import { saveGuideReferenceImage } from '../api/guides.js';
import { showStatus } from '../common/status.js';
import { applyGuideChangeInOrder } from '../guides/guide-record.js';
import { runReferenceImageJob } from './reference-image-jobs.js';
import { masterVisualPrompt } from './reference-prompts.js';
import { rememberPreviousReference } from '../guides/reference-entries.js';

const UNAVAILABLE = 'Master setting unavailable:';

export async function generateMasterVisual(guide, record, force = false) {
  if (guide.references?.master_visual?.path && !force) return;
  const prompt = masterVisualPrompt(guide, record);
  if (prompt.startsWith(UNAVAILABLE)) throw new Error(prompt);
  showStatus('#guide-action-status', 'Generating Master Visual Reference…');
  const result = await runReferenceImageJob(guide, record, 'environment', null, prompt, [], null, null);
  const image = Array.isArray(result?.images) ? result.images[0] : null;
  if (!image) throw new Error('Master Visual returned no image.');
  const path = await saveGuideReferenceImage(guide.production_guide_id, `master_${Date.now()}.jpg`, image.b64_json);
  await applyGuideChangeInOrder(guide, (item) => {
    if (!item.references || typeof item.references !== 'object') item.references = {};
    rememberPreviousReference(item, 'master', item.references.master_visual);
    item.references.master_visual = { job_uuid: result.job_uuid, path };
    if (item.references.pending_jobs && typeof item.references.pending_jobs === 'object') delete item.references.pending_jobs['master:environment'];
  });
}
