// Settings: the account, the credit balance, the web console and the local data folder.
// The balance cell carries data-credit-balance, so every bootstrap refresh rewrites it.

import { escapeHtml } from '../common/escape.js';
import { openAppDataFolder } from '../api/desktop.js';
import { openConsole } from './console-link.js';
import { creditBalanceText } from '../common/state.js';

export function renderSettings(page, state) {
  const account = state.bootstrap && state.bootstrap.account;
  const email = account ? account.email : '';
  page.innerHTML = `<h1 class="page-title">Settings</h1>
<p class="muted">Account and shared libraries are managed on the Kelvaro web console.</p>
<div class="grid grid-2 settings-grid">
  <section class="card settings-card">
    <h2 class="section-title">Account</h2>
    <div class="kv">
      <div>Email</div><div>${escapeHtml(email)}</div>
      <div>Credits</div><div data-credit-balance>${escapeHtml(creditBalanceText(state))}</div>
    </div>
    <div class="row-actions settings-actions">
      <button type="button" class="btn btn-primary" id="open-account">Open web console</button>
      <button type="button" class="btn" data-commerce-link="credits">Buy Credits</button>
    </div>
  </section>
  <section class="card settings-card">
    <h2 class="section-title">Local storage</h2>
    <p class="muted">Raw videos, thumbnails, Tessary results, and analysis evidence are stored in the application's local data folder.</p>
    <button type="button" class="btn" id="open-data">Open local data folder</button>
  </section>
</div>`;
  page.querySelector('#open-account').addEventListener('click', () => {
    openConsole('/console/').catch(() => {});
  });
  page.querySelector('#open-data').addEventListener('click', () => {
    openAppDataFolder().catch(() => {});
  });
}
