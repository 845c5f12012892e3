// How a view asks for a screen without importing the router (which imports the views):
// the router hands its renderer in when it loads, and views call showRoute.

import { PageState } from './state.js';

let renderer = null;

export function setRouteRenderer(render) {
  renderer = render;
}

// Renders the state's current route (a view sets the route and its selection first).
export function renderCurrentRoute() {
  if (renderer) renderer();
}

// Sets the route for a caller that draws the screen itself (or has the shell draw it), and for
// the router's fall-back to a list when a screen's selection is missing.
export function setRouteWithoutRender(route) {
  PageState.route = route;
}

// Sets the route and renders it.
export function showRoute(route) {
  setRouteWithoutRender(route);
  renderCurrentRoute();
}

export function scrollToTop() {
  requestAnimationFrame(() => window.scrollTo({ top: 0, left: 0, behavior: 'instant' }));
}
