// Screens of the page whose views are not built yet. Each shows its title only, so the
// shell, the routes and the history work end to end; each is replaced by its own module.

import { escapeHtml } from './escape.js';

function titleOnly(page, title) {
  page.innerHTML = `<h1 class="page-title">${escapeHtml(title)}</h1>`;
}

export const renderProductionGuides = (page) => titleOnly(page, 'Production Guides');
export const renderProductionGuideView = (page) => titleOnly(page, 'Production Guide');
