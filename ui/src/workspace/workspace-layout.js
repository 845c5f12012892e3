// The markup of the scene workspace page: header, next-step panel, progress, tabs, the two
// tab sections with the scene strip and one build detail per scene, and the footer. Markup
// only; the page fills the live parts (badges, progress, errors) after mounting.

import { escapeHtml } from '../common/escape.js';
import { renderSceneProgress, sceneProgressItems } from '../scene/progress-chips.js';
import { asList } from '../scene/shared-scene.js';
import { renderAvatarSetup, renderBuildDetail, renderSpeakerAudioPanel } from './workspace-pieces.js';

const e = escapeHtml;

function stripThumb(scene) {
  if (scene.thumbnail || scene.thumbnailAsset) {
    return `<img class="sw-strip-thumb" data-local-image="${e(scene.thumbnail ?? '')}" data-cc-thumbnail="${e(scene.thumbnailAsset ?? '')}" data-cc-time="${e(scene.thumbnailTime ?? 0)}" alt="Scene ${e(scene.number)}">`;
  }
  return `<span class="sw-strip-thumb sw-strip-empty">${e(scene.roleLabel ?? '')}</span>`;
}

export function renderStripButton(scene, model, progress) {
  const duration = Number(scene.duration);
  return `<button type="button" class="sw-strip-scene" data-sw-timeline-scene="${e(scene.number)}" aria-pressed="false">
${stripThumb(scene)}<span class="sw-strip-number">Scene ${e(scene.number)}</span><span class="sw-strip-title">${e(scene.title ?? '')}</span><span class="sw-strip-duration">${(Number.isFinite(duration) ? duration : 0).toFixed(1)}s</span><span class="sw-strip-progress" data-sw-progress-strip="${e(scene.number)}">${renderSceneProgress(scene, model, { compact: true, items: progress })}</span>
</button>`;
}

function setupPanel(title, body, key) {
  return `<details class="sw-build-setup-detail" data-sw-setup="${key}"><summary>${e(title)}</summary><div class="sw-build-setup-body">${body}</div></details>`;
}

function musicRow(model) {
  const plan = model.musicPlan;
  if (!plan || plan.required !== true) return '';
  return `<div class="sw-music"><strong>Music placeholder</strong><span>Add your chosen music in ${e(model.label ?? '')}</span>
<details><summary>Music prompt</summary><p>${e(plan.prompt ?? '')}</p></details></div>`;
}

/** `drawn`(scene): whether the scene's build detail is drawn now (all are by default); the
 * page draws the others later. */
export function renderWorkspaceLayout(model, ids, drawn = () => true) {
  const tabs = asList(model.tabs);
  const scenes = asList(model.scenes);
  // The strip and the scene's card show the same checklist: worked out once per scene.
  const progress = new Map(scenes.map((scene) => [scene, sceneProgressItems(scene, model)]));
  const setup = [];
  if (model.hasAvatarTab) setup.push(setupPanel('Avatar Setup', renderAvatarSetup(model), 'avatar'));
  if (model.hasAudioTab && model.mode !== 'record_myself') setup.push(setupPanel('Full Audio Recordings', renderSpeakerAudioPanel(model), 'audio'));
  const tabButtons = tabs.map(([key, label]) => `<button type="button" role="tab" class="sw-tab" id="${ids}-tab-${e(key)}" data-sw-panel="${e(key)}" aria-controls="${ids}-panel-${e(key)}" aria-selected="false" tabindex="-1">${e(label)}</button>`).join('');
  return `<header class="sw-header"><p class="sw-eyebrow">PRODUCTION GUIDE <span>${e(model.label ?? '')}</span></p><h1>${e(model.title ?? '')}</h1><div class="sw-header-actions" data-sw-header></div></header>
<section class="sw-guided-next hidden" data-sw-guided-next></section>
<section class="sw-workflow-progress" data-sw-workflow-progress></section>
<div class="sw-tabs" role="tablist" aria-label="Production guide">${tabButtons}</div>
<div class="status sw-status" data-sw-status role="status" aria-live="polite"></div>
<section class="sw-timeline" data-sw-section="timeline" id="${ids}-panel-timeline" role="tabpanel" aria-labelledby="${ids}-tab-timeline">
<div class="sw-intro"><h2>Build Your Video</h2><p>Choose a scene, follow its instructions, and add your media.</p></div>
<div class="sw-toolbar"><button type="button" class="btn" data-sw-review-script>Review / edit script</button><button type="button" class="btn" data-sw-full-script>Full Script</button><button type="button" class="btn" data-sw-audio>Audio</button><span data-sw-image-button-slot><button type="button" class="btn btn-primary" data-sw-generate-scenes>Generate Scene Images</button></span></div>
<div class="sw-build-setup" data-sw-build-setup>${setup.join('')}</div>
<div data-sw-build-background><div class="sw-background" data-sw-background></div></div>
<div class="sw-build-filter" role="group" aria-label="Scene filter"><button type="button" class="btn" data-sw-build-filter="all" aria-pressed="true">All Scenes</button><button type="button" class="btn" data-sw-build-filter="attention" aria-pressed="false">Missing Images</button></div>
<div class="sw-strip" role="group" aria-label="Scenes">${scenes.map((scene) => renderStripButton(scene, model, progress.get(scene))).join('')}</div>
<p class="sw-legend">Only required items are shown. Green with a checkmark means attached or marked done.</p>
${musicRow(model)}
<div class="sw-details">${scenes.filter(drawn).map((scene) => renderBuildDetail(scene, model, progress.get(scene))).join('')}</div>
</section>
<section class="sw-finish" data-sw-section="finish" id="${ids}-panel-finish" role="tabpanel" aria-labelledby="${ids}-tab-finish">
<div class="sw-intro"><h2>Review &amp; Send</h2><p>Check your scenes, then send the project to ${e(model.label ?? '')}.</p></div>
<div class="sw-finish-actions" data-sw-finish-actions></div>
<div class="sw-finish-content" data-sw-finish-content></div>
</section>
<div class="hidden" data-sw-extra></div>
<footer class="sw-footer"><button type="button" class="btn" data-sw-back>Back</button><span class="sw-readiness" data-sw-readiness></span><button type="button" class="btn btn-primary" data-sw-continue>Continue</button></footer>`;
}
