// The markup of the CapCut guide view: header, timeline, numbered tabs, the status line with
// its error box, and one panel per tab. Pure: every decision arrives in `view`, every value
// passes through escapeHtml.

import { escapeHtml } from '../common/escape.js';
import { renderCapcutTimeline } from './capcut-timeline.js';
import { renderBrollSection } from './capcut-broll-section.js';
import { renderAudioSection } from './capcut-audio-section.js';
import { renderReadinessSection } from './capcut-readiness.js';
import { badge, twoDigits } from './capcut-scene-parts.js';
import { formatTimecode } from '../common/timecode.js';
import { listOf as list } from '../guides/guide-values.js';

export const NO_MODE_TEXT = 'Regenerate this guide and choose Record Myself or Use AI for All Footage first.';

const disabled = (enabled) => (enabled ? '' : ' disabled');

function nextButton(tab, label) {
  return `<button type="button" class="btn btn-primary" data-capcut-next="${escapeHtml(tab)}">${escapeHtml(label)}</button>`;
}

function recordingChoice(view) {
  const allAi = view.mode === 'all_ai';
  const verb = list(view.capcut.assets).length > 0 ? 'Change' : 'Select';
  const note = (allAi ? 'One finished narration file.' : 'Up to three complete recordings of this script.')
    + ' Up to 30 minutes per file. Originals stay on this laptop; only extracted audio is sent for transcription.';
  return '<div class="cc-recording-choice">'
    + `<button type="button" class="btn btn-primary" id="capcut-upload"${disabled(view.buttons.upload.enabled)}>${verb} ${allAi ? 'Narration' : 'Recordings'}</button>`
    + `<p class="cc-note">${note}</p></div>`;
}

function unmatchedSpeech(view) {
  const job = view.capcut.job && typeof view.capcut.job === 'object' ? view.capcut.job : {};
  const missing = list(job.result && job.result.missing).filter((entry) => entry && typeof entry === 'object');
  if (missing.length === 0) return '';
  let outcome = 'Check the processing status above.';
  if (job.status === 'needs_recording') outcome = 'The processing charge was refunded.';
  else if (job.status === 'refund_pending') outcome = 'Your processing refund is pending.';
  const passages = missing.map((entry) => `<li><strong>Scene ${escapeHtml(entry.scene_number)} · expected speech</strong>`
    + `<p>${escapeHtml(entry.script)}</p></li>`).join('');
  return '<section class="cc-unmatched"><h4>Some speech could not be matched</h4>'
    + '<p>The recording is matched against this guide’s script. A different script, changed or missing words, or transcription mistakes can prevent matching. Check the passages below before recording again.</p>'
    + `<p>No project was created. ${outcome}</p>`
    + `<details><summary>Show ${missing.length} unmatched passages</summary><ul>${passages}</ul></details></section>`;
}

function scriptPanel(view) {
  const allAi = view.mode === 'all_ai';
  const text = allAi
    ? 'Create finished narration from this script in your preferred tool, then add it in Audio.'
    : 'Record the full script in order, from up to three angles. We match your speech and cut it into scenes.';
  let next = ['prepare', 'Next: Prepare & Send'];
  if (allAi && view.summary.hasAudio) next = ['audio', 'Next: Audio'];
  else if (view.mode === 'record_myself') next = ['recordings', 'Next: Recordings'];
  return '<h3>Your script</h3>'
    + `<p>${text}</p>`
    + badge(`${formatTimecode(view.summary.duration)} ${view.summary.actual ? 'actual' : 'estimated'}`, view.summary.actual)
    + `<textarea readonly rows="10" aria-label="Complete video script" class="cc-script">${escapeHtml(view.script)}</textarea>`
    + '<div class="page-actions"><button type="button" class="btn" id="capcut-copy-script">Copy Script</button>'
    + '<button type="button" class="btn" id="capcut-download-script">Download Script</button>'
    + `${nextButton(...next)}</div>`;
}

function recordingRow(asset, index, completed) {
  const n = index + 1;
  const frame = asset?.creator_reference?.path;
  const picture = frame
    ? `<img class="cc-recording-frame" data-local-image="${escapeHtml(frame)}" alt="${escapeHtml(`Recording ${n} reference frame`)}">`
    : '<span class="cc-icon" aria-hidden="true">↗</span>';
  return `<div class="cc-recording">${picture}<div><strong>${escapeHtml(asset?.filename || `Recording ${n}`)}</strong>`
    + `<span>${formatTimecode(Number(asset?.duration_seconds))} · Saved locally</span></div>`
    + `${completed ? badge('Speech matched', true) : badge('Selected')}</div>`;
}

function recordingsPanel(view) {
  const assets = list(view.capcut.assets);
  const completed = view.capcut.job?.status === 'completed';
  const rows = assets.length > 0
    ? assets.map((asset, index) => recordingRow(asset, index, completed)).join('')
    : '<div class="cc-empty"><h4>Your performance goes here</h4><p>Choose a completed recording to bring the script to life.</p></div>';
  return '<h3>Your recordings</h3>'
    + '<p>Each take should include the complete script. B-roll can cover the picture while your narration continues.</p>'
    + `<div class="cc-recordings">${rows}</div>`
    + recordingChoice(view) + unmatchedSpeech(view)
    + nextButton('prepare', 'Next: Prepare & Send');
}

function referenceBlock(view) {
  const capcut = view.capcut;
  const skips = list(capcut.image_skips).filter((entry) => entry && typeof entry === 'object');
  const troubled = Boolean(capcut.image_error) || skips.length > 0;
  const completed = capcut.job?.status === 'completed';
  let buttons = '<button type="button" class="btn" id="capcut-add-photo">Add Product Photo</button>';
  if (troubled) buttons += '<button type="button" class="btn" id="capcut-retry-images">Retry Missing Reference Images</button>';
  if (troubled && completed) {
    buttons += `<button type="button" class="btn" id="capcut-continue-images"${disabled(view.buttons.continueImages.enabled)}>Continue Without These Images</button>`;
  }
  const note = skips.length > 0
    ? `<p class="cc-note">Scenes ${escapeHtml(skips.map((entry) => entry.scene_number).join(', '))} have no supplied reference. You can still send this project.</p>`
    : '';
  const stillNeeded = view.summary.scenes.some((scene) => scene.referenceNeeded && !scene.reference);
  return `<div class="cc-reference-images${stillNeeded ? '' : ' hidden'}"><h4>Reference images</h4><p>Optional · your scenes stay in place</p>`
    + `<div class="page-actions">${buttons}</div>${note}</div>`;
}

function brollPanel(view) {
  return renderBrollSection(view.summary, view.guide)
    .replace('<div id="cc-broll-tools"></div>', `<div id="cc-broll-tools">${referenceBlock(view)}</div>`);
}

function audioPanel(view) {
  let section = renderAudioSection(view.summary, view.guide);
  if (view.mode === 'all_ai') {
    section = section.replace('<div id="cc-narration-controls"></div>',
      `<div id="cc-narration-controls">${recordingChoice(view)}${unmatchedSpeech(view)}</div>`);
  }
  return section + nextButton('prepare', 'Next: Prepare & Send');
}

function preparePanel(view) {
  const { prepare, send, instructions } = view.buttons;
  const install = view.capcut.last_install && typeof view.capcut.last_install === 'object' ? view.capcut.last_install : null;
  const success = install
    ? '<div class="cc-install-success"><h4>Project sent to CapCut</h4>'
      + `<p><strong>${escapeHtml(install.project_name)}</strong></p><p><small>${escapeHtml(install.path)}</small></p>`
      + '<p>Open CapCut, then open this project to generate and replace the numbered clips.</p></div>'
    : '';
  const review = view.summary.broll.length > 0
    ? '<button type="button" class="btn" data-capcut-next="broll">Review B-roll &amp; Missing Images</button>' : '';
  return renderReadinessSection(view.summary, view.guide)
    + '<div class="page-actions">'
    + `<button type="button" class="btn${prepare.primary ? ' btn-primary' : ''}" id="capcut-prepare"${disabled(prepare.enabled)}>${prepare.label}</button>`
    + `<button type="button" class="btn btn-primary" id="capcut-send"${disabled(send.enabled)}>Send to CapCut</button>`
    + `<button type="button" class="btn" id="capcut-download-instructions"${disabled(instructions.enabled)}>Download Instructions</button>`
    + '</div>'
    + '<p class="cc-note">Close CapCut before sending. Every send creates a new project; your existing projects stay in place.</p>'
    + review + success;
}

const PANELS = { script: scriptPanel, recordings: recordingsPanel, broll: brollPanel, audio: audioPanel, prepare: preparePanel };

/** The error box for `error` = {text, title, advice, next: {label}}, or nothing. */
export function errorBoxMarkup(error) {
  if (!error || !error.text) return '';
  return '<div class="cc-error-box" role="alert">'
    + `<h4>${escapeHtml(error.title)}</h4><p>${escapeHtml(error.advice)}</p>`
    + `<details><summary>Technical details</summary><pre>${escapeHtml(error.text)}</pre></details>`
    + `<button type="button" class="btn btn-primary" data-capcut-error-next>${escapeHtml(error.next.label)}</button></div>`;
}

/**
 * `view`: {guide, capcut, mode, title, script, summary, buttons, statusText, error, selected,
 * inspectorOpen}.
 */
export function capcutGuideMarkup(view) {
  const eyebrow = `CAPCUT · ${view.mode === 'all_ai' ? 'ALL-AI FOOTAGE' : 'RECORD MYSELF'}`;
  const tabs = view.summary.tabs.map((tab, index) => `<button type="button" role="tab" class="capcut-tab" id="capcut-tab-${tab.id}"`
    + ` data-capcut-tab="${tab.id}" aria-controls="capcut-panel-${tab.id}" aria-selected="false" tabindex="-1">`
    + `<span class="capcut-tab-number">${twoDigits(index + 1)}</span> ${escapeHtml(tab.label)}</button>`).join('');
  const panels = view.summary.tabs.map((tab) => `<section class="capcut-panel hidden" id="capcut-panel-${tab.id}" role="tabpanel"`
    + ` aria-labelledby="capcut-tab-${tab.id}">${PANELS[tab.id] ? PANELS[tab.id](view) : ''}</section>`).join('');
  return '<div class="production-guide-view capcut-workspace">'
    + '<header class="page-header capcut-header"><div>'
    + `<div class="eyebrow">${eyebrow}</div><h1 class="page-title">${escapeHtml(view.title)}</h1>`
    + '<p class="muted">See your video, prepare its pieces, then finish in CapCut.</p></div>'
    + '<div class="page-actions"><button type="button" class="btn" id="capcut-guides">Production Guides</button></div></header>'
    + (view.mode === '' ? `<p class="status error cc-no-mode">${NO_MODE_TEXT}</p>` : '')
    + renderCapcutTimeline(view.summary, view.selected, view.inspectorOpen)
    + `<div class="capcut-tabs" role="tablist" aria-label="Video preparation">${tabs}</div>`
    + `<p id="capcut-status" class="cc-status" role="status" aria-live="polite">${escapeHtml(view.statusText)}</p>`
    + `<div id="cc-errors">${errorBoxMarkup(view.error)}</div>`
    + panels
    + '</div>';
}
