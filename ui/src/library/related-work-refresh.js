// Keeps the related-work panels of the library and Tessary screens current: reload the
// Blueprint and guide lists once at a time, then rebuild every panel in place.

import { PageState } from '../common/state.js';
import { listBlueprints } from '../api/blueprints.js';
import { listProductionGuides } from '../api/guides.js';
import { tessaryRelatedWork } from './work-panels.js';
import { tessaryWorkIndex } from './work-model.js';
import { nextPaint } from '../common/after-paint.js';
import { onSignOut } from '../common/account-session.js';

let running = null;
// A refresh of the signed-out account never ends (its answers are dropped): the next starts anew.
onSignOut(() => { running = null; });

// Single-flight: callers during a refresh share its promise.
export function refreshRelatedWork(state = PageState) {
  if (running) return running;
  running = (async () => {
    const [blueprints, guides] = await Promise.allSettled([
      listBlueprints(),
      listProductionGuides(),
    ]);
    for (const [result, key] of [[blueprints, 'blueprints'], [guides, 'productionGuides']]) {
      if (result.status === 'rejected') console.error('Could not refresh related work', result.reason);
      else state[key] = result.value;
    }
  })().finally(() => {
    running = null;
  });
  return running;
}

// Work per slice of panels: a large library has thousands, and rebuilding them in one task held
// the window for a long frame. Past this budget the rest wait for the next frame.
const SLICE_BUDGET_MS = 25;

function rerenderPanel(element, state, index) {
  const detailed = element.getAttribute('data-work-detail') === 'true';
  const markup = tessaryRelatedWork(element.getAttribute('data-tessary-work'), state.blueprints, state.productionGuides, detailed, index);
  // A panel whose markup is unchanged keeps its nodes: replacing every panel of a large
  // library makes the page restyle and lay out all of its rows again. kvWorkMarkup is the
  // markup the panel was last rebuilt from.
  if (element.kvWorkMarkup === markup) return;
  if (markup === '' ? element.firstChild === null : element.innerHTML === markup) {
    element.kvWorkMarkup = markup;
    return;
  }
  const open = Boolean(element.querySelector('details[open]'));
  element.innerHTML = markup;
  element.kvWorkMarkup = markup;
  if (open) element.querySelector('details')?.setAttribute('open', '');
}

// Rebuilds each data-tessary-work panel inside #page whose work has changed, keeping an opened
// panel open. Resolves once every panel still in the page is current.
export async function rerenderRelatedWork(state = PageState, root = globalThis.document) {
  const page = root && root.getElementById('page');
  if (!page) return;
  const win = root.defaultView;
  const index = tessaryWorkIndex(state.blueprints, state.productionGuides);
  let sliceStart = performance.now();
  for (const element of page.querySelectorAll('[data-tessary-work]')) {
    if (win && performance.now() - sliceStart > SLICE_BUDGET_MS) {
      await nextPaint(win);
      sliceStart = performance.now();
    }
    // A later render replaced this panel; its own rebuild covers the new one.
    if (!element.isConnected) continue;
    rerenderPanel(element, state, index);
  }
}
