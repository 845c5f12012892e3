// Back and Forward inside the page: each screen shown records a history entry whose state
// names the route and its selection. The page address never changes.

import { currentSession } from './common/account-session.js';

export function historyEntryState(state) {
  return {
    kvDesktop: true,
    route: state.route,
    tessaryVideoId: state.tessaryVideoId ?? null,
    blueprintId: state.blueprintId ?? null,
    // The entries of an account that has signed out must not open its screens for the next.
    session: currentSession().id,
  };
}

export function historyKey(entry) {
  return `${entry.route}|${entry.tessaryVideoId ?? ''}|${entry.blueprintId ?? ''}`;
}

// Records the screen about to be shown; the same key twice in a row records nothing.
export function recordHistory(state, history = globalThis.history) {
  const entry = historyEntryState(state);
  const key = historyKey(entry);
  if (state.historySync) {
    state.lastHistoryKey = key;
    return;
  }
  if (state.lastHistoryKey === null) {
    history.replaceState(entry, '');
    state.lastHistoryKey = key;
    return;
  }
  if (key !== state.lastHistoryKey) {
    history.pushState(entry, '');
    state.lastHistoryKey = key;
  }
}

// Applies a Back or Forward entry. An entry the page did not record (no kvDesktop), or
// recorded before the last Log out, is answered by pushing the current screen again, so the
// user stays where they are.
export function applyHistoryEntry(state, entryState, { history = globalThis.history, render, scrollTop }) {
  if (!entryState || !entryState.kvDesktop || entryState.session !== currentSession().id) {
    history.pushState(historyEntryState(state), '');
    return;
  }
  state.historySync = true;
  try {
    state.route = entryState.route || 'home';
    state.tessaryVideoId = entryState.tessaryVideoId ?? null;
    state.blueprintId = entryState.blueprintId ?? null;
    // The render records the entry's key while historySync is set (recordHistory).
    render();
  } finally {
    state.historySync = false;
  }
  if (scrollTop) scrollTop();
}
