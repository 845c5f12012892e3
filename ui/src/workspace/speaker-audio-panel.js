// "Full Audio Recordings": one card per speaker to upload the finished speech, whole or per
// recording section, with the script to record or paste into a voice tool.

import { escapeHtml } from '../common/escape.js';
import { sectionAudioLabel } from '../scene/scene-states.js';
import { asObject, speechSelection } from '../scene/shared-scene.js';
import { attrs, button } from './card-parts.js';

function sectionEntry(speaker, section, model) {
  // The section's own upload, else the speaker's full recording, else what the speaker falls
  // back to; per-scene choices do not name a section.
  const source = speechSelection(asObject(model?.inputs), speaker.id, null, section.section_id, null);
  const scenes = Array.isArray(section.visual_scene_numbers) ? section.visual_scene_numbers : [];
  return '<div class="sw-speaker-section">'
    + `<p class="sw-section-title">Section ${escapeHtml(section.section_number)} · Scenes ${escapeHtml(scenes.join(', '))}</p>`
    + `<p class="sw-section-script"><span class="sw-field-label">Script</span> ${escapeHtml(section.script)}</p>`
    + `<p class="sw-section-audio">${escapeHtml(sectionAudioLabel(source, model))}</p>`
    + button('Upload section audio', { 'data-sw-upload-speech': speaker.id, 'data-section': section.section_id }, 'small')
    + '</div>';
}

export function renderSpeakerAudioCard(speaker, model) {
  const id = speaker.id;
  const full = asObject(speaker.binding).full_asset;
  const pill = full ? sectionAudioLabel({ asset_uuid: full }, model) : 'No audio uploaded';
  const openRows = asObject(asObject(model?.inputs).ui).open_voice_rows;
  const open = Array.isArray(openRows) && openRows.includes(id);
  const sections = Array.isArray(speaker.sections) ? speaker.sections : [];
  return '<section class="sw-voice-card sw-speaker">'
    + `<header class="sw-speaker-head"><span class="sw-speaker-kind">${escapeHtml(speaker.kind)}</span>`
    + `<h4>${escapeHtml(speaker.label)}</h4><span class="sw-file-pill${full ? ' has-file' : ''}">${escapeHtml(pill)}</span></header>`
    + '<div class="sw-speaker-script-head"><span class="sw-field-label">Full script</span>'
    + button('Copy full script', { 'data-sw-copy-voice': id, 'data-sw-voice-script': speaker.script || '' }, 'small')
    + '</div>'
    + `<textarea class="input" rows="4" readonly${attrs({ 'aria-label': `${speaker.label} audio script` })}>${escapeHtml(speaker.script)}</textarea>`
    + '<div class="sw-speaker-actions">'
    + (full ? button('Replace', { 'data-sw-upload-speech': id }) : button('Upload audio', { 'data-sw-upload-speech': id }, 'primary'))
    + button('Upload by scene', { 'data-sw-show-rows': id }, 'small')
    + '</div>'
    + `<details class="sw-speaker-rows"${attrs({ 'data-sw-rows': id, open })}><summary>Scene audio</summary>`
    + `${sections.map((section) => sectionEntry(speaker, section, model)).join('')}</details>`
    + '</section>';
}

/** The content of the "Full Audio Recordings" panel. */
export function renderSpeakerAudioPanel(model) {
  const speakers = Array.isArray(model?.speakers) ? model.speakers : [];
  const capcut = model?.provider === 'capcut'
    ? '<details class="sw-capcut-voice"><summary>Create the voice in CapCut instead</summary>'
      + '<p>Copy each speaker’s script below. In CapCut, use Text to speech with one consistent voice per speaker. Add and split the result across the matching scenes. You can skip uploading audio here; the project will contain silent placeholders for you to replace.</p></details>'
    : '';
  return '<section class="sw-audio"><div class="sw-panel-intro"><h3>Upload a Recording for Each Speaker</h3>'
    + '<p>Record the script yourself, or copy it into your voice tool and export an audio file. Upload one recording per speaker; Kelvaro splits it into scene clips. Kelvaro does not generate speech here.</p></div>'
    + capcut
    + speakers.map((speaker) => renderSpeakerAudioCard(speaker, model)).join('')
    + '<p class="sw-note">You can continue without uploading. Missing audio gets a placeholder.</p>'
    + '</section>';
}
