// The page's one state object. Every screen reads and writes its fields by name;
// nothing of it survives a reload.

export function createPageState() {
  return {
    auth: null,
    bootstrap: null,
    videos: [],
    route: 'home',
    tessaryVideoId: null,
    busy: false,
    pollers: new Map(),
    blueprints: [],
    blueprintSetup: null,
    blueprintId: null,
    productionGuides: [],
    productionGuideId: null,
    historySync: false,
    lastHistoryKey: null,
    videoInbox: [],
    inboxAnalysisMap: new Map(),
    libraryFilter: 'all',
    librarySort: 'newest',
    blueprintSort: 'newest',
    productionGuideSort: 'newest',
  };
}

export const PageState = createPageState();

// Registries of the guide views: running work keyed by production_guide_id.
export const autoPreparingGuides = new Map();
// The create-flow HeyGen preparation controllers (one per guide).
export const guidePreparations = new Map();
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
// Running automatic product suggestion runs of the workspace.
export const productMatchRuns = new Map();
// Guides whose product image review is open; matching waits while the user reviews.
export const openProductReviews = new Set();
// Followers of CapCut preparation jobs: a marker, then the pending status timer.
export const capcutPollers = new Map();
// Image operations by guide id: the list re-read after every save replaces the guide
// objects, so a flag on one object alone would let a second paid operation start.
export const imageOperations = new Map();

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
