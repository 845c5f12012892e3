// The save and preview functions the recorder is given by the scene workspace: a take is saved
// through `capcut_save_recorded_media` and played back from the local media commands.

import { capcutAudioPreview, capcutMediaPreview, saveRecordedMedia } from '../api/capcut.js';

export const MAX_SAVED_TAKE_BYTES = 50 * 1024 * 1024;
const SLICE_BYTES = 32768;

// Standard Base64 of the bytes. The binary text is built in slices, since turning a whole take
// into one argument list at once overflows the call stack.
export function bytesToBase64(bytes) {
  let binary = '';
  for (let offset = 0; offset < bytes.length; offset += SLICE_BYTES) {
    binary += String.fromCharCode.apply(null, bytes.subarray(offset, offset + SLICE_BYTES));
  }
  return btoa(binary);
}

// `send` stands in for the bridge's invoke (a test's fake); without it the calls go to the native side.
export function recordingMediaFunctions(send = undefined) {
  return {
    async saveRecording(take, video, aspectRatio) {
      // Refused here, before several hundred MiB of text are built and sent for nothing.
      if (take.size > MAX_SAVED_TAKE_BYTES) throw new Error('Recording is too large. Record a shorter take.');
      const bytes = new Uint8Array(await take.arrayBuffer());
      return saveRecordedMedia({
        dataBase64: bytesToBase64(bytes),
        video: Boolean(video),
        mimeType: take.type,
        aspectRatio: aspectRatio ?? null,
      }, send);
    },
    // The recorder's variant: a video take's sound comes from its audio preview, a voice take
    // (saved as WAV) plays as it is.
    async audioPreview(asset) {
      if (asset?.has_video) return capcutAudioPreview(asset.asset_uuid, send);
      return capcutMediaPreview(asset?.path, send);
    },
    async videoPreview(asset) {
      return capcutMediaPreview(asset?.path, send);
    },
  };
}
