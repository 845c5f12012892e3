// The pieces of the workspace page that come from its neighbours: the scene build detail and
// the setup panels, and the recording dialogs. One place names where they come from, so the
// page itself does not change when a neighbour moves a piece.
// Until the recording dialogs are in the tree, they say they are unavailable.

export { renderBuildDetail } from './build-detail.js';
export { renderAvatarSetup } from './avatar-panel.js';
export { renderSpeakerAudioPanel } from './speaker-audio-panel.js';

const UNAVAILABLE = 'Recording is unavailable here. Upload a recording instead.';
const unavailable = async () => {
  throw new Error(UNAVAILABLE);
};
export const recordSceneVideo = unavailable;
export const recordSceneVoiceover = unavailable;
export const openAudioDialog = unavailable;
export const openSceneAudioTiming = unavailable;
