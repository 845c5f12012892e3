// The account over the bridge: sign-in, the session, the bootstrap (account, balance, update
// policy) and the service's web console opened signed in.

import { invoke } from './native.js';

// The restored session, or null when nobody is signed in.
export async function restoreSession() {
  const answer = await invoke('restore_session', {});
  return answer && answer.authenticated === true ? answer : null;
}

export function sendLoginCode(email) {
  return invoke('send_login_code', { email });
}

// Resolves with the new session.
export function verifyLoginCode(email, code) {
  return invoke('verify_login_code', { email, code });
}

export function logout() {
  return invoke('logout', {});
}

export function openAuthenticatedConsole(path) {
  return invoke('open_authenticated_console', { path });
}

export function loadBootstrap() {
  return invoke('desktop_bootstrap', {});
}

// The answer as sent: update-policy.js judges it.
export function loadUpdatePolicy() {
  return invoke('desktop_update_policy', {});
}
