// The application shell: sidebar and page container. Rendered once per sign-in; after
// that only the active marks and the balance texts in it change.

import { PageState, accountEmail, creditBalanceText } from './common/state.js';
import { endAccountSession } from './common/account-session.js';
import { escapeHtml } from './common/escape.js';
import { logout } from './api/account.js';
import { openConsole } from './account/console-link.js';
import { navGroup, renderRoute } from './router.js';
import { newInboxCount } from './library/video-inbox.js';
import { brandMarkup } from './common/brand.js';
import { showRoute } from './common/navigation.js';

function routeButton(route, label, active, extraClass = '') {
  const classes = [extraClass, route === active ? 'active' : ''].filter(Boolean).join(' ');
  const classAttr = classes ? ` class="${classes}"` : '';
  return `<button type="button" data-route="${route}"${classAttr}>${label}</button>`;
}

export function sidebarMarkup(state) {
  const active = navGroup(state.route);
  const count = newInboxCount(state);
  const libraryLabel = count > 0 ? `Video Library (${count} New)` : 'Video Library';
  return `<aside class="sidebar">
  ${brandMarkup('brand')}
  <nav class="nav" aria-label="Main navigation">
    ${routeButton('home', '<span class="primary-nav-plus" aria-hidden="true">+</span><span>Reverse Engineer a Video</span>', active, 'primary-nav')}
    <div class="nav-section-label">Your work</div>
    ${routeButton('library', libraryLabel, active)}
    ${routeButton('blueprints', 'Blueprints', active)}
    ${routeButton('production_guides', 'Production Guides', active)}
    <div class="nav-section-label">Resources</div>
    ${routeButton('products', 'Products &amp; Services', active)}
    <button type="button" class="nav-btn nav-external" data-console-path="/console/?view=formats">Video Format Library <span aria-hidden="true">↗</span></button>
  </nav>
  <div class="sidebar-bottom">
    <div class="sidebar-utilities">
      ${routeButton('help', 'Help', active)}
      ${routeButton('settings', 'Settings', active)}
    </div>
    <div class="sidebar-credits">
      <span><strong data-credit-balance>${escapeHtml(creditBalanceText(state))}</strong> credits</span>
      <button type="button" data-commerce-link="credits">Buy credits</button>
    </div>
    <div class="account-email">${escapeHtml(accountEmail(state))}</div>
    <button type="button" id="logout" class="sidebar-logout">Log out</button>
  </div>
</aside>`;
}

// The account's work stops and its state goes (every feature clears its own at the session's
// end) before anything else runs, so no answer or timer of it can act once the next account has
// signed in; the session's end is sent to the service after that.
function logOut(onSignedOut) {
  endAccountSession();
  logout().catch(() => {});
  onSignedOut();
}

// onSignedOut: shows what follows a log-out (the sign-in page).
export function renderAppShell(onSignedOut) {
  const app = document.getElementById('app');
  app.innerHTML = `<div class="app-shell">
${sidebarMarkup(PageState)}
<main class="content" id="page"></main>
</div>`;
  for (const button of app.querySelectorAll('.sidebar [data-route]')) {
    button.addEventListener('click', () => {
      PageState.tessaryVideoId = null;
      showRoute(button.getAttribute('data-route'));
    });
  }
  for (const link of app.querySelectorAll('.sidebar [data-console-path]')) {
    link.addEventListener('click', () => {
      openConsole(link.getAttribute('data-console-path')).catch(() => {});
    });
  }
  app.querySelector('#logout').addEventListener('click', () => logOut(onSignedOut));
  renderRoute();
}
