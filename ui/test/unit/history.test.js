import test from 'node:test';
import assert from 'node:assert/strict';
import { createPageState } from '../../src/common/state.js';
import { recordHistory, applyHistoryEntry, historyKey } from '../../src/history.js';
import { navGroup } from '../../src/router.js';
import { currentSession, endAccountSession } from '../../src/common/account-session.js';

// A browser history that keeps its entries and a cursor, like the real one.
function fakeHistory() {
  const entries = [null];
  let index = 0;
  return {
    get state() { return entries[index]; },
    entries,
    get index() { return index; },
    replaceState(state) { entries[index] = structuredClone(state); },
    pushState(state) { entries.splice(index + 1); entries.push(structuredClone(state)); index += 1; },
    go(delta) { index += delta; return entries[index]; },
  };
}

function show(state, history, route, selection = {}) {
  state.route = route;
  Object.assign(state, selection);
  recordHistory(state, history);
}

test('the first screen replaces the entry, new screens push, the same screen records nothing', () => {
  const state = createPageState();
  const history = fakeHistory();
  show(state, history, 'home');
  assert.equal(history.entries.length, 1);
  assert.deepEqual(history.state, { kvDesktop: true, route: 'home', tessaryVideoId: null, blueprintId: null, session: currentSession().id });
  show(state, history, 'library');
  show(state, history, 'library');
  assert.equal(history.entries.length, 2);
  show(state, history, 'tessary', { tessaryVideoId: 'v1' });
  assert.equal(history.entries.length, 3);
  assert.equal(state.lastHistoryKey, 'tessary|v1|');
  assert.equal(historyKey({ route: 'blueprint_view', tessaryVideoId: null, blueprintId: 'b7' }), 'blueprint_view||b7');
});

test('Back and Forward restore the route and selection without recording entries', () => {
  const state = createPageState();
  const history = fakeHistory();
  show(state, history, 'library');
  show(state, history, 'tessary', { tessaryVideoId: 'v1' });
  const rendered = [];
  let scrolled = 0;
  const render = () => {
    rendered.push(state.route);
    recordHistory(state, history); // the router records while the entry is applied
  };
  const go = (delta) => applyHistoryEntry(state, history.go(delta), { history, render, scrollTop: () => { scrolled += 1; } });

  go(-1);
  assert.equal(state.route, 'library');
  assert.equal(state.tessaryVideoId, null);
  assert.equal(history.entries.length, 2, 'applying an entry records nothing');
  go(1);
  assert.equal(state.route, 'tessary');
  assert.equal(state.tessaryVideoId, 'v1');
  assert.deepEqual(rendered, ['library', 'tessary']);
  assert.equal(state.historySync, false);
  assert.equal(scrolled, 2);
});

test('an entry the page did not record keeps the user on the current screen', () => {
  const state = createPageState();
  const history = fakeHistory();
  show(state, history, 'settings');
  let rendered = false;
  applyHistoryEntry(state, null, { history, render: () => { rendered = true; } });
  applyHistoryEntry(state, { route: 'library' }, { history, render: () => { rendered = true; } });
  assert.equal(rendered, false);
  assert.equal(state.route, 'settings');
  assert.equal(history.entries.length, 3);
  assert.equal(history.state.route, 'settings');
});

test('after Log out the entries recorded before it keep the user where they are, later ones navigate', () => {
  const state = createPageState();
  const history = fakeHistory();
  show(state, history, 'production_guides');
  show(state, history, 'blueprint_view', { blueprintId: 'a-blueprint' });
  endAccountSession();
  // The next account's first screen replaces the entry the browser is on.
  state.lastHistoryKey = null;
  state.blueprintId = null;
  show(state, history, 'home');
  show(state, history, 'library');
  const rendered = [];
  const render = () => {
    rendered.push(state.route);
    recordHistory(state, history);
  };
  const go = (delta) => applyHistoryEntry(state, history.go(delta), { history, render });

  go(-1);
  assert.equal(state.route, 'home', 'an entry of this session still navigates');
  go(-1);
  assert.equal(state.route, 'home', 'an entry of the signed-out account does not');
  assert.equal(state.blueprintId, null);
  assert.deepEqual(rendered, ['home']);
  assert.equal(history.state.route, 'home');
  assert.equal(history.state.session, currentSession().id);
});

test('detail routes show their list in the sidebar', () => {
  const cases = [
    ['tessary', 'library'], ['import', 'library'], ['library', 'library'],
    ['blueprint_view', 'blueprints'], ['blueprint_setup', 'blueprints'],
    ['production_guide_view', 'production_guides'], ['settings', 'settings'], ['home', 'home'],
  ];
  for (const [route, expected] of cases) assert.equal(navGroup(route), expected, route);
});
