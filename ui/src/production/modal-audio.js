// Plays a recording's preview inside an image-operation dialog from an object address,
// released once the dialog has left the page.

const DATA_URL = /^data:([^;,]+);base64,([A-Za-z0-9+/=\s]*)$/;
const PIECE = 65536;

function decodeToBlob(type, base64) {
  const text = base64.replace(/\s+/g, '');
  const parts = [];
  // Whole groups of four characters per piece, so each piece decodes on its own.
  const step = PIECE - (PIECE % 4);
  for (let start = 0; start < text.length; start += step) {
    const binary = atob(text.slice(start, start + step));
    const bytes = new Uint8Array(binary.length);
    for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
    parts.push(bytes);
  }
  return new Blob(parts, { type });
}

/** The Blob a Base64 data URL holds, or null when the text is not one. */
export function dataUrlBlob(text) {
  const match = DATA_URL.exec(String(text ?? ''));
  return match ? decodeToBlob(match[1], match[2]) : null;
}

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
