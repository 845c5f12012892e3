// The speech recordings a scene uses, one row per distinct recording and stretch, with a
// preview and the timing adjustment. Several units cut from one take show once.

import { escapeHtml } from '../common/escape.js';
import { isVoiceoverDelivery } from '../scene/delivery.js';
import { asObject, speechSelection } from '../scene/shared-scene.js';
import { attrs, button } from './card-parts.js';

// A chosen stretch carries both ends as numbers; anything else plays the whole recording.
const hasRange = (source) => Number.isFinite(source.range_start) && Number.isFinite(source.range_end);

/** The distinct speech recordings of a scene: [{asset, source, voiceover}], the first unit of
 * each recording and range winning; sources whose asset has no audio are left out. */
export function assignedSpeechAudio(scene, workspace) {
  const assets = asObject(asObject(workspace).assets);
  const seen = new Set();
  const entries = [];
  for (const voice of Array.isArray(scene?.voices) ? scene.voices : []) {
    for (const unit of Array.isArray(voice?.units) ? voice.units : []) {
      const source = speechSelection(workspace, unit.speaker_id, unit.scene_number, unit.section_id, unit.key);
      const asset = source.asset_uuid ? assets[source.asset_uuid] : null;
      if (!asset || asset.has_audio !== true) continue;
      const ranged = hasRange(source);
      const key = JSON.stringify([source.asset_uuid, ranged ? source.range_start : 'full', ranged ? source.range_end : null]);
      if (seen.has(key)) continue;
      seen.add(key);
      entries.push({ asset, source, voiceover: isVoiceoverDelivery(unit) });
    }
  }
  return entries;
}

/** The "Speech audio" block; filter "voiceover" keeps voice-over rows only. Empty when no row
 * remains. */
export function renderAssignedAudio(scene, model, filter = 'all') {
  const workspace = asObject(model?.inputs);
  const entries = assignedSpeechAudio(scene, workspace).filter((entry) => filter !== 'voiceover' || entry.voiceover);
  if (entries.length === 0) return '';
  const rows = entries.map(({ asset, source, voiceover }) => {
    const name = asset.filename || 'Selected recording';
    const ranged = hasRange(source);
    let timing = 'Full recording';
    if (ranged) timing = `${source.range_start.toFixed(2)}–${source.range_end.toFixed(2)}s`;
    else if (workspace.processing_pending) timing = 'Saved · scene timing pending';
    return `<div class="sw-assigned-row"><span class="sw-assigned-kind">${voiceover ? 'Voiceover' : 'On-camera speech'}</span>`
      + `<span class="sw-assigned-file"${attrs({ title: name })}>${escapeHtml(name)}</span>`
      + `<span class="sw-assigned-range">${escapeHtml(timing)}</span>`
      + button('▶ Preview', {
        'data-sw-preview-assigned': asset.asset_uuid,
        'data-start': ranged ? source.range_start : '',
        'data-end': ranged ? source.range_end : '',
      }, 'small')
      + button('Adjust timing', { 'data-sw-adjust-audio': scene.number }, 'small')
      + '</div>';
  });
  return `<section class="sw-assigned-audio"><h4>Speech audio</h4>${rows.join('')}</section>`;
}
