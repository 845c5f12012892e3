// From an empty window to a signed-in application: restore the stored sign-in, load the
// account, bring web Tessaries, the Video Inbox and Blueprints in step, then show the shell.

import { PageState } from './common/state.js';
import { invoke } from './api/native.js';
import { restoreSession } from './api/account.js';
import { listLocalVideos } from './api/library.js';
import { listBlueprints } from './api/blueprints.js';
import { refreshBootstrap } from './account/bootstrap.js';
import { importWebTessarys } from './web-tessarys.js';
import { syncVideoInbox } from './library/video-inbox.js';
import { syncCloudBlueprints } from './cloud-blueprints.js';
import { renderSignIn } from './account/sign-in.js';
import { setRouteWithoutRender } from './common/navigation.js';

export { videosToResume } from './library/video-status.js';

// The shell and the analysis polls (most of the page's code) are evaluated only once a session
// is known: the sign-in card does not wait for them, and a restore overlaps them with its calls.
function signedInModules() {
  return Promise.all([import('./shell.js'), import('./library/analysis-flow.js')]);
}

export async function runSignedInStartup() {
  const modules = signedInModules();
  await refreshBootstrap();
  PageState.videos = await listLocalVideos();
  await importWebTessarys(PageState);
  await syncVideoInbox(PageState);
  await syncCloudBlueprints();
  try {
    PageState.blueprints = await listBlueprints();
  } catch {
    PageState.blueprints = [];
  }
  const [{ renderAppShell }, { resumeAnalysisPolls }] = await modules;
  setRouteWithoutRender('home');
  renderAppShell(showSignIn);
  resumeAnalysisPolls(PageState.videos);
}

export async function startApp() {
  try {
    const session = await restoreSession();
    performance.mark('kelvaro:restore_session');  // read by the start-up benchmark
    if (session) {
      PageState.auth = session;
      await runSignedInStartup();
      return;
    }
  } catch (error) {
    console.error(error);
  }
  showSignIn();
}

// Sign-in and shell hand over to each other through these two actions.
function showSignIn() {
  renderSignIn('signin', runSignedInStartup);
}

// Returning to the window refreshes the balance while Home or Settings is shown.
export function installFocusRefresh(win = window) {
  win.addEventListener('focus', () => {
    if (!PageState.auth || (PageState.route !== 'home' && PageState.route !== 'settings')) return;
    refreshBootstrap().catch((error) => console.error('Credit refresh failed', error));
  });
}
