// Opening the script review for a Blueprint job: the dialog wired to the service, the text
// export, and, for a saved Blueprint, the check and the rewrite that apply a revision to the
// Blueprint and to every Production Guide made from it.

import { PageState, preparingGuides, workspaceGenerations } from '../common/state.js';
import { saveFileDialog } from '../api/native.js';
import { listBlueprints, saveBlueprint, scriptReviewRequest } from '../api/blueprints.js';
import { listProductionGuides } from '../api/guides.js';
import { saveCapcutText } from '../api/capcut.js';
import { saveProductionGuide } from '../guides/guide-record.js';
import { applyScriptRevision } from '../../../src/capcut/engine/scene-inputs.mjs';
import { showScriptReviewDialog } from './script-review-dialog.js';

const RUNNING_PREPARATION = new Set(['queued', 'processing', 'prepared', 'settlement_pending', 'refund_pending']);
export const BUSY_GUIDES_TEXT = 'Your draft is saved. Wait for current image or recording preparation to finish before applying the revision.';

const clone = (value) => JSON.parse(JSON.stringify(value ?? null));

async function guidesOf(record) {
  const list = await listProductionGuides();
  return { list, mine: list.filter((guide) => guide && guide.blueprint_id === record.blueprint_id) };
}

export async function checkGuidesIdle(record) {
  const { mine } = await guidesOf(record);
  for (const guide of mine) {
    const id = guide.production_guide_id;
    const status = guide.capcut && guide.capcut.job && guide.capcut.job.status;
    if (preparingGuides.has(id) || workspaceGenerations.has(id) || RUNNING_PREPARATION.has(status)) throw BUSY_GUIDES_TEXT;
  }
}

// The revised body replaces the record's; every guide of the Blueprint takes the new script,
// marks its affected scenes for review, carries its recordings over and drops its prepared job.
export async function applyRevisionToRecord(record, applied) {
  const previous = record.blueprint;
  const revised = applied.blueprint;
  const affected = (Array.isArray(applied.affected_scenes) ? applied.affected_scenes : []).map(Number);
  record.blueprint = revised;
  await saveBlueprint(record);

  const { list, mine } = await guidesOf(record);
  PageState.productionGuides = list;
  const scenes = Array.isArray(revised && revised.scenes) ? revised.scenes : [];
  for (const guide of mine) {
    guide._blueprint_record = clone(record);
    if (!guide.guide || typeof guide.guide !== 'object') guide.guide = {};
    guide.guide.full_script = revised ? revised.full_script : undefined;
    for (const entry of Array.isArray(guide.guide.scene_plan) ? guide.guide.scene_plan : []) {
      const number = Number(entry && entry.scene_number);
      const scene = scenes.find((item) => item && Number(item.scene_number) === number);
      if (scene && affected.includes(number)) {
        entry.spoken_text = scene.spoken_text;
        entry.script_needs_review = true;
      }
    }
    applyScriptRevision(guide.scene_workspace, previous, revised, affected);
    if (guide.capcut && guide.capcut.job) {
      guide.capcut.script_revision_previous_preparation = guide.capcut.job;
      guide.capcut.job = null;
    }
    guide.local_media_job = null;
    await saveProductionGuide(guide);
  }
  PageState.blueprints = await listBlueprints();
}

export async function exportScriptText(text) {
  const targetPath = await saveFileDialog({ defaultPath: 'Kelvaro Script.txt', filters: [{ name: 'Text', extensions: ['txt'] }] });
  if (!targetPath) return;
  await saveCapcutText(targetPath, text);
}

export function openScriptReview(jobUuid, record = null) {
  return showScriptReviewDialog({
    jobUuid,
    title: 'Review your script',
    request: (action, payload) => scriptReviewRequest(jobUuid, action, payload),
    exportText: exportScriptText,
    beforeApply: record ? () => checkGuidesIdle(record) : null,
    onApply: async (applied) => {
      if (record && applied && applied.blueprint) await applyRevisionToRecord(record, applied);
    },
  });
}
