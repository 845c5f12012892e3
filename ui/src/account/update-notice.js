// The update notice: a corner notice for a recommended release, a blocking dialog for a
// required one. It lives as long as the page; the service is asked at most every 30 s.
// The page never downloads anything itself: the button opens the download in the browser.

import { escapeHtml } from '../common/escape.js';
import { openDialogFrame } from '../common/dialog-frame.js';
import { stackCornerNotice } from '../common/corner-notices.js';
import { evaluateUpdatePolicy } from './update-policy.js';

const CHECK_INTERVAL_MS = 30000;
const RENDER_INTERVAL_MS = 1000;
const OTHER_DIALOGS = '[role="dialog"], .sw-choice-overlay, .modal-overlay';

// The corner notice stands above a bar fixed at the window's bottom (its height in
// --kv-bottom-bar, set while there is one) and above the corner notices before it.
const UPDATE_STYLE = `.kv-update-backdrop{position:fixed;inset:0;z-index:2147483647;background:#161923bb;display:grid;place-items:center;padding:24px}
.kv-update-panel{background:#fff;color:#202532;border:1px solid #dce2d2;border-radius:14px;padding:24px;max-width:540px;box-shadow:0 8px 32px #0002}
.kv-update-panel h2{margin-top:0}
.kv-update-panel button{margin-right:10px}
.kv-update-notice{position:fixed;right:20px;bottom:calc(20px + var(--kv-bottom-bar, 0px) + var(--kv-corner-offset, 0px));z-index:2147483646;max-width:calc(100vw - 40px)}`;

let runCheck = () => Promise.resolve();

// Starts a check through the installed notice; does nothing before installUpdateNotice.
export function runUpdateCheck() {
  return runCheck();
}

// api: {loadUpdatePolicy, openExternalUrl}, the two commands the notice needs.
export function installUpdateNotice(api, isSignedIn, env = {}) {
  const doc = env.document || globalThis.document;
  const win = env.window || globalThis.window;
  const now = env.now || (() => Date.now());

  let notice = null;
  let inFlight = false;
  let lastCheckStarted = 0;
  let postponedVersion = '';
  let shown = null;
  let shownForm = '';
  let frame = null;

  function close() {
    const open = frame;
    frame = null;
    if (open) open.close();
    else if (shown) shown.remove();
    shown = null;
    shownForm = '';
  }

  function build(current) {
    const outer = doc.createElement('div');
    outer.className = current.required ? 'kv-update-backdrop' : 'kv-update-notice';
    const heading = current.required ? 'Update Kelvaro to continue' : 'A Kelvaro update is available';
    const panelRole = current.required
      ? 'role="dialog" aria-modal="true" aria-label="Update required"'
      : 'role="status"';
    outer.innerHTML = `<section class="kv-update-panel" ${panelRole}>
  <h2>${heading}</h2>
  <p>Version ${escapeHtml(current.version)} is ready. Download and run the installer, then reopen Kelvaro.</p>
  <button type="button" class="btn btn-primary" data-kv-update-download>Download update</button>${
    current.required ? '' : '\n  <button type="button" class="btn" data-kv-update-later>Later</button>'
  }
  <p role="alert" data-kv-update-feedback></p>
</section>`;
    const download = outer.querySelector('[data-kv-update-download]');
    const feedback = outer.querySelector('[data-kv-update-feedback]');
    download.addEventListener('click', () => {
      api.openExternalUrl(current.url).then(
        () => { feedback.textContent = 'After installing, reopen Kelvaro.'; },
        () => { feedback.textContent = 'Could not open the download. Please try again.'; },
      );
    });
    const later = outer.querySelector('[data-kv-update-later]');
    if (later) {
      later.addEventListener('click', () => {
        postponedVersion = current.version;
        close();
      });
    }
    return { outer, download };
  }

  function render() {
    if (!isSignedIn()) {
      notice = null;
      postponedVersion = '';
      close();
      return;
    }
    if (!notice || (!notice.required && notice.version === postponedVersion)) {
      close();
      return;
    }
    // A notice never stacks on a dialog of the page; it waits until that closes.
    if (!shown && doc.querySelector(OTHER_DIALOGS)) return;
    const form = JSON.stringify(notice);
    if (form === shownForm) return;
    close();
    shownForm = form;
    const { outer, download } = build(notice);
    shown = outer;
    if (notice.required) {
      // The required dialog cannot be dismissed and the focus cannot leave it.
      frame = openDialogFrame({
        overlay: outer, stopKeys: true, onEscape: () => {}, initialFocus: download, focusOptions: { preventScroll: true },
      }, doc);
    } else {
      doc.body.appendChild(outer);
      stackCornerNotice(outer, doc);
    }
  }

  async function check() {
    render();
    if (!isSignedIn() || inFlight || now() - lastCheckStarted < CHECK_INTERVAL_MS) return;
    inFlight = true;
    lastCheckStarted = now();
    try {
      const answer = await api.loadUpdatePolicy();
      if (isSignedIn()) {
        notice = evaluateUpdatePolicy(answer);
        render();
      }
    } catch (error) {
      console.warn('Update check unavailable; will retry later', error);
    } finally {
      inFlight = false;
    }
  }

  const style = doc.createElement('style');
  style.textContent = UPDATE_STYLE;
  doc.head.appendChild(style);
  win.addEventListener('focus', () => { check(); });
  doc.addEventListener('visibilitychange', () => {
    if (doc.visibilityState !== 'hidden') check();
  });
  win.setInterval(render, RENDER_INTERVAL_MS);
  runCheck = check;
  return check;
}
