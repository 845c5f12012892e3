// The "Your video" timeline of a CapCut guide: one picture per scene, sized by its duration,
// the planned speech and music beneath, and the inspector of the selected scene.

import { escapeHtml } from '../common/escape.js';
import { badge, renderDirections, renderSummaryPreview, shortDuration, twoDigits } from './capcut-scene-parts.js';
import { formatTimecode } from '../common/timecode.js';

const sceneWidth = (scene) => Math.max(100, scene.duration * 25);
const SOURCE_TAGS = { generate: 'AI', assemble: 'Build' };

function sourceTag(scene) {
  return SOURCE_TAGS[scene.footageSource] ?? (scene.status === 'Footage prepared' ? 'Recorded' : 'Record');
}

function renderSceneButton(scene, selected) {
  const label = `Scene ${scene.number}, ${scene.roleLabel}, ${scene.footageSource}, ${scene.duration.toFixed(1)} seconds`;
  return `<button type="button" class="cc-timeline-scene is-${escapeHtml(scene.visualRole)}${selected ? ' is-selected' : ''}"`
    + ` data-cc-scene="${escapeHtml(scene.number)}" aria-pressed="${selected}" aria-label="${escapeHtml(label)}"`
    + ` style="width:${sceneWidth(scene)}px">${renderSummaryPreview(scene)}`
    + `<span class="cc-scene-number">${escapeHtml(twoDigits(scene.number))}</span>`
    + `<span class="cc-source-tag">${sourceTag(scene)}</span>`
    + `<span class="cc-role">${escapeHtml(scene.roleLabel)}</span>`
    + `<span class="cc-duration">${shortDuration(scene)}</span></button>`;
}

function renderAudioTracks(summary, rowWidth) {
  const musicText = summary.music || summary.fx;
  if (!summary.hasSpeech && musicText === '') return '';
  let tracks = '';
  if (summary.hasSpeech) {
    const cells = summary.scenes.map((scene) => {
      const silent = !scene.speechText || scene.speechText.trim() === '';
      const text = scene.audioContinues ? 'Narration continues' : (silent ? 'No speech planned' : scene.speechText);
      return `<div class="cc-speech-cell${silent ? ' is-silent' : ''}" data-cc-scene="${escapeHtml(scene.number)}"`
        + ` aria-label="${escapeHtml(`Scene ${scene.number} speech`)}" style="width:${sceneWidth(scene)}px">${escapeHtml(text)}</div>`;
    }).join('');
    tracks += `<div class="cc-track"><div class="cc-track-label"><strong>Speech</strong><span>${summary.actual ? 'Prepared' : 'Planned'}</span></div>`
      + `<div class="cc-track-row" style="width:${rowWidth}px">${cells}</div></div>`;
  }
  if (musicText !== '') {
    tracks += '<div class="cc-track"><div class="cc-track-label"><strong>Music &amp; SFX</strong><span>Planned · add in CapCut</span></div>'
      + `<div class="cc-track-row" style="width:${rowWidth}px"><div class="cc-music-cell">${escapeHtml(musicText)}</div></div></div>`;
  }
  return `<details class="cc-audio-tracks"><summary>Show audio tracks</summary>${tracks}</details>`;
}

export function renderSceneInspector(scene, summary) {
  if (!scene) return '';
  const title = scene.title || scene.scene_title || scene.purpose || (scene.generated ? 'B-roll scene' : 'Creator scene');
  const ready = Boolean(scene.reference) || (scene.footageSource === 'record' && summary.actual);
  const duration = scene.timingKnown ? `${scene.duration.toFixed(1)} seconds` : 'Timing not specified';
  const excerpt = (scene.audioContinues ? 'Narration continues: ' : '')
    + (scene.speechText || scene.visualBrief || 'No spoken dialogue in this scene.');
  let note = 'Use your recorded footage. Narration follows the assigned speaker across cuts.';
  if (scene.footageSource === 'assemble') note = 'Build this graphic with authentic assets in CapCut, then replace its numbered placeholder.';
  else if (scene.footageSource === 'generate') note = 'Generate this clip in CapCut, then replace its numbered placeholder.';
  const broll = scene.visualRole === 'broll' || scene.generated;
  const tab = broll ? 'broll' : (summary.mode === 'all_ai' ? 'audio' : 'recordings');
  return `<button type="button" class="cc-inspector-close" data-cc-close-inspector aria-label="Close scene details">×</button>`
    + `<figure class="cc-inspector-picture">${renderSummaryPreview(scene)}<figcaption>${escapeHtml(scene.previewLabel)}</figcaption></figure>`
    + `<p class="cc-eyebrow">SCENE ${escapeHtml(twoDigits(scene.number))} · ${formatTimecode(scene.start)}–${formatTimecode(scene.end)}</p>`
    + `<h3>${escapeHtml(title)}</h3>`
    + `<div class="cc-badges">${badge(scene.status, ready)}${badge(duration)}</div>`
    + `<p class="cc-excerpt">${escapeHtml(excerpt)}</p>`
    + `<p class="cc-note">${note}</p>`
    + renderDirections(scene)
    + `<button type="button" class="btn" data-cc-inspect-tab="${tab}">${broll ? 'Open B-roll Details' : 'Open Recording Details'}</button>`;
}

export function renderCapcutTimeline(summary, selectedNumber, inspectorOpen) {
  if (summary.scenes.length === 0) {
    return '<section class="cc-timeline"><h3>Your video</h3><p>Scene previews will appear here once your Blueprint is ready.</p></section>';
  }
  const selected = summary.scenes.find((scene) => scene.number === Number(selectedNumber)) ?? summary.scenes[0];
  const rowWidth = summary.scenes.reduce((sum, scene) => sum + sceneWidth(scene) + 4, 0);
  const buttons = summary.scenes.map((scene) => renderSceneButton(scene, scene === selected)).join('');
  return '<section class="cc-timeline">'
    + `<header class="cc-timeline-head"><div><h3>Your video</h3><span>${formatTimecode(summary.duration)} · ${summary.scenes.length} scenes</span></div>`
    + `${summary.actual ? badge('Actual timing', true) : badge('Estimated timing')}</header>`
    + '<div class="cc-timeline-scroll" tabindex="0" aria-label="Scroll through video scenes">'
    + '<div class="cc-track"><div class="cc-track-label"><strong>Picture</strong><span>Click a scene</span></div>'
    + `<div class="cc-track-row" style="width:${rowWidth}px">${buttons}</div></div>`
    + renderAudioTracks(summary, rowWidth)
    + '</div>'
    + '<footer class="cc-legend"><span class="is-creator">Creator shots</span><span class="is-broll">B-roll shots</span>'
    + `<span class="is-graphic">Graphic</span><span>${summary.actual ? 'Timing follows your speech' : 'Timing updates after recording'}</span></footer>`
    + `<div id="capcut-scene-inspector" class="cc-scene-inspector${inspectorOpen ? '' : ' hidden'}">${renderSceneInspector(selected, summary)}</div>`
    + '</section>';
}
