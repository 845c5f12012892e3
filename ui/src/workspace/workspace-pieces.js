// The pieces of the workspace page that come from its neighbours: the scene build detail and
// the setup panels, and the recording dialogs. One place names where they come from, so the
// page itself does not change when a neighbour moves a piece.
// Until the build cards and the recording dialogs are in the tree, a plain build detail with
// the page's own slots stands in, and the recording dialogs say they are unavailable.

import { escapeHtml } from '../escape.js';
import { renderSceneProgress } from '../production/progress-chips.js';

const UNAVAILABLE = 'Recording is unavailable here. Upload a recording instead.';

export function renderBuildDetail(scene, model) {
  const n = escapeHtml(scene.number);
  return `<section class="sw-timeline-detail sw-build-detail" data-sw-detail="${n}" data-scene-role="${escapeHtml(scene.role ?? '')}">
<article class="sw-scene-card" data-sw-scene="${n}" data-role="${escapeHtml(scene.role ?? '')}">
<h3>Scene ${n} · ${escapeHtml(scene.title ?? '')}</h3>
<div data-scene-progress-controls="${n}" role="group" aria-label="Scene ${n} content checklist">${renderSceneProgress(scene, model)}</div>
<div class="sw-scene-preview"><span class="sw-empty-preview">${escapeHtml(scene.roleLabel ?? '')} ${String(scene.number).padStart(2, '0')}</span></div>
<div data-sw-scene-issues="${n}"></div>
<div class="sw-next-task" data-sw-next-task><strong data-sw-task-label></strong><p data-sw-task-instruction></p></div>
<p class="sw-visual-status"></p>
<div data-sw-reference-tools="${n}"></div>
</article>
<nav class="sw-scene-nav" aria-label="Move between scenes"><button type="button" class="btn" data-sw-scene-previous>Previous Scene</button><button type="button" class="btn" data-sw-scene-next>Next Scene</button></nav>
</section>`;
}

export const renderAvatarSetup = () => '';
export const renderSpeakerAudioCard = (speaker) => `<section class="sw-voice-card sw-speaker"><h3>${escapeHtml(speaker.label ?? '')}</h3>
<div class="sw-speaker-actions"><button type="button" class="btn btn-primary" data-sw-upload-speech="${escapeHtml(speaker.id)}">Upload audio</button></div></section>`;

const unavailable = async () => {
  throw new Error(UNAVAILABLE);
};
export const recordSceneVideo = unavailable;
export const recordSceneVoiceover = unavailable;
export const openAudioDialog = unavailable;
export const openSceneAudioTiming = unavailable;
