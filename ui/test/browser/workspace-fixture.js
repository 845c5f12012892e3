// The workspace page mounted over a stand-in guide view, with options that log every call.

import { loadModules } from './modules.js';
import { BLUEPRINT } from './workspace-guide.js';

export { BLUEPRINT, guideRecord } from './workspace-guide.js';

export const MODULES = ['src/workspace/workspace-page.js', 'src/scene/scene-workspace.js', 'src/common/state.js', 'src/api/native.js'];

export async function loadWorkspaceModules(page) {
  await loadModules(page, MODULES);
}

// Mounts the page. Options log their calls in window.__log; a callback answers what
// window.__answers holds under its name (a function is called with the arguments). `later`:
// the details out of sight are drawn after the first frame; window.__drawnAtMount lists the
// details there were when the mount returned.
export async function mountWorkspace(page, guide, { blueprint = BLUEPRINT, plain = [], later = false } = {}) {
  await page.evaluate(({ guideJson, blueprintJson, plainOptions, drawLater }) => {
    const kv = window.__kv;
    const app = document.getElementById('app');
    app.innerHTML = '<div id="ws"><div class="gv-head"><button type="button" class="gv-export">Export</button></div><p class="gv-status">Guide status</p><div class="gv-send"><button type="button" id="capcut-send">Send to CapCut</button></div><div class="gv-tools hidden" data-tools="2"><button type="button">Scene 2 tool</button></div></div>';
    window.__guide = JSON.parse(guideJson);
    window.__model = kv.buildSceneWorkspace(window.__guide, JSON.parse(blueprintJson), []);
    // A test may stand in for the controller's enrichment of the scenes before the mount.
    window.__enrich?.(window.__model);
    window.__log = [];
    window.__answers = window.__answers ?? {};
    const logged = (name) => async (...args) => {
      window.__log.push([name, ...args.filter((arg) => !(arg instanceof Element))]);
      const answer = window.__answers[name];
      return typeof answer === 'function' ? answer(...args) : answer;
    };
    const options = {
      later: drawLater,
      header: '.gv-export',
      status: '.gv-status',
      finish: '.gv-send',
      sceneTools: (n) => `[data-tools="${n}"]`,
      isBusy: () => kv.preparingGuides.has('g1'),
      hydrate: (element) => {
        window.__hydrated = (window.__hydrated ?? 0) + 1;
        return element;
      },
    };
    for (const name of ['save', 'refresh', 'copy', 'queuePreparation', 'back', 'reviewScript', 'reviewProductImage', 'generateReferences',
      'openRecording', 'previewAssignedAudio', 'startBackgroundExamples', 'startBackgroundImages', 'uploadSpeech', 'uploadVisual',
      'chooseExisting', 'importExisting', 'openExampleExternal', 'playVisual', 'downloadReference', 'audioPreview',
      'avatarMode', 'avatarAction', 'avatarHelp']) {
      if (!plainOptions.includes(name)) options[name] = logged(name);
    }
    window.__options = options;
    window.__handle = kv.mountSceneWorkspace(document.getElementById('ws'), window.__model, window.__guide, options);
    window.__drawnAtMount = [...document.querySelectorAll('[data-sw-detail]')].map((detail) => detail.getAttribute('data-sw-detail'));
  }, { guideJson: JSON.stringify(guide), blueprintJson: JSON.stringify(blueprint), plainOptions: plain, drawLater: later });
}

export const logOf = (page, name) => page.evaluate((n) => window.__log.filter((entry) => entry[0] === n).map((entry) => entry.slice(1)), name);

// A page of the harness with the sign-in card up and the workspace modules loaded.
export async function openWorkspacePage(harness, NativeDouble, handlers = {}) {
  const opened = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false }, ...handlers }) });
  await opened.page.waitForSelector('#login-email');
  await loadWorkspaceModules(opened.page);
  return opened;
}
