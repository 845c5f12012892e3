// The pieces of the workspace page that come from its neighbours: the scene build detail and
// the setup panels, and the recording dialogs. One place names where they come from, so the
// page itself does not change when a neighbour moves a piece.

export { renderBuildDetail } from './build-detail.js';
export { renderAvatarSetup } from './avatar-panel.js';
export { renderSpeakerAudioPanel } from './speaker-audio-panel.js';

export { recordSceneVideo, recordSceneVoiceover } from './scene-recording.js';
export { cameraRecordingAvailable } from './recorder.js';
export { openAudioDialog } from './audio-dialog.js';
export { openSceneAudioTiming } from './audio-timing.js';
