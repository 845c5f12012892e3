// Playing part of a saved recording in a dialog's audio player: from a start to an end, where
// playback pauses; and reading the player's position for a "Use playhead" button.

const ranges = new WeakMap();

function stopAtEnd(event) {
  const player = event.currentTarget;
  const range = ranges.get(player);
  if (range && Number.isFinite(range.end) && player.currentTime >= range.end) player.pause();
}

/** Plays from start and pauses at end (an end that is not finite plays to the finish). A
 * refusal to start playing by itself is left to the user's play button. */
export function playRange(player, start, end) {
  if (!ranges.has(player)) player.addEventListener('timeupdate', stopAtEnd);
  ranges.set(player, { end: Number(end) });
  player.currentTime = Number(start) || 0;
  const started = player.play();
  return started && typeof started.then === 'function' ? started.catch(() => {}) : Promise.resolve();
}

export function playheadText(player) {
  return Number(player.currentTime || 0).toFixed(2);
}

/** Stops a player and lets go of its source. */
export function unloadPlayer(player) {
  player.pause();
  player.removeAttribute('src');
  player.load();
}

/** A seconds field as a number; a blank or unreadable field is not a number at all (not 0). */
export function secondsField(input) {
  const text = String(input.value ?? '').trim();
  return text === '' ? NaN : Number(text);
}
