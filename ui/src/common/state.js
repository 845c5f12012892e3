// The page's one state object. Every screen reads and writes its fields by name;
// nothing of it survives a reload. Every field is declared here.

import { onSignOut } from './account-session.js';

export function createPageState() {
  return {
    // Sign-in
    auth: null, // the session answer of restore_session or verify_login_code; null when signed out
    pendingEmail: null, // the address a sign-in code was sent to
    authMode: null, // 'create' or 'signin': which sign-in form asked for the code
    bootstrap: null, // the account bootstrap (account, credits); null until loaded

    // Route and its selection
    route: 'home', // the screen shown; changed only through navigation.js
    tessaryVideoId: null, // the library video whose Tessary the 'tessary' route shows
    blueprintId: null, // the Blueprint the 'blueprint_view' route shows
    blueprintSetup: null, // the Blueprint setup in progress (sources, product, format) the 'blueprint_setup' route shows
    productionGuideId: null, // the guide the 'production_guide_view' route shows
    historySync: false, // true while a Back or Forward entry is applied, so it is not pushed again
    lastHistoryKey: null, // the key of the screen last recorded in the browser history

    // Library
    videos: [], // the local library's videos
    busy: false, // an import batch or inbox analysis runs; a second start does nothing
    pollers: new Map(), // analysis status timers by video_id
    videoInbox: [], // the open entries of the account's video inbox
    inboxAnalysisMap: new Map(), // inbox_uuid by video_id for analyses started from the inbox
    libraryFilter: 'all', // the library's status filter
    librarySort: 'newest', // the library's order

    // Sign-up source video, from the inbox answer
    planSignupUrl: null, // the web address the account signed up with
    planSignupSourceId: null, // its inbox source id
    planSignupAnalyzed: false, // true once its analysis is known to the service

    // Guided plan form ("Reverse Engineer a Video")
    // planSourceUrl is left out on purpose: it is absent until the user edits the source
    // address (absent, the form proposes one), and log-out deletes it again.
    reverseDraft: null, // the form's answers; made on first draw
    reverseStep: 0, // the step shown
    reverseEditing: false, // true when a step was opened from the summary to change it
    reverseEditor: null, // 'capcut' or 'self_shoot'
    videoPlanGuided: null, // the guided plan that waits for a guide's image preparation

    // Blueprints and Production Guides
    blueprints: [], // the local Blueprints
    blueprintSort: 'newest', // the Blueprints list's order
    productionGuides: [], // the local Production Guides
    productionGuideSort: 'newest', // the guides list's order
    productionGuideError: null, // the last guide creation's failure, shown on its Blueprint
  };
}

export const PageState = createPageState();

// Registries used by several features: running work keyed by production_guide_id.
// Original-clip example runs, started from the guide views and the workspace.
export const exampleRuns = new Map();
// The guides whose local preparation runs in this page. Controls that follow it (the
// workspace's Send) watch it: each start and end tells the watchers the guide's id.
class WatchedRegistry extends Map {
  #watchers = new Set();

  set(key, value) {
    super.set(key, value);
    this.#tell(key);
    return this;
  }

  delete(key) {
    const had = super.delete(key);
    if (had) this.#tell(key);
    return had;
  }

  clear() {
    const keys = [...this.keys()];
    super.clear();
    for (const key of keys) this.#tell(key);
  }

  /** Calls watcher(id) on every change; answers the function that stops it. */
  watch(watcher) {
    this.#watchers.add(watcher);
    return () => this.#watchers.delete(watcher);
  }

  #tell(key) {
    for (const watcher of [...this.#watchers]) {
      // A failing watcher must not break the preparation that changed the registry.
      try {
        watcher(key);
      } catch (error) {
        globalThis.console?.error('Preparation watcher failed', error);
      }
    }
  }
}
export const preparingGuides = new WatchedRegistry();
export const workspaceGenerations = new Map();
// The guide objects a running workspace generation changes; views draw these while it runs.
export const liveGuides = new Map();

// What Log out keeps: how the user left the sign-in form and the order they chose for the lists.
// Everything else in PageState belongs to the account that signed out.
const KEPT_AT_SIGN_OUT = ['pendingEmail', 'authMode', 'libraryFilter', 'librarySort', 'blueprintSort', 'productionGuideSort'];

// Log out: the lists, selections, screen state and running-work registries of the account go,
// so nothing of it is shown to, or saved for, the account that signs in next.
onSignOut(() => resetAccountState());
export function resetAccountState() {
  for (const handle of PageState.pollers.values()) clearInterval(handle);
  const kept = Object.fromEntries(KEPT_AT_SIGN_OUT.map((key) => [key, PageState[key]]));
  resetPageState();
  Object.assign(PageState, kept);
  exampleRuns.clear();
  preparingGuides.clear();
  workspaceGenerations.clear();
  liveGuides.clear();
}

// Tests start each case from a fresh state without replacing the shared object.
export function resetPageState() {
  for (const key of Object.keys(PageState)) delete PageState[key];
  Object.assign(PageState, createPageState());
}

// The account e-mail: the bootstrap's account first, then the sign-in record.
export function accountEmail(state = PageState) {
  const fromAccount = state.bootstrap && state.bootstrap.account && state.bootstrap.account.email;
  if (fromAccount) return String(fromAccount);
  const fromAuth = state.auth && state.auth.email;
  return fromAuth ? String(fromAuth) : '';
}

// The balance as shown: the bootstrap's credits.balance as text, "0" when absent.
export function creditBalanceText(state = PageState) {
  const credits = state.bootstrap && state.bootstrap.credits;
  const balance = credits ? credits.balance : undefined;
  return balance === undefined || balance === null ? '0' : String(balance);
}
