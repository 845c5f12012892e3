// Signed-in pages of the service's web console, opened in the user's browser, and the
// page-wide handling of every "Buy Credits" link.

import { openAuthenticatedConsole } from '../api/account.js';

export const CREDITS_CONSOLE_PATH = '/console/?view=billing&focus=credits';

export async function openConsole(path = '/console/') {
  try {
    return await openAuthenticatedConsole(path);
  } catch (error) {
    console.error('Authenticated console open failed', error);
    throw error;
  }
}

// One listener on the document serves every credit link, present or rendered later.
export function installCreditLinks(doc = globalThis.document) {
  doc.addEventListener('click', (event) => {
    const target = event.target;
    const link = target && typeof target.closest === 'function' ? target.closest('[data-commerce-link]') : null;
    if (!link) return;
    event.preventDefault();
    openConsole(CREDITS_CONSOLE_PATH).catch(() => {});
  });
}

const CREDIT_LINK_STYLE = `.inline-commerce-link{appearance:none;background:transparent;border:0;padding:0;margin:0 0 0 8px;font:inherit;font-weight:700;color:#6d5dfc;text-decoration:underline;cursor:pointer}
.inline-commerce-link:hover{opacity:.82}`;

export function installCreditLinkStyle(doc = globalThis.document) {
  const style = doc.createElement('style');
  style.textContent = CREDIT_LINK_STYLE;
  doc.head.appendChild(style);
}
