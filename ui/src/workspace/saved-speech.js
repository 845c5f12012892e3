// Playing a saved speech recording, whole or the stretch a scene uses, in a dialog.

import { openWorkspaceDialog } from './workspace-dialog.js';
import { dialogLife } from './dialog-life.js';
import { playRange, unloadPlayer } from './audio-range.js';
import { escapeHtml } from '../common/escape.js';
import { dataUrlBlob } from '../common/data-url.js';
import { answerDataUrl } from '../guides/guide-values.js';

const present = (value) => value !== undefined && value !== null && value !== '';

export async function playSavedSpeech(asset, { audioPreview, start = null, end = null } = {}, doc = globalThis.document) {
  if (!asset || asset.has_audio !== true) throw new Error('This scene has no saved speech recording.');
  const blob = dataUrlBlob(answerDataUrl(await audioPreview(asset)));
  if (!blob) throw new Error('The local audio preview was invalid. Your recording is still saved.');
  const address = URL.createObjectURL(blob);
  const ranged = present(start);
  const dialog = openWorkspaceDialog(ranged ? 'Scene audio selection' : 'Full speech recording', doc);
  const note = ranged
    ? `${Number(start).toFixed(2)}–${Number(end).toFixed(2)} seconds from your recording.`
    : 'Full source recording. Scene timing updates automatically in the background.';
  dialog.body.innerHTML = `<p class="aw-file">${escapeHtml(asset.filename || asset.asset_uuid)}</p>
<audio controls preload="metadata" data-aw-player></audio>
<p class="aw-hint">${escapeHtml(note)}</p>
<div class="aw-footer"><span>Your recording is saved in this project.</span><button type="button" class="btn btn-primary" data-aw-done>Done</button></div>`;
  const player = dialog.body.querySelector('[data-aw-player]');
  dialogLife(dialog, () => {
    unloadPlayer(player);
    URL.revokeObjectURL(address);
  });
  dialog.body.querySelector('[data-aw-done]').addEventListener('click', () => dialog.close());
  player.addEventListener('error', () => {
    if (!player.getAttribute('src')) return;
    const code = player.error && player.error.code ? player.error.code : 'unknown';
    dialog.error(`Audio playback failed on this device (media error ${code}). Your recording is still saved.`);
  });
  player.src = address;
  if (ranged) {
    player.addEventListener('loadedmetadata', () => playRange(player, start, end), { once: true });
  } else {
    const started = player.play();
    // A refusal to start by itself is not a failure: the user can press play.
    if (started && typeof started.catch === 'function') started.catch(() => {});
  }
  return dialog;
}
