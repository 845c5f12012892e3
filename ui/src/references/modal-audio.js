// Plays a recording's preview inside an image-operation dialog from an object address,
// released once the dialog has left the page.

import { dataUrlBlob } from '../common/data-url.js';

export function playModalAudio(dialog, preview, doc = globalThis.document) {
  const blob = dataUrlBlob((preview && preview.data_url) || '');
  if (!blob) throw new Error('The local preview did not return valid media data.');
  const player = dialog.querySelector('[data-player]');
  const address = URL.createObjectURL(blob);
  const report = () => {
    const code = player.error && player.error.code ? player.error.code : 'unknown';
    const status = dialog.querySelector('.kv-modal-status');
    if (status) status.textContent = `This audio could not be played. Your uploaded recording is still saved. Audio error ${code}.`;
  };
  let stopped = false;
  let watcher = null;
  const stop = () => {
    if (stopped) return;
    stopped = true;
    if (watcher) watcher.disconnect();
    player.removeEventListener('error', report);
    player.pause();
    player.removeAttribute('src');
    player.load();
    URL.revokeObjectURL(address);
  };
  player.preload = 'metadata';
  player.addEventListener('error', report);
  player.src = address;
  if (!dialog.isConnected) {
    stop();
    return stop;
  }
  watcher = new doc.defaultView.MutationObserver(() => {
    if (!dialog.isConnected) stop();
  });
  watcher.observe(doc.body, { childList: true, subtree: true });
  const started = player.play();
  if (started && typeof started.catch === 'function') {
    started.catch((error) => {
      if (error && error.name === 'NotAllowedError') return;
      if (player.error) report();
    });
  }
  return stop;
}
