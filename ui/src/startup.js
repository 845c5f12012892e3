// From an empty window to a signed-in application: restore the stored sign-in, load the
// account, bring web Tessaries, the Video Inbox and Blueprints in step, then show the shell.

import { PageState, creditBalanceText } from './state.js';
import { invoke } from './native.js';
import { runUpdateCheck } from './update-notice.js';
import { importWebTessarys } from './web-tessarys.js';
import { syncVideoInbox } from './video-inbox.js';
import { syncCloudBlueprints } from './cloud-blueprints.js';
import { renderAppShell } from './shell.js';
import { renderSignIn } from './sign-in.js';
import { resumeAnalysisPoll } from './screens-pending.js';

const RESUMABLE_STATUSES = new Set(['analyzing', 'authorizing', 'transcribing', 'creating_job']);

export async function refreshBootstrap() {
  PageState.bootstrap = await invoke('desktop_bootstrap', {});
  runUpdateCheck();
  const balance = creditBalanceText(PageState);
  for (const element of document.querySelectorAll('[data-credit-balance]')) element.textContent = balance;
}

// Videos whose analysis was running when the page last stopped.
export function videosToResume(videos) {
  return (Array.isArray(videos) ? videos : []).filter(
    (video) =>
      video &&
      RESUMABLE_STATUSES.has(video.status) &&
      Boolean(video.analysis_job_uuid || video.analysis_request_uuid),
  );
}

export async function runSignedInStartup() {
  await refreshBootstrap();
  PageState.videos = await invoke('list_local_videos', {});
  await importWebTessarys(PageState);
  await syncVideoInbox(PageState);
  await syncCloudBlueprints();
  try {
    const list = await invoke('list_local_blueprints', {});
    PageState.blueprints = Array.isArray(list) ? list : [];
  } catch {
    PageState.blueprints = [];
  }
  PageState.route = 'home';
  renderAppShell();
  for (const video of videosToResume(PageState.videos)) resumeAnalysisPoll(video);
}

export async function startApp() {
  try {
    const answer = await invoke('restore_session', {});
    performance.mark('kelvaro:restore_session');  // read by the start-up benchmark
    if (answer && answer.authenticated === true) {
      PageState.auth = answer;
      await runSignedInStartup();
      return;
    }
  } catch (error) {
    console.error(error);
  }
  renderSignIn('signin');
}

// Returning to the window refreshes the balance while Home or Settings is shown.
export function installFocusRefresh(win = window) {
  win.addEventListener('focus', () => {
    if (!PageState.auth || (PageState.route !== 'home' && PageState.route !== 'settings')) return;
    refreshBootstrap().catch((error) => console.error('Credit refresh failed', error));
  });
}
