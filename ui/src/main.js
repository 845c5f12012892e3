// The page's entry: runs once per load, in this order. Until the start-up has finished
// the #app element stays empty.

import { PageState } from './state.js';
import { invoke } from './native.js';
import { installCreditLinkStyle, installCreditLinks } from './console-link.js';
import { installUpdateNotice } from './update-notice.js';
import { installFocusRefresh, startApp } from './startup.js';
import { applyHistoryEntry } from './history.js';
import { renderRoute, scrollToTop } from './router.js';

// For the start-up benchmark: when the page's own code begins (after its modules loaded).
performance.mark('kelvaro:script');
installCreditLinkStyle(document);
installUpdateNotice(invoke, () => Boolean(PageState.auth));
installCreditLinks(document);
installFocusRefresh(window);
window.addEventListener('popstate', (event) => {
  // Back and Forward only act inside the signed-in shell.
  if (!document.getElementById('page')) return;
  applyHistoryEntry(PageState, event.state, { history: window.history, render: renderRoute, scrollTop: scrollToTop });
});
startApp();
