// The notices fixed in the window's bottom-right corner (the image activity notice, the update
// notice) stay until they are dismissed, so they must not hide what is under them: they stack
// upwards instead of covering each other, and the page keeps room at the end of its content
// as tall as the stack, so whatever they float over can be scrolled out from under them.
//
// Each notice gets its offset above the notices before it (--kv-corner-offset); the root gets
// the stack's height (--kv-corner-height). A notice leaves the stack when it leaves the page:
// the resize observer reports it then, at size zero.

const GAP_PX = 10;
const stacks = new WeakMap();

function stackOf(doc) {
  let stack = stacks.get(doc);
  if (stack) return stack;
  const win = doc.defaultView;
  const notices = new Set();
  const layout = () => {
    let offset = 0;
    for (const notice of notices) {
      if (!notice.isConnected) {
        notices.delete(notice);
        observer?.unobserve(notice);
        continue;
      }
      notice.style.setProperty('--kv-corner-offset', `${offset}px`);
      offset += notice.getBoundingClientRect().height + GAP_PX;
    }
    const height = `${offset}px`;
    const rootStyle = doc.documentElement.style;
    // Every element inherits it: written only when it changes.
    if (rootStyle.getPropertyValue('--kv-corner-height') !== height) rootStyle.setProperty('--kv-corner-height', height);
  };
  const observer = win && typeof win.ResizeObserver === 'function' ? new win.ResizeObserver(layout) : null;
  stack = { notices, observer, layout };
  stacks.set(doc, stack);
  return stack;
}

/** Puts a corner notice that is on the page into the stack (once; a later call keeps its place). */
export function stackCornerNotice(notice, doc = notice.ownerDocument) {
  const stack = stackOf(doc);
  if (!stack.notices.has(notice)) {
    stack.notices.add(notice);
    stack.observer?.observe(notice);
  }
  stack.layout();
}
