// The controller's side of the two finish actions that act on the recorded preparation job:
// the moved Send to CapCut button takes the workspace's send over from the guide view's own,
// and a job still settling gets "Check saved preparation status".

import { preparingGuides } from '../common/state.js';
import { checkSavedPreparation, offersStatusCheck, sendFromWorkspace } from '../capcut/capcut-prep-handoff.js';

/**
 * ctx: `guide`, `record`, `prepare`(selection), `scenes`(), `clips` (the original clip
 * services), `status`(text), `refresh`(), `document`.
 */
export function wireWorkspaceSend(button, ctx) {
  const id = ctx.guide.production_guide_id;
  let sending = false;
  let shown = button.isConnected;
  button.textContent = 'Send to CapCut';
  const sync = () => {
    button.disabled = sending || preparingGuides.has(id);
  };
  // A preparation may start and end at any time (the background queue, this Send, the guide
  // view's Prepare); the button follows it until it leaves the page.
  const stop = preparingGuides.watch((changed) => {
    if (!button.isConnected) {
      if (shown) stop();
      return;
    }
    shown = true;
    if (changed === id) sync();
  });
  sync();
  // The guide view's own Send handler stays on the button; ours runs first and stops it.
  button.addEventListener('click', (event) => {
    event.stopImmediatePropagation();
    event.preventDefault();
    if (button.disabled) return;
    sending = true;
    sync();
    sendFromWorkspace(ctx.guide, ctx.record, {
      button, prepare: ctx.prepare, scenes: ctx.scenes(), clips: ctx.clips, status: ctx.status, rerender: ctx.refresh, doc: ctx.document,
    }).finally(() => {
      sending = false;
      sync();
    });
  }, { capture: true });
}

/** Appends "Check saved preparation status" to the finish actions when the job is unsettled. */
export function addStatusCheck(actions, ctx) {
  const { guide } = ctx;
  if (!actions || !offersStatusCheck(guide, preparingGuides.has(guide.production_guide_id))) return null;
  const button = actions.ownerDocument.createElement('button');
  button.type = 'button';
  button.className = 'btn';
  button.textContent = 'Check saved preparation status';
  button.addEventListener('click', () => checkSavedPreparation(guide, { button, status: ctx.status, rerender: ctx.refresh }));
  actions.appendChild(button);
  return button;
}
