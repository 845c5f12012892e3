// The page's entry: runs once per load, in this order. Until the start-up has finished
// the #app element stays empty.

import { PageState } from './common/state.js';
import { loadUpdatePolicy } from './api/account.js';
import { openExternalUrl } from './api/desktop.js';
import { installCreditLinkStyle, installCreditLinks } from './account/console-link.js';
import { installUpdateNotice } from './account/update-notice.js';
import { installFocusRefresh, startApp } from './startup.js';
import { applyHistoryEntry } from './history.js';

// For the start-up benchmark: when the page's own code begins (after its modules loaded).
performance.mark('kelvaro:script');
// restore_session goes out before anything else; its answer cannot arrive before this script
// has run to its end, so everything installed below is in place when it does.
startApp();
installCreditLinkStyle(document);
installUpdateNotice({ loadUpdatePolicy, openExternalUrl }, () => Boolean(PageState.auth));
installCreditLinks(document);
installFocusRefresh(window);
window.addEventListener('popstate', (event) => {
  // Back and Forward only act inside the signed-in shell.
  if (!document.getElementById('page')) return;
  // The shell has loaded the router already; the sign-in card does not wait for it.
  import('./router.js').then(({ renderRoute, scrollToTop }) => {
    applyHistoryEntry(PageState, event.state, { history: window.history, render: renderRoute, scrollTop: scrollToTop });
  });
});
