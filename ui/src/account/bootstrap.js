// The desktop bootstrap (account, balance, update policy): loaded at sign-in and refreshed when
// Home or Settings is shown or the window gets the focus back.

import { PageState, creditBalanceText } from '../common/state.js';
import { loadBootstrap } from '../api/account.js';
import { runUpdateCheck } from './update-notice.js';

export async function refreshBootstrap() {
  PageState.bootstrap = await loadBootstrap();
  runUpdateCheck();
  const balance = creditBalanceText(PageState);
  for (const element of document.querySelectorAll('[data-credit-balance]')) element.textContent = balance;
}
