// The markup of the Tessary's analysis sections, each a titled card with the id
// "tessary-<key>", built from the free-form Tessary with fallbacks for missing members.

import { escapeHtml } from '../common/escape.js';
import {
  asArray, finiteNumber, humaniseKey, isEmptyValue, isPlainObject, memberSummary, renderDetail,
  renderEvidenceRows, renderFieldTable, timePill, timeRangeText,
} from './value-readers.js';
import { sourceFrameFigure } from './source-frames.js';

const VISUAL_KEYS = ['visual_style', 'setting', 'people_shown', 'product_visible', 'camera_style', 'captions_present',
  'text_overlays_present', 'demonstration_present', 'production_quality'];
const AUDIO_KEYS = ['music_present', 'music_style', 'music_role', 'mood', 'speaker_type', 'speech_pacing',
  'sound_effects_present', 'sound_effects_description', 'pacing', 'pause_strategy', 'delivery_style', 'vocal_energy',
  'audio_mix', 'notable_audio_changes'];
const PRESENTER_ROWS = [
  ['Presenter Presence', ['presenter_presence']],
  ['Presenter Role', ['presenter_role', 'apparent_archetype']],
  ['Approximate Age Range', ['apparent_age_range']],
  ['Appearance & Style', ['appearance_and_style']],
  ['Hair', ['hair']],
  ['Wardrobe', ['wardrobe']],
  ['Expression / Performance', ['performance_and_delivery', 'expression']],
  ['Presentation', ['presentation']],
  ['Framing & Placement', ['framing_and_placement']],
  ['Continuity', ['continuity']],
  ['Voice / Delivery', ['voice_recommendation']],
  ['Why It Works', ['why_it_works']],
  ['Evidence / Uncertainty', ['evidence_notes']],
];
const PERSUASION_ROWS = [
  ['primary_promise', 'Primary Promise'], ['problem', 'Problem'], ['solution', 'Solution'], ['benefits', 'Benefits'],
  ['features', 'Features'], ['proof', 'Proof'], ['social_proof', 'Social Proof'], ['authority', 'Authority'],
  ['scarcity', 'Scarcity'], ['urgency', 'Urgency'], ['risk_reversal', 'Risk Reversal'], ['curiosity', 'Curiosity'],
  ['fear', 'Fear'], ['desire', 'Desire'], ['transformation', 'Transformation'],
];
const NO_FINDINGS = 'No additional evidence-backed findings for this section.';

export const JUMPS = [
  ['transcript', 'Transcript'], ['hook', 'Opening Hook'], ['shots', 'Scene List'], ['structure', 'Structure'],
  ['visual', 'Visual'], ['presenter', 'Presenter'], ['audio', 'Audio'], ['tone', 'Tone & Format'], ['cta', 'CTA'],
  ['closing', 'Closing'], ['persuasion', 'Persuasion'], ['works', 'Why It Works'],
];

const objectOf = (value) => (isPlainObject(value) ? value : {});
const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;

// A section card; `pill` is markup shown beside the title.
export function card(key, title, body, { pill = '', extraClass = '' } = {}) {
  return `<section class="tessary-card card${extraClass ? ` ${extraClass}` : ''}" id="tessary-${key}">
  <div class="section-heading-row"><h3 class="section-title">${escapeHtml(title)}</h3>${pill}</div>
  ${body}
</section>`;
}

const paragraph = (text, extraClass = '') => `<p class="${extraClass || 'tessary-text'}">${escapeHtml(text)}</p>`;

function evidencePanel(evidence) {
  const items = asArray(evidence);
  if (items.length === 0) return '';
  return `<details class="evidence-panel"><summary>View supporting evidence (${items.length})</summary>`
    + `<div class="evidence-list">${renderEvidenceRows(items)}</div></details>`;
}

// The first evidence item's numeric time, for sections without a time of their own.
function firstEvidenceTime(evidence) {
  for (const item of asArray(evidence)) {
    const time = finiteNumber(isPlainObject(item) ? item.time_seconds : null);
    if (time !== null) return time;
  }
  return null;
}

export function transcriptSection(tessary) {
  const segments = asArray(tessary.transcript_segments);
  const text = typeof tessary.transcript === 'string' ? tessary.transcript.trim() : '';
  const count = segments.length ? `<span class="transcript-count muted">${escapeHtml(plural(segments.length, 'timestamped segment'))}</span>` : '';
  const rows = segments.map((segment) => {
    const entry = objectOf(segment);
    return `<div class="transcript-row"><span class="transcript-time">${escapeHtml(timeRangeText(entry.start_seconds, entry.end_seconds) || '—')}</span>`
      + `<span class="transcript-text">${escapeHtml(entry.text ?? '')}</span></div>`;
  }).join('');
  const panel = segments.length
    ? `<details class="transcript-segments"><summary>View timestamped transcript</summary>${rows}</details>` : '';
  return card('transcript', 'Script / Transcript',
    `${paragraph(text || 'No transcript was available for this analysis.', 'transcript-body')}${panel}`, { pill: count });
}

export function hookSection(videoId, tessary) {
  if (!isPlainObject(tessary.opening_hook)) {
    const hook = typeof tessary.hook === 'string' && tessary.hook.trim() ? tessary.hook : 'Not identified in the supplied evidence.';
    return card('hook', 'Opening Hook', paragraph(hook));
  }
  const hook = tessary.opening_hook;
  const time = finiteNumber(hook.start_seconds) ?? firstEvidenceTime(hook.evidence);
  return card('hook', 'Opening Hook',
    `<div class="tessary-evidence-grid"><div>${renderFieldTable(hook)}</div>${sourceFrameFigure(videoId, time, 'Hook source frame')}</div>`,
    { pill: timePill(hook.start_seconds, hook.end_seconds) });
}

function beatCard(videoId, beat, index) {
  const entry = objectOf(beat);
  const number = index + 1;
  const type = isEmptyValue(entry.structure_type) ? `Beat ${number}` : String(entry.structure_type);
  const time = finiteNumber(entry.start_seconds) ?? firstEvidenceTime(entry.evidence);
  const description = isEmptyValue(entry.description) ? '' : paragraph(String(entry.description));
  return `<article class="scene-card" id="tessary-scene-${index}">
  <div class="scene-card-head"><span class="scene-number">${number}</span><strong>${escapeHtml(type)}</strong>${timePill(entry.start_seconds, entry.end_seconds)}</div>
  <div class="tessary-evidence-grid">
    <div>${description}${renderDetail('Spoken', entry.spoken_text)}${renderDetail('Visual', entry.visual_description)}${renderDetail('Purpose', entry.purpose)}${evidencePanel(entry.evidence)}</div>
    ${sourceFrameFigure(videoId, time, `Beat ${number} source frame`)}
  </div>
</article>`;
}

export function structureSection(videoId, tessary) {
  const beats = asArray(tessary.structure);
  if (beats.length === 0) return card('structure', 'Advertising Structure', paragraph('None identified.'));
  return card('structure', 'Advertising Structure',
    `<p class="muted">${escapeHtml(`${beats.length} timed advertising beats`)}</p>`
    + '<p class="muted">Timed beats preserve speech, captions, overlays and actions inside the production scenes listed above.</p>'
    + beats.map((beat, index) => beatCard(videoId, beat, index)).join(''));
}

// The entries worth showing: no evidence, only allowed keys, nothing empty; in the object's order.
export function analysisEntries(value, allowed = null) {
  const entries = Object.entries(objectOf(value))
    .filter(([key, item]) => key !== 'evidence' && (!allowed || allowed.includes(key)) && !isEmptyValue(item));
  return Object.fromEntries(entries);
}

function analysisBody(value, allowed) {
  const entries = analysisEntries(value, allowed);
  return Object.keys(entries).length ? renderFieldTable(entries) : paragraph(NO_FINDINGS, 'muted');
}

// A CTA time counts as near a beat when it falls in the beat (0.5 s either side) or 2.5 s from its start.
export function ctaNearBeat(time, beats) {
  return asArray(beats).some((beat) => {
    const start = finiteNumber(objectOf(beat).start_seconds);
    const end = finiteNumber(objectOf(beat).end_seconds);
    if (start === null || end === null) return false;
    return (start - 0.5 <= time && time <= end + 0.5) || Math.abs(start - time) <= 2.5;
  });
}

function presenterSection(tessary) {
  const details = objectOf(tessary.avatar_details);
  const rows = PRESENTER_ROWS.map(([label, keys]) => {
    const key = keys.find((name) => !isEmptyValue(details[name]));
    return key ? renderDetail(label, details[key]) : '';
  }).join('');
  const evidence = evidencePanel(details.evidence);
  const body = rows || evidence
    ? `${rows}${evidence}`
    : paragraph('No consistent on-camera presenter was evidenced in the supplied Tessary data.', 'muted');
  return card('presenter', 'Presenter Analysis', body);
}

export function analysisColumns(videoId, tessary) {
  const cta = objectOf(tessary.cta_analysis);
  const ctaTime = finiteNumber(cta.time_seconds);
  const ctaFrame = ctaTime !== null && !ctaNearBeat(ctaTime, tessary.structure)
    ? sourceFrameFigure(videoId, ctaTime, 'CTA source frame') : '';
  return `<div class="tessary-columns">
${card('visual', 'Visual Analysis', `<p class="muted">Overall visual language across the video. Scene-specific visuals are shown once in Advertising Structure.</p>${analysisBody(tessary.visual_analysis, VISUAL_KEYS)}`)}
${presenterSection(tessary)}
${card('audio', 'Audio Analysis', `<p class="muted">Only audio characteristics supported by available evidence are shown.</p>${analysisBody(tessary.audio_analysis, AUDIO_KEYS)}`)}
${card('tone', 'Tone & Format', analysisBody(tessary.tone_and_format))}
${card('cta', 'Call to Action', `${analysisBody(cta)}${ctaFrame}`, { pill: timePill(cta.time_seconds) })}
${card('closing', 'Closing', analysisBody(tessary.closing))}
</div>`;
}

export function persuasionSection(tessary) {
  const persuasion = objectOf(tessary.persuasion);
  const rows = PERSUASION_ROWS.filter(([key]) => !isEmptyValue(persuasion[key]))
    .map(([key, label]) => renderDetail(label, persuasion[key])).join('');
  return card('persuasion', 'Persuasion Analysis',
    rows || paragraph('No distinct persuasion mechanisms were established from the supplied evidence.', 'muted'));
}

export function momentsSection(tessary) {
  const moments = asArray(tessary.notable_moments);
  if (moments.length === 0) return '';
  const cards = moments.map((moment) => {
    const entry = objectOf(moment);
    const kind = isEmptyValue(entry.evidence_type) ? 'Evidence' : humaniseKey(entry.evidence_type);
    return `<div class="moments-card"><span class="tessary-time-pill">${escapeHtml(timeRangeText(entry.time_seconds) || '—')}</span>`
      + `<strong>${escapeHtml(kind)}</strong><p class="tessary-text">${escapeHtml(entry.observation ?? '')}</p></div>`;
  }).join('');
  return card('moments', 'Notable Moments', `<div class="moments-grid">${cards}</div>`);
}

// A list item as text: an object shows what it observed, else its text or description, else its members.
export function listItemText(item) {
  if (!isPlainObject(item)) return item === null || item === undefined ? '' : String(item);
  for (const key of ['observation', 'text', 'description']) {
    if (!isEmptyValue(item[key])) return String(item[key]);
  }
  return memberSummary(item);
}

function listSection(key, title, items) {
  const list = asArray(items);
  const body = list.length
    ? `<ul class="analysis-list">${list.map((item) => `<li>${escapeHtml(listItemText(item))}</li>`).join('')}</ul>`
    : paragraph('None identified.', 'muted');
  return card(key, title, body);
}

export function closingSections(tessary) {
  const format = objectOf(tessary.primary_format);
  const reason = isEmptyValue(format.reason) ? 'No rationale returned.' : String(format.reason);
  return `${persuasionSection(tessary)}
${momentsSection(tessary)}
<div class="tessary-columns tessary-columns-3">
${listSection('works', 'Why This Video May Work', tessary.what_appears_to_work)}
${listSection('weaknesses', 'Weaknesses', tessary.weaknesses)}
${listSection('reusable', 'Reusable Elements', tessary.reusable_elements)}
</div>
${listSection('uncertainties', 'Uncertainties', tessary.uncertainties)}
${card('rationale', 'Format Rationale', paragraph(reason))}`;
}

