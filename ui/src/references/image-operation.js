// One image operation per guide at a time. The guide object's `_mediaBusy` covers the open
// view; the page-wide registry covers a guide object that a list re-read replaced while the
// operation was still running, so a second paid operation never starts.
//
// hooks: `rerender` (guide, record) re-renders the guide's view after the operation;
// `summary` (record of the last generation) gives its notice text; `refreshAutoPreparation`
// (guide, record) runs for create-guide-flow guides. Views that have them hand them in.

import { PageState } from '../common/state.js';
import { isCreateGuideFlow } from '../guides/guide-flow.js';
import { showGuidePreparationStatus } from '../guides/guide-prep-status.js';
import { saveProductionGuide } from '../guides/guide-record.js';
import { showMediaActivity } from '../common/media-modal.js';
import { errorMessage } from '../common/error-text.js';
import { onSignOut } from '../common/account-session.js';

const ALREADY_RUNNING = 'An image operation is already running. Please wait for its result.';
const NOTICE_LINGER_MS = 5000;
// Image operations by guide id: the list re-read after every save replaces the guide
// objects, so a flag on one object alone would let a second paid operation start.
const imageOperations = new Map();
onSignOut(() => imageOperations.clear());

export function imageOperationRunning(guide) {
  return Boolean(guide && (guide._mediaBusy || imageOperations.has(guide.production_guide_id)));
}

function workspaceControls(doc) {
  return [...doc.querySelectorAll('.kv-guide-workspace button, .kv-guide-workspace input')];
}

export function runImageOperation(guide, record, operation, hooks = {}, doc = globalThis.document) {
  return async function onImageOperation(event) {
    if (imageOperationRunning(guide)) {
      showMediaActivity(ALREADY_RUNNING, doc);
      return;
    }
    const id = guide.production_guide_id;
    guide._mediaBusy = true;
    imageOperations.set(id, guide);
    const old = doc.getElementById('kv-media-activity');
    if (old) old.remove();
    const button = event && event.currentTarget instanceof doc.defaultView.HTMLElement ? event.currentTarget : null;
    const label = button ? button.textContent.trim() : '';
    const generationBefore = guide.references ? guide.references.last_generation : undefined;
    const notice = showMediaActivity(`${label || 'Image operation'}: starting…`, doc);
    if (button) {
      button.textContent = 'Working…';
      button.setAttribute('aria-busy', 'true');
    }
    for (const control of workspaceControls(doc)) control.disabled = true;
    delete guide._mediaSuccessNotice;
    guide.visual_preparation_error = null;

    let failure = null;
    try {
      await operation(event);
    } catch (error) {
      failure = errorMessage(error);
      guide.visual_preparation_error = failure;
      if (button && button.id === 'kv-master-generate') {
        if (!guide.references || typeof guide.references !== 'object') guide.references = {};
        guide.references.master_error = failure;
        await saveProductionGuide(guide).catch(() => {});
      }
    }

    if (!failure) showMediaActivity('Saving and refreshing the guide…', doc);
    const onOwnRoute = PageState.productionGuideId === id && String(PageState.route || '').startsWith('production_guide');
    if (hooks.rerender && !(isCreateGuideFlow(guide) && !onOwnRoute)) {
      try {
        await hooks.rerender(guide, record);
      } catch (error) {
        failure = errorMessage(error);
        showGuidePreparationStatus(failure, 'error', doc);
      }
    }
    guide._mediaBusy = false;
    if (imageOperations.get(id) === guide) imageOperations.delete(id);
    if (isCreateGuideFlow(guide) && hooks.refreshAutoPreparation) hooks.refreshAutoPreparation(guide, record);
    if (button && button.isConnected) {
      button.textContent = label;
      button.removeAttribute('aria-busy');
      if (failure) for (const control of workspaceControls(doc)) control.disabled = false;
    }

    if (!notice.isConnected) return;
    const spinner = notice.querySelector('.kv-activity-spinner');
    if (spinner) spinner.remove();
    const generationAfter = guide.references ? guide.references.last_generation : undefined;
    const newGeneration = generationAfter && generationAfter !== generationBefore;
    const text = newGeneration && hooks.summary
      ? hooks.summary(generationAfter)
      : failure || guide._mediaSuccessNotice || 'Finished. Review the scene images and navigation colors.';
    notice.querySelector('[data-kv-activity-text]').textContent = text;
    if (newGeneration || failure) {
      if (failure) {
        const saved = newGeneration && Array.isArray(generationAfter.saved) && generationAfter.saved.length > 0;
        notice.classList.add(saved ? 'kv-activity-partial' : 'kv-activity-error');
      }
      const dismiss = doc.createElement('button');
      dismiss.type = 'button';
      dismiss.className = 'btn btn-compact';
      dismiss.textContent = 'Dismiss';
      dismiss.addEventListener('click', () => notice.remove());
      notice.appendChild(dismiss);
    } else {
      setTimeout(() => notice.remove(), NOTICE_LINGER_MS);
    }
  };
}
