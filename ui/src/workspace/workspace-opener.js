// Opens the scene workspace over a guide view that was just drawn: builds and enriches the
// workspace model, binds the hooks the page reaches storage, files, media and the native side
// through, mounts the page and adds what depends on the guide's kind (the package download,
// the CapCut hand-off with Send, the saved-status check, matched product images).
//
// The pieces of other modules it needs (the page itself, the preparation hook, the image
// loader, the package export, saved-speech playback) come in as `deps`, so the opener can be
// driven in a test page with small stand-ins.

import { PageState, preparingGuides, workspaceGenerations } from '../common/state.js';
import { showRoute } from '../common/navigation.js';
import { escapeHtml } from '../common/escape.js';
import { copyTextWithFeedback } from '../common/copy-feedback.js';
import { openScriptReview } from '../blueprints/script-review.js';
import { sourceTessaryLinks } from '../library/work-panels.js';
import { downloadReferenceImage } from '../tessary/reference-image-download.js';
import { pagePreparationQueue } from '../capcut/background-queue.js';
import { guideScenePlan } from '../guides/guide-document.js';
import { findProductionGuide } from '../guides/guide-lookups.js';
import { saveProductionGuide } from '../guides/guide-record.js';
import { normalizeGuideReferences } from '../guides/guide-references.js';
import { openProductionMediaBrowser, uploadReferenceImage } from '../references/production-media.js';
import { buildSceneWorkspace } from '../scene/scene-workspace.js';
import { addStatusCheck, wireWorkspaceSend } from './finish-job-actions.js';
import { insertHandoffSummary } from './handoff-summary.js';
import { mediaHooks } from './media-hooks.js';
import { clipServices, originalClipHooks } from './original-clip-hooks.js';
import { showMatchedProducts } from './product-blocks.js';
import { enrichWorkspaceModel, resetInterruptedWork } from './workspace-enrich.js';
import { refreshGuideView } from './workspace-refresh.js';
import { referenceHooks } from './workspace-references.js';
import { errorMessage } from '../common/error-text.js';
import { onSignOut } from '../common/account-session.js';

const ROOTS = { capcut: '.capcut-workspace', heygen: '.kv-guide-workspace', self_shoot: '.shoot-guide-v2' };
const STATUS_LINES = { capcut: '#capcut-status', heygen: '#guide-prep-status', self_shoot: '#guide-action-status' };
const NOTHING = ':not(*)';
const SELECTORS = {
  capcut: {
    header: '#capcut-guides', status: '#capcut-status,#cc-errors', finish: '#capcut-send,#capcut-download-instructions',
    finishContent: '.cc-install-success', visualTools: NOTHING,
  },
  heygen: {
    header: '#kv-back,#kv-blueprint', status: '#guide-prep-status', finish: '#kv-download-zip', finishContent: NOTHING,
    visualTools: '[data-kv-panel="avatar"],[data-kv-panel="master"],.kv-bulk-bar,.kv-scene-error-bar',
    sceneTools: (n) => `#kv-scene-${CSS.escape(String(n))}`,
  },
  self_shoot: {
    header: '#guide-list-back,#guide-full-blueprint,#guide-rename', status: '#guide-action-status',
    finish: '#guide-download-pdf,#shoot-download-zip', finishContent: NOTHING, visualTools: NOTHING,
    sceneTools: (n) => `.heygen-quick [data-ug-original-scene="${CSS.escape(String(n))}"]`,
  },
};

// The page mounted last for each guide: work that ends later repaints and resumes through it.
const mountedPages = new Map();
let preparationQueue = null;
onSignOut(() => {
  mountedPages.clear();
  preparationQueue = null;
});

/** The mounted page of a guide, while it is in the document. */
export function mountedPage(id) {
  const entry = mountedPages.get(id);
  return entry && entry.handle.scope?.isConnected ? entry : null;
}

function showInStatusLine(root, kind, text) {
  const line = root.querySelector(STATUS_LINES[kind]) ?? root.ownerDocument.querySelector(STATUS_LINES[kind]);
  if (!line) return;
  line.textContent = text;
  line.classList.remove('hidden');
}

function collapsible(doc, title, content) {
  const section = doc.createElement('details');
  section.className = 'ug-secondary';
  section.innerHTML = `<summary>${escapeHtml(title)}</summary>`;
  section.appendChild(content);
  return section;
}

/**
 * Opens the workspace for `guide` (kind "capcut", "heygen" or "self_shoot") over the guide
 * view the kind drew into the page, or over `view` when given (the view may still be outside
 * the document; it is mounted there and put in by the caller). Answers the mounted page's
 * handle, or null when it did not mount; a view that draws parts under the page after the
 * mount calls the handle's `viewDrawn` then. deps: `mount`(root, model, guide, options),
 * `prepare`(guide, record, status), `hydrate`(element), `exportPackage`({guide, record, kind,
 * model, button, report, clips, status}), `playSavedSpeech`(asset, options); `doc`.
 */
export function openSceneWorkspaceWith(deps, guide, record, kind, doc = globalThis.document, view = null) {
  const root = view ?? doc.querySelector(ROOTS[kind]);
  if (!root || !guide) return null;
  const id = guide.production_guide_id;

  let model;
  try {
    normalizeGuideReferences(guide, record);
    model = buildSceneWorkspace(guide, record, guideScenePlan(guide));
    enrichWorkspaceModel(model, guide, record, kind, PageState.videos);
    resetInterruptedWork(guide.scene_workspace, workspaceGenerations.has(id));
  } catch (error) {
    // Without speech units there is no workspace to show; the guide itself stays usable.
    showInStatusLine(root, kind, errorMessage(error));
    return null;
  }

  let handle = null;
  const latest = () => mountedPage(id);
  const status = (text) => (latest()?.handle ?? handle)?.status(text);
  const save = () => saveProductionGuide(guide);
  // The open panels are read from the whole page, so its details are all drawn first.
  const refresh = () => refreshGuideView(guide, () => {
    const current = latest()?.handle ?? handle;
    current?.complete?.();
    return current?.scope;
  });
  const ctx = {
    guide,
    record,
    kind,
    doc,
    model: () => model,
    status,
    save,
    refresh,
    repaint: () => (latest()?.handle ?? handle)?.badges(),
    shown: () => Boolean(latest()),
    updateExamples: () => handle?.updateExamples(),
    confirm: (text) => doc.defaultView.confirm(text),
    resume: () => (latest()?.root ?? root).resumeProductReferences?.(),
    playSavedSpeech: deps.playSavedSpeech,
  };
  const media = mediaHooks(ctx);
  ctx.importExisting = media.importExisting;
  preparationQueue ??= pagePreparationQueue();
  const selectors = SELECTORS[kind];
  const options = {
    queuePreparation: (extra) => preparationQueue.queuePreparation(guide, record, options, extra),
    updatePreparationStatus: () => handle?.badges(),
    isBusy: () => preparingGuides.has(id),
    prepare: deps.prepare(guide, record, status),
    blueprint: record?.blueprint ?? {},
    save,
    copy: copyTextWithFeedback,
    downloadReference: downloadReferenceImage,
    refresh,
    reviewScript: async () => {
      await openScriptReview(record?.job_uuid, record);
      const stored = findProductionGuide(id);
      if (stored && stored !== guide) Object.assign(guide, stored);
      refresh();
    },
    back: () => showRoute('production_guides'),
    hydrate: deps.hydrate,
    ...media,
    ...referenceHooks(ctx),
    uploadReference: async (n) => {
      if (await uploadReferenceImage(guide, record, 'scene', null, n)) refresh();
    },
    existingReference: async (n) => {
      if (await openProductionMediaBrowser(guide, record, 'scene', null, n, null, true)) refresh();
    },
    ...originalClipHooks(ctx),
    header: selectors.header,
    status: selectors.status,
    finish: selectors.finish,
    finishContent: selectors.finishContent,
    visualTools: selectors.visualTools,
    ...(selectors.sceneTools ? { sceneTools: selectors.sceneTools } : {}),
    later: true,
  };
  ctx.queuePreparation = () => options.queuePreparation();

  handle = deps.mount(root, model, guide, options);
  root.resumeProductReferences = options.resumeProductReferences;
  mountedPages.set(id, { handle, root });
  finishPage(deps, ctx, handle, root, options);
  return handle;
}

function finishPage(deps, ctx, handle, root, options) {
  const { guide, record, kind, doc } = ctx;
  const id = guide.production_guide_id;
  const scope = handle.scope;
  const header = scope.querySelector('.ug-header, .sw-header');
  const links = sourceTessaryLinks(record, PageState.videos);
  if (header && links) header.insertAdjacentHTML('afterend', links);

  if (kind === 'capcut' && !guide.capcut?.job && !guide.capcut?.error && !guide.capcut?.image_error && !preparingGuides.has(id)) {
    const line = doc.getElementById('capcut-status');
    if (line) line.textContent = '';
  }

  const finishContent = handle.slot('finish-content');
  const downloads = root.querySelector('#kv-download-content');
  if (kind === 'heygen' && downloads && finishContent) {
    finishContent.appendChild(collapsible(doc, 'Platform prompts & individual downloads', downloads));
  }
  takeProductionDetails(ctx, handle, root);
  // The Record Myself view draws its steps and sections under the page only after its first
  // frame; it calls this then.
  handle.viewDrawn = () => {
    handle.takeSceneTools?.();
    takeProductionDetails(ctx, handle, root);
  };

  const actions = handle.slot('finish-actions');
  if (actions) actions.prepend(downloadButton(deps, ctx, handle));

  const clips = { ...clipServices(ctx) };
  if (kind === 'capcut') {
    insertHandoffSummary(handle, ctx.model(), options.blueprint);
    const send = scope.querySelector('#capcut-send') ?? doc.getElementById('capcut-send');
    if (send) {
      wireWorkspaceSend(send, {
        guide, record, prepare: options.prepare, scenes: () => ctx.model().scenes, clips, status: ctx.status, refresh: ctx.refresh, document: doc,
      });
    }
  }
  addStatusCheck(actions, { guide, refresh: ctx.refresh, status: ctx.status });

  showMatchedProducts(handle, ctx).catch((error) => globalThis.console.warn('Workspace product matching failed', error));
  deps.hydrate(scope);
}

// The Record Myself view's detailed guide, once it is drawn, goes into the page's extra slot,
// which shows only once it holds something.
function takeProductionDetails(ctx, handle, root) {
  const details = root.querySelector('.sw-legacy .heygen-details');
  const extra = handle.slot('extra');
  if (ctx.kind !== 'self_shoot' || !details || !extra) return;
  extra.appendChild(collapsible(ctx.doc, 'Complete production details', details));
  extra.classList.remove('hidden');
}

function downloadButton(deps, ctx, handle) {
  const holder = ctx.doc.createElement('div');
  holder.className = 'sw-export';
  holder.innerHTML = '<button type="button" class="btn btn-primary" data-sw-export>Download guide &amp; assets</button><p class="sw-export-status" role="status"></p>';
  const button = holder.querySelector('[data-sw-export]');
  const report = holder.querySelector('.sw-export-status');
  button.addEventListener('click', () => deps.exportPackage({
    guide: ctx.guide, record: ctx.record, kind: ctx.kind, model: ctx.model(), button, report,
    clips: clipServices(ctx), status: (text) => handle.status(text),
  }));
  return holder;
}
