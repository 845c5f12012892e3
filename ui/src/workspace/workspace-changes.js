// What a media change writes into the guide: the new assignment in its `scene_workspace`, the
// scenes whose revised speech still waits for audio, the prepared project forgotten (it no
// longer matches the media) and the background update marked as queued. Pure edits of the
// records; the page saves and re-renders around them.

import { isVoiceoverDelivery } from '../scene/delivery.js';
import {
  asList, asObject, assignRecording, assignSpeechSection, num, replaceFullSpeech, speechSelection, visualSelection,
} from '../scene/shared-scene.js';
import { SAVED_NOTICE } from './workspace-progress.js';

const sameNumber = (a, b) => num(a) === num(b);

/** A revised scene stays listed only while one of its units still takes speech marked for
 * revision. */
export function pruneRevisionScenes(ws, units) {
  const listed = asList(ws.script_revision_scenes);
  if (listed.length === 0) return;
  ws.script_revision_scenes = listed.filter((number) => asList(units).some((unit) => sameNumber(unit.scene_number, number)
    && speechSelection(ws, unit.speaker_id, unit.scene_number, unit.section_id, unit.key)?.revision_required));
}

/** The prepared project no longer matches the media: the workspace is active again and the
 * guide's prepared job is forgotten. */
export function clearPreparedProject(guide, ws) {
  ws.active = true;
  if (guide.capcut && typeof guide.capcut === 'object') {
    guide.capcut.job = null;
    guide.capcut.images_ready = false;
  }
  guide.local_media_job = null;
}

export function markBackgroundUpdate(ws) {
  ws.processing_pending = true;
  ws.last_error = '';
  ws.last_notice = SAVED_NOTICE;
  ws.background_preparation = { status: 'queued', message: SAVED_NOTICE };
}

/** A speaker card's upload: the whole recording, or one recording section's speech. */
export function assignSpeakerUpload(ws, units, speakerId, sectionId, asset) {
  const own = asList(units).filter((unit) => String(unit.speaker_id) === String(speakerId)
    && (!sectionId || unit.section_id === sectionId));
  if (sectionId) assignSpeechSection(ws, speakerId, sectionId, asset, { video: false, useAudio: true });
  else replaceFullSpeech(ws, speakerId, asset);
  ws.unit_sources = asObject(ws.unit_sources);
  for (const unit of own) {
    ws.unit_sources[unit.key] = sectionId ? { asset_uuid: asset.asset_uuid, section_id: sectionId } : { asset_uuid: asset.asset_uuid, full: true };
  }
}

/** A scene's own visual. A creator scene whose one on-camera speaker is seen in a video with
 * sound also takes its on-camera speech from that video. */
export function assignSceneVisual(ws, scene, units, asset) {
  visualSelection(ws, scene.number, 'upload', asset);
  if (scene.role !== 'creator' || asset.has_video !== true || asset.has_audio !== true) return;
  const onCamera = asList(scene.voices).filter((voice) => voice?.speaker && !voice.speaker.voiceOnly);
  if (onCamera.length !== 1) return;
  assignRecording(ws, onCamera[0].speaker.id, asset, scene.number);
  ws.unit_sources = asObject(ws.unit_sources);
  for (const unit of asList(units)) {
    if (sameNumber(unit.scene_number, scene.number) && !isVoiceoverDelivery(unit)) ws.unit_sources[unit.key] = { asset_uuid: asset.asset_uuid };
  }
}
