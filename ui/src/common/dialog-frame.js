// The one frame of the page's modal dialogs. A dialog brings its own markup and texts and says
// what each way of leaving means to it; the frame owns the rest: the backdrop on the page, the
// keyboard kept inside (Tab wraps), Escape and a click on the backdrop handed to the dialog,
// the first focus, the focus given back to the opener once it closes, and the busy state
// during which the user's ways of leaving are refused.
//
// The dialogs grew up apart and differ in small visible ways (which closes on a backdrop
// click, which gives the focus back, which answers keys only when on top); each keeps its own
// through the options below rather than being made alike here.

import { wrapTab, restoreFocus } from './focus-trap.js';

const frames = new WeakMap();

function elementOf(root, target) {
  if (!target) return null;
  return typeof target === 'string' ? root.querySelector(target) : target;
}

// options:
//   overlay        a backdrop element the caller built, or
//   overlayClass, markup   the backdrop's class and its content (the dialog, escaped by the caller)
//   dialog         the dialog inside the backdrop (element or selector); its first element by default
//   keys           where keys are heard: 'document' (capture, the default), 'document-bubble',
//                  'overlay' (only while the focus is inside), or 'none' (no keyboard handling)
//   topmost        a selector of backdrops: the frame answers keys only while it is the last match
//   focusable      the selector Tab cycles through (the focus trap's own by default)
//   onEscape       runs for Escape (the press is always kept from the page); none: Escape does nothing
//   onBackdrop     runs for a click on the backdrop itself; none: such a click does nothing
//                  (both may also be set on the returned frame later)
//   stopKeys       Tab and Escape go no further than the frame (a dialog nothing may get past)
//   initialFocus   element or selector focused once the dialog is on the page
//   returnFocus    give the focus back to the element that had it at opening (default true)
//   focusOptions   passed to that focus() call
//   watchRemoval   the frame also ends when its backdrop leaves the page by any other means
//   busy           a predicate read with the frame's own busy flag
//   onClose        runs once, after the backdrop has left the page and the focus went back
export function openDialogFrame(options = {}, doc = globalThis.document) {
  const {
    keys = 'document', topmost = '', focusable, stopKeys = false,
    initialFocus = null, returnFocus = true, focusOptions, watchRemoval = false, busy = null, onClose = null,
  } = options;
  const previous = doc.activeElement;
  let overlay = options.overlay;
  if (!overlay) {
    overlay = doc.createElement('div');
    overlay.className = options.overlayClass || '';
    overlay.innerHTML = options.markup || '';
  }
  const dialog = elementOf(overlay, options.dialog) || overlay.firstElementChild;
  let closed = false;
  let busyFlag = false;
  let observer = null;
  const keyTarget = keys === 'overlay' ? overlay : doc;
  const capture = keys === 'document';

  const isBusy = () => busyFlag || Boolean(busy && busy());

  function onKey(event) {
    if (!overlay.isConnected) return;
    if (topmost) {
      const stack = doc.querySelectorAll(topmost);
      if (stack[stack.length - 1] !== overlay) return;
    }
    if (event.key === 'Escape') {
      event.preventDefault();
      if (stopKeys) event.stopImmediatePropagation();
      if (frame.onEscape && !isBusy()) frame.onEscape(event);
      return;
    }
    if (event.key === 'Tab' && stopKeys) event.stopPropagation();
    wrapTab(event, keys === 'overlay' ? overlay : dialog, focusable);
  }

  function onClick(event) {
    if (event.target === overlay && frame.onBackdrop && !isBusy()) frame.onBackdrop(event);
  }

  function ended() {
    if (closed) return;
    closed = true;
    if (observer) observer.disconnect();
    if (keys !== 'none') keyTarget.removeEventListener('keydown', onKey, capture);
    overlay.remove();
    if (returnFocus) restoreFocus(previous, focusOptions);
    if (onClose) onClose();
  }

  const frame = {
    overlay,
    dialog,
    // The answers to Escape and to a backdrop click; a dialog built on another's frame may
    // set them afterwards.
    onEscape: options.onEscape || null,
    onBackdrop: options.onBackdrop || null,
    close: ended,
    isClosed: () => closed,
    isBusy,
    // While busy the user's ways of leaving are refused and the given controls are disabled;
    // the dialog's own close() still closes.
    setBusy(on, controls = []) {
      busyFlag = Boolean(on);
      for (const control of controls) if (control) control.disabled = busyFlag;
    },
  };
  if (keys !== 'none') keyTarget.addEventListener('keydown', onKey, capture);
  overlay.addEventListener('click', onClick);
  doc.body.appendChild(overlay);
  if (watchRemoval) {
    observer = new doc.defaultView.MutationObserver(() => {
      if (!overlay.isConnected) ended();
    });
    observer.observe(doc.body, { childList: true });
  }
  const first = elementOf(overlay, initialFocus);
  if (first) first.focus();

  frames.set(dialog, frame);
  return frame;
}

// The frame around a dialog element, for code that was handed only the dialog.
export function frameOf(dialog) {
  return frames.get(dialog) || null;
}
