// The CapCut hand-off summary above the finish actions: how many scene visuals are added,
// whether recordings go with the project, one row per scene with an Edit button that leads
// back to that scene's build detail.

import { escapeHtml } from '../common/escape.js';
import { activeSceneAssets } from '../scene/shared-scene.js';

const realClip = (scene) => Boolean(scene?.actual && !scene.actual.placeholder);

function sceneState(scene) {
  if (scene.asset || realClip(scene)) return 'Visual added';
  if (scene.reference) return 'Reference image included';
  return 'Finish this scene in CapCut';
}

/** Scenes counted as having their visual: an asset, a graphic's reference image, a real clip. */
export function addedVisualCount(scenes) {
  return scenes.filter((scene) => scene.asset || (scene.role === 'graphic' && scene.reference) || realClip(scene)).length;
}

export function handoffSummaryMarkup(model, blueprint) {
  const speech = activeSceneAssets(model.inputs, blueprint).speechIds ?? [];
  const line = `${addedVisualCount(model.scenes)} of ${model.scenes.length} scene visuals added. `
    + (speech.length > 0 ? 'Your recordings are included.' : 'No recordings added yet.');
  const rows = model.scenes.map((scene) => `<li class="sw-handoff-row">
  <span class="sw-handoff-scene">${escapeHtml(`Scene ${scene.number} · ${scene.title}`)}</span>
  <span class="sw-handoff-state">${escapeHtml(sceneState(scene))}</span>
  <button type="button" class="btn btn-compact" data-sw-handoff-edit="${escapeHtml(scene.number)}">Edit</button>
</li>`).join('');
  return `<section class="sw-handoff-summary">
  <h3>Your video is ready to send</h3>
  <p>${escapeHtml(line)}</p>
  <ul class="sw-handoff-scenes">${rows}</ul>
  <p class="muted">You can send with unfinished scenes and complete them in CapCut. Close CapCut before sending. You will confirm any processing cost first.</p>
  <details class="sw-handoff-included"><summary>What is included?</summary><p>Available media, numbered placeholders for unfinished scenes, reference images, and instructions. Captions are created from supplied recordings.</p></details>
</section>`;
}

/** Inserts the summary before the finish actions; Edit opens the scene's build detail. */
export function insertHandoffSummary(handle, model, blueprint) {
  const actions = handle.slot('finish-actions');
  if (!actions) return null;
  const holder = actions.ownerDocument.createElement('div');
  holder.innerHTML = handoffSummaryMarkup(model, blueprint);
  const summary = holder.firstElementChild;
  actions.before(summary);
  for (const button of summary.querySelectorAll('[data-sw-handoff-edit]')) {
    button.addEventListener('click', () => {
      const n = button.getAttribute('data-sw-handoff-edit');
      handle.panel('timeline');
      handle.scope.querySelector(`[data-sw-timeline-scene="${CSS.escape(n)}"]`)?.click();
      handle.scope.querySelector(`[data-sw-detail="${CSS.escape(n)}"]`)?.scrollIntoView({ block: 'start' });
    });
  }
  return summary;
}
