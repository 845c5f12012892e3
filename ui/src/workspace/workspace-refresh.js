// Drawing a guide's view again from the workspace: only while the user is still on that
// guide; the open voice rows and generation panels are kept in the workspace record so the
// new page opens them again, and the window keeps its scroll position.

import { PageState } from '../common/state.js';
import { renderCurrentRoute } from '../common/navigation.js';
import { isObject } from '../guides/guide-values.js';

export function onGuideView(guide, state = PageState) {
  return state.route === 'production_guide_view' && String(state.productionGuideId) === String(guide?.production_guide_id);
}

/** Remembers which voice rows and generation panels of the mounted page are open. */
export function rememberOpenPanels(workspace, scope) {
  if (!scope?.isConnected) return;
  if (!isObject(workspace.ui)) workspace.ui = {};
  const open = (attribute) => [...scope.querySelectorAll(`[${attribute}]`)]
    .filter((element) => element.open === true || element.hasAttribute('open'))
    .map((element) => element.getAttribute(attribute));
  workspace.ui.open_voice_rows = open('data-sw-rows');
  workspace.ui.open_prompts = open('data-sw-generation');
}

/** The `refresh` hook. `scope`() answers the mounted page's root, if any. */
export function refreshGuideView(guide, scope, { state = PageState, render = renderCurrentRoute, win = globalThis.window } = {}) {
  if (!onGuideView(guide, state)) return;
  const left = win.scrollX;
  const top = win.scrollY;
  if (guide.scene_workspace) rememberOpenPanels(guide.scene_workspace, scope());
  render();
  win.requestAnimationFrame(() => win.scrollTo({ left, top, behavior: 'instant' }));
}
