// The B-roll section of a CapCut guide: one card per supporting or generated scene with its
// picture, state and the instructions to film, build or generate it.

import { escapeHtml } from '../common/escape.js';
import { badge, renderDirections, renderSummaryPreview, shortDuration, twoDigits } from './capcut-scene-parts.js';

const NO_PROMPT = 'Follow the visual direction in this scene. No separate motion prompt was provided.';

function sourceLine(scene) {
  if (scene.footageSource === 'record') return 'Your recording supplies this shot';
  if (scene.footageSource === 'assemble') return 'Use authentic graphic assets in CapCut';
  if (scene.reference) return scene.previewLabel;
  return scene.referenceNeeded ? 'Optional reference not supplied' : 'No image required';
}

function renderInstructions(scene, open) {
  const recorded = scene.footageSource === 'record';
  const assembled = scene.footageSource === 'assemble';
  const heading = recorded ? 'Filming instructions' : (assembled ? 'Graphic instructions' : 'Generation instructions');
  const label = recorded ? 'What to film' : (assembled ? 'What to build' : 'Motion prompt');
  const lines = [];
  if (scene.reference) lines.push(`<p><strong>Reference image:</strong> ${escapeHtml(scene.referenceName)}</p>`);
  const directions = renderDirections(scene);
  const after = [];
  if (scene.generated) after.push(`<p><strong>Replace:</strong> ${escapeHtml(scene.placeholder)}</p>`);
  after.push(`<p><strong>Duration:</strong> ${scene.duration.toFixed(2)} seconds. Trim longer clips; extend or regenerate shorter clips without cutting narration.</p>`);
  after.push(`<p><strong>Audio:</strong> ${escapeHtml(scene.audioInstructions)}</p>`);
  return `<details class="cc-broll-instructions"${open ? ' open' : ''}><summary>${heading} ↗</summary>`
    + `<textarea readonly rows="5" aria-label="${label}">${escapeHtml(scene.motionPrompt || NO_PROMPT)}</textarea>`
    + `<button type="button" class="btn btn-compact" data-capcut-copy-prompt="${escapeHtml(scene.number)}"${scene.motionPrompt ? '' : ' disabled'}>`
    + `${recorded ? 'Copy Filming Notes' : 'Copy Prompt'}</button>`
    + lines.join('') + directions + after.join('')
    + '</details>';
}

function renderCard(scene, guide) {
  const capcut = guide?.capcut ?? {};
  const open = Number(capcut.selected_scene) === scene.number && Boolean(capcut.scene_inspector_open);
  const title = scene.title || scene.scene_title || scene.purpose || `Scene ${scene.number}`;
  const brief = scene.visualBrief || scene.spoken || 'Use the instructions below for this scene.';
  return `<article class="cc-broll-card" id="cc-broll-${escapeHtml(scene.number)}">`
    + `<button type="button" class="cc-broll-preview" data-cc-scene="${escapeHtml(scene.number)}" aria-label="${escapeHtml(`Inspect scene ${scene.number}`)}">`
    + `${renderSummaryPreview(scene)}<span class="cc-chip">Scene ${escapeHtml(twoDigits(scene.number))}</span>`
    + `<span class="cc-chip">${shortDuration(scene)}</span></button>`
    + `<div class="cc-broll-body">${badge(scene.status, Boolean(scene.reference))}`
    + `<h4>${escapeHtml(title)}</h4><p class="cc-brief">${escapeHtml(brief)}</p>`
    + `<p class="cc-source-line">${escapeHtml(sourceLine(scene))}</p>`
    + `${renderInstructions(scene, open)}</div></article>`;
}

export function renderBrollSection(summary, guide) {
  const heading = summary.mode === 'all_ai' ? 'AI footage' : 'B-roll';
  const intro = summary.generated.some((scene) => scene.needsGeneration)
    ? `${summary.referenceCount} of ${summary.referenceTotal} references ready. Follow each scene’s footage source below.`
    : 'Use recorded supporting shots and build any graphic cards as directed below.';
  const [next, nextLabel] = summary.hasAudio ? ['audio', 'Next: Audio'] : ['prepare', 'Next: Prepare & Send'];
  return '<section class="cc-broll">'
    + `<header class="cc-section-head"><div><h3>${heading}</h3><p>${intro}</p></div>`
    + `<button type="button" class="btn btn-primary" data-capcut-next="${next}">${escapeHtml(nextLabel)} →</button></header>`
    + '<div id="cc-broll-tools"></div>'
    + summary.broll.map((scene) => renderCard(scene, guide)).join('')
    + '</section>';
}
