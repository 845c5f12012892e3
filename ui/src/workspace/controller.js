// The scene workspace controller: what the three guide views call at the end of every render
// to open the workspace over themselves. It joins the opener to the page, the preparation
// hook, the image loader, the package download and saved-speech playback.

import { hydrateCapcutImages } from '../capcut/capcut-images.js';
import { workspacePrepareHook } from '../capcut/capcut-prep-workspace.js';
import { playSavedSpeech } from './saved-speech.js';
import { downloadWorkspacePackage } from './workspace-package.js';
import { mountSceneWorkspace } from './workspace-page.js';
import { openSceneWorkspaceWith } from './workspace-opener.js';

const deps = {
  mount: mountSceneWorkspace,
  prepare: workspacePrepareHook,
  hydrate: hydrateCapcutImages,
  exportPackage: downloadWorkspacePackage,
  playSavedSpeech,
};

/** Opens the workspace for a guide of `kind` ("capcut", "heygen" or "self_shoot"), over the
 * kind's view in the page or over `view`, a view not yet put into the page. */
export function openSceneWorkspace(guide, blueprintRecord, kind, view = null) {
  return openSceneWorkspaceWith(deps, guide, blueprintRecord, kind, view?.ownerDocument ?? globalThis.document, view);
}
