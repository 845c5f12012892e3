// The account a stretch of the page works for, from the page's start or a Log out to the next
// Log out. Work of one account must never act on the next: after Log out a second account may
// sign in in the same page, and every store command and service call then goes to its folder
// and with its token. So the answers of commands sent for an ended session, its timers and its
// waits are dropped (neither their success nor their failure path runs), its history entries
// no longer navigate, and each feature clears what it keeps of the account's work.

const STORAGE_KEY = 'kelvaro.pageSession';

// Only tells sessions apart; nothing depends on it being secret.
function newId() {
  return globalThis.crypto?.randomUUID?.() ?? `${Date.now()}-${Math.random()}`;
}

function storage() {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

// A reload keeps the session it reloaded in, so Back still reaches the screens recorded
// before it; the browser keeps the entries across a reload, and the page keeps this id.
function firstSession() {
  const stored = storage()?.getItem(STORAGE_KEY);
  const session = { id: stored || newId() };
  if (!stored) storage()?.setItem(STORAGE_KEY, session.id);
  return session;
}

let current = firstSession();
const clearers = new Set();

/** The session now current: `{id}`. */
export function currentSession() {
  return current;
}

/** Registers what a feature clears when the account signs out; answers the function that removes it. */
export function onSignOut(clear) {
  clearers.add(clear);
  return () => clearers.delete(clear);
}

/** Log out: a new session begins, then every feature clears what it kept of the old one. */
export function endAccountSession() {
  current = { id: newId() };
  storage()?.setItem(STORAGE_KEY, current.id);
  for (const clear of [...clearers]) {
    // One feature's failure must not keep the others' work of the old account alive.
    try {
      clear();
    } catch (error) {
      globalThis.console?.error('Sign-out clean-up failed', error);
    }
  }
}

/** The function, run only while the session it was made in is current (for timers and events). */
export function whileSessionLasts(fn) {
  const session = current;
  return (...args) => (session === current ? fn(...args) : undefined);
}

/** Waits ms; a wait that outlives its session never ends, so the work after it never runs. */
export function sleep(ms) {
  return new Promise((resolve) => {
    setTimeout(whileSessionLasts(resolve), ms);
  });
}
