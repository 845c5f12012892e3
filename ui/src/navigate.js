// Screens navigate through here instead of importing the router, which imports the screens:
// the router hands its renderRoute over when it loads.

import { PageState } from './state.js';

let render = () => {};

export function setRouteRenderer(renderRoute) {
  render = renderRoute;
}

// Shows the screen of PageState.route (recording history as renderRoute does).
export function showRoute(route) {
  PageState.route = route;
  render();
}

// Re-renders the library only while it is the screen shown.
export function rerenderLibraryIfShown() {
  if (PageState.route === 'library') render();
}

export function scrollWindowToTop() {
  requestAnimationFrame(() => window.scrollTo({ top: 0, left: 0, behavior: 'instant' }));
}
