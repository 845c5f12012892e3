// Route names to screens. Navigation sets PageState.route (and the selection the route
// reads) and calls renderRoute, which records history, marks the sidebar and renders.

import { PageState } from './common/state.js';
import { recordHistory } from './history.js';
import { renderSettings } from './account/settings.js';
import { renderHelp } from './help.js';
import { refreshBootstrap } from './account/bootstrap.js';
import { renderBlueprintsRoute } from './blueprints/blueprints-list.js';
import { renderBlueprintSetup as showBlueprintSetup } from './blueprints/blueprint-setup.js';
import { renderBlueprintView as showBlueprintView } from './blueprints/blueprint-view.js';
import { showGuidedPlanForm } from './guided/plan-form.js';
import { setRouteRenderer, setRouteWithoutRender, showRoute, scrollToTop } from './common/navigation.js';
import { openTessary } from './library/open-tessary.js';
import { renderTessaryView } from './tessary-view.js';
import { renderProductsView } from './products/products-view.js';
import { renderImportView } from './library/import-view.js';
import { renderLibraryView } from './library/library-view.js';
import { showProductionGuidesList } from './production/guides-list.js';
import { renderProductionGuideView } from './production/guide-view.js';

// The sidebar entry shown as active for a route.
export function navGroup(route) {
  switch (route) {
    case 'tessary':
    case 'import':
      return 'library';
    case 'blueprint_view':
    case 'blueprint_setup':
      return 'blueprints';
    case 'production_guide_view':
      return 'production_guides';
    default:
      return route;
  }
}

// A screen whose selection is missing falls back to its list without a history entry.
const screens = {
  home: showGuidedPlanForm,
  products: renderProductsView,
  import: renderImportView,
  library: renderLibraryView,
  blueprints: renderBlueprintsRoute,
  blueprint_setup(page, state) {
    if (!state.blueprintSetup) return;
    showBlueprintSetup(page, state);
  },
  blueprint_view(page, state) {
    if (!state.blueprints.some((item) => item && item.blueprint_id === state.blueprintId)) {
      setRouteWithoutRender('blueprints');
      renderBlueprintsRoute(page, state);
      return;
    }
    showBlueprintView(page, state);
  },
  production_guides: showProductionGuidesList,
  production_guide_view: renderProductionGuideView,
  settings: renderSettings,
  help: renderHelp,
};

function renderTessaryRoute(page, state) {
  const video = state.videos.find((item) => item && item.video_id === state.tessaryVideoId);
  if (!video || !video.tessary) {
    setRouteWithoutRender('library');
    renderLibraryView(page, state);
    return;
  }
  renderTessaryView(page, state);
}

// Buttons of the related-work panels anywhere in the page container open their item.
function bindWorkLinks(page) {
  if (page.dataset.workLinksBound) return;
  page.dataset.workLinksBound = 'true';
  page.addEventListener('click', (event) => {
    const hook = event.target.closest('[data-work-tessary], [data-work-blueprint], [data-work-guide]');
    if (!hook || !page.contains(hook)) return;
    if (hook.hasAttribute('data-work-tessary')) {
      const id = hook.getAttribute('data-work-tessary');
      const video = PageState.videos.find((item) => item && item.video_id === id);
      if (!video || !video.tessary) return;
      openTessary(id);
    } else if (hook.hasAttribute('data-work-blueprint')) {
      PageState.blueprintId = hook.getAttribute('data-work-blueprint');
      showRoute('blueprint_view');
    } else {
      PageState.productionGuideId = hook.getAttribute('data-work-guide');
      showRoute('production_guide_view');
    }
  });
}

export function renderRoute() {
  const state = PageState;
  recordHistory(state);
  const page = document.getElementById('page');
  if (page) bindWorkLinks(page);
  const active = navGroup(state.route);
  for (const element of document.querySelectorAll('[data-route]')) {
    element.classList.toggle('active', element.getAttribute('data-route') === active);
  }
  if (!page) return;
  if (state.route === 'tessary') {
    renderTessaryRoute(page, state);
    return;
  }
  const route = Object.prototype.hasOwnProperty.call(screens, state.route) ? state.route : 'home';
  screens[route](page, state);
  if (route === 'home' || route === 'settings') {
    refreshBootstrap().catch((error) => console.error('Credit refresh failed', error));
  }
}

setRouteRenderer(renderRoute);

export { scrollToTop };
