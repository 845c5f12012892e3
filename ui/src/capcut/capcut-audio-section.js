// The Audio section of a CapCut guide: how speech reaches the edit, the recordings chosen for
// it, each spoken passage with its scenes and delivery, and the planned music and effects.

import { escapeHtml } from '../common/escape.js';
import { badge, twoDigits } from './capcut-scene-parts.js';
import { asList, asObject, num } from '../scene/shared-scene.js';
import { formatTimecode } from '../common/timecode.js';
import { displayText } from '../common/value-text.js';

const segmentIdOf = (entry) => entry?.segment_id || entry?.audio_segment_id;

/** The spoken passages of the summary: timeline entries placed in scenes, else each scene's
 * speech. */
export function summaryPassages(summary) {
  if (summary.audio.length > 0) {
    const passages = [];
    for (const entry of summary.audio) {
      const id = segmentIdOf(entry);
      if (!id || typeof entry.text !== 'string' || entry.text === '') continue;
      const scenes = summary.scenes.filter((scene) => asList(scene.audio_segment_ids).map(String).includes(String(id)));
      if (scenes.length === 0) continue;
      const timed = scenes.flatMap((scene) => asList(scene.narration_segments))
        .find((segment) => segment && String(segmentIdOf(segment)) === String(id));
      passages.push({
        text: entry.text,
        speaker: entry.speaker_id,
        delivery: entry.delivery_mode,
        scenes: scenes.map((scene) => scene.number),
        start: num((timed ?? entry).start_seconds),
        end: num((timed ?? entry).end_seconds),
      });
    }
    return passages;
  }
  return summary.scenes.filter((scene) => scene.speechText && scene.speechText.trim() !== '').map((scene) => ({
    text: scene.speechText, speaker: null, delivery: scene.audioInstructions, scenes: [scene.number], start: scene.start, end: scene.end,
  }));
}

function speechSummary(summary) {
  if (!summary.hasSpeech) return ['No narration required', 'This video uses music or effects without a spoken script.'];
  if (summary.mode === 'all_ai') {
    return ['Finished narration', 'Select the completed narration below. Record or generate it in your preferred audio tool first.'];
  }
  const narrated = summary.cast.some((member) => member?.presence_type === 'voice_only')
    || summary.audio.some((entry) => entry?.delivery_mode === 'voiceover' || entry?.delivery_mode === 'voice_over');
  if (narrated) {
    return ['Narration over footage', 'Keep the assigned narrator separate from the visible performer. For this version, select a recording'
      + ' that already contains the complete narration; silent footage alone cannot establish speech timing.'];
  }
  return ['Voice from your recordings', 'Your recorded voice continues beneath b-roll.'];
}

function renderPassage(passage) {
  const first = passage.scenes[0];
  const where = passage.scenes.length > 1 ? `Continues across scenes ${passage.scenes.join(', ')}` : `Scene ${first}`;
  const delivery = passage.delivery ? ` · ${passage.delivery}` : '';
  const time = `${formatTimecode(passage.start)}–${formatTimecode(passage.end)}`;
  return `<button type="button" class="cc-dialogue" data-cc-scene="${escapeHtml(first)}">`
    + `<span class="cc-dialogue-head">${escapeHtml(twoDigits(first))} ${time} · ${escapeHtml(passage.speaker || 'Narrator')}</span>`
    + `<span class="cc-dialogue-text">${escapeHtml(passage.text)}</span>`
    + `<span class="cc-dialogue-where">${escapeHtml(where + delivery)}</span></button>`;
}

export function renderAudioSection(summary, guide) {
  const allAi = summary.mode === 'all_ai';
  const passages = summaryPassages(summary);
  const [title, text] = speechSummary(summary);
  const assets = asList(asObject(guide?.capcut).assets);
  const rows = assets.map((asset, index) => `<div class="cc-audio-asset"><span class="cc-icon">${allAi ? '♪' : '↗'}</span>`
    + `<span>${escapeHtml(asset?.filename || `Recording ${index + 1}`)}</span>`
    + `<span>${formatTimecode(asset?.duration_seconds)} · ${allAi ? 'Narration source' : 'Recorded voice source'} · Saved on this laptop</span>`
    + `${summary.actual ? badge('Matched', true) : badge('Selected')}</div>`).join('');
  const voiceDirection = displayText(asObject(asObject(guide?.guide).pre_record).audio);
  let music = '';
  if (summary.music || summary.fx) {
    music = `<div class="cc-music"><h4>Music &amp; sound effects</h4>${badge('Planned · add in CapCut')}`
      + `<p>${escapeHtml(summary.music || summary.fx)}</p>`
      + (summary.music && summary.fx ? `<p>${escapeHtml(summary.fx)}</p>` : '')
      + '<p class="cc-note">These are instructions; no music or sound-effect file has been generated or added to the project by Kelvaro.</p></div>';
  }
  return '<section class="cc-audio">'
    + '<header class="cc-section-head"><div><h3>Audio</h3><p>Speech establishes the timing. Music and effects can be added in CapCut.</p></div>'
    + `${summary.actual ? badge('Speech prepared', true) : badge('Speech needed')}</header>`
    + `<div class="cc-speech-summary"><span class="cc-icon">♪</span><div><strong>${title}</strong><p>${text}</p>`
    + `<p>${passages.length} speech passages · ${formatTimecode(summary.duration)}${summary.actual ? ' actual' : ' estimated'}</p></div></div>`
    + (allAi ? '<div id="cc-narration-controls"></div>' : '')
    + rows
    + (voiceDirection ? `<div class="cc-voice-direction"><h4>Voice direction</h4><p>${escapeHtml(voiceDirection)}</p></div>` : '')
    + '<div class="cc-dialogue-list"><h4>Scene dialogue &amp; delivery</h4>'
    + (passages.length ? passages.map(renderPassage).join('') : '<p>No spoken dialogue is required.</p>')
    + '</div>'
    + music
    + '</section>';
}
