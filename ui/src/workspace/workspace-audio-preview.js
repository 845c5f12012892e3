// The inline player of a "Speech audio" row: plays one stretch of a saved recording in place,
// from its start to its end. The source comes from the `audioPreview` option (a data URL, played
// from an object address); a player whose row leaves the document is stopped and its source
// released.

import { dataUrlBlob } from '../common/data-url.js';
import { asObject } from '../scene/shared-scene.js';

const METADATA_WAIT_MS = 15000;
const TOO_SLOW = 'Audio preview took too long. Try again; your recording is still saved.';
const UNPLAYABLE = 'This saved audio could not be played. Your recording is still saved.';

function release(player) {
  const address = player.src;
  player.pause();
  player.removeAttribute('src');
  player.load();
  if (address.startsWith('blob:')) URL.revokeObjectURL(address);
}

// Metadata within the wait, or the error the preview shows.
function metadataReady(player, win) {
  if (player.readyState >= 1) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const done = (error) => {
      win.clearTimeout(timer);
      player.removeEventListener('loadedmetadata', onLoaded);
      player.removeEventListener('error', onError);
      if (error) reject(new Error(error));
      else resolve();
    };
    const onLoaded = () => done(null);
    const onError = () => {
      player.dataset.swFailed = 'true';
      done(UNPLAYABLE);
    };
    const timer = win.setTimeout(() => done(TOO_SLOW), METADATA_WAIT_MS);
    player.addEventListener('loadedmetadata', onLoaded);
    player.addEventListener('error', onError);
  });
}

// Stops the player once the page it belongs to has left the document.
function releaseWhenDetached(player, page) {
  const observer = new page.win.MutationObserver(() => {
    if (page.root.isConnected && player.isConnected) return;
    observer.disconnect();
    release(player);
  });
  observer.observe(page.doc.body, { childList: true, subtree: true });
}

export async function previewAssignedAudio(page, button) {
  const id = button.getAttribute('data-sw-preview-assigned');
  const asset = asObject(page.model.inputs.assets)[id];
  const row = button.closest('.sw-assigned-row, li, tr') ?? button.parentElement;
  const startText = button.getAttribute('data-start') ?? '';
  const endText = button.getAttribute('data-end') ?? '';
  if (!row || !asset) {
    await page.options.previewAssignedAudio?.(id, startText === '' ? null : Number(startText), endText === '' ? null : Number(endText));
    return;
  }
  const start = startText === '' ? 0 : Number(startText);
  const end = endText === '' ? Number(asset.duration_seconds) : Number(endText);
  let player = row.querySelector('audio[data-sw-inline-audio]');
  if (player?.dataset.swFailed === 'true') {
    release(player);
    player.remove();
    player = null;
  }
  if (!player) {
    player = page.doc.createElement('audio');
    player.setAttribute('data-sw-inline-audio', '');
    player.controls = true;
    player.preload = 'metadata';
    player.setAttribute('aria-label', `Scene audio · ${asset.filename ?? ''}`);
    const preview = await page.options.audioPreview(asset);
    if (!row.isConnected) return;
    // The page's policy plays media only from object addresses.
    const blob = dataUrlBlob(typeof preview === 'string' ? preview : preview?.data_url);
    if (!blob) throw new Error(UNPLAYABLE);
    player.src = URL.createObjectURL(blob);
    row.appendChild(player);
    // Outside the stretch, playback jumps back to its start; reaching its end pauses.
    player.addEventListener('play', () => {
      if (player.currentTime < start || (Number.isFinite(end) && player.currentTime >= end)) player.currentTime = start;
    });
    player.addEventListener('timeupdate', () => {
      if (Number.isFinite(end) && player.currentTime >= end) player.pause();
    });
    releaseWhenDetached(player, page);
  }
  await metadataReady(player, page.win);
  player.currentTime = start;
  await player.play();
}
