// Puts a screen's markup into the page container. The previous screen (the Blueprints list
// holds thousands of elements) is hidden at once and removed right after the
// new screen's first frame, so tearing it down is not part of the frame that shows it.

import { afterNextPaint } from './after-paint.js';

// The shell's styles change the container by what it holds (the `:has` rules of shell.css):
// a screen of that kind leaves at once, or it would restyle the container while it waits.
const STYLES_CONTAINER = '.reverse-compact, .kv-guide-workspace';

export function replacePageContent(page, markup, win = globalThis) {
  const leaving = [...page.childNodes];
  const deferrable = leaving.some((node) => node.nodeType === 1)
    && !page.querySelector(STYLES_CONTAINER)
    && typeof win.requestAnimationFrame === 'function';
  if (!deferrable) {
    page.innerHTML = markup;
    return;
  }
  const focused = page.ownerDocument.activeElement;
  if (focused && focused !== page && page.contains(focused)) focused.blur();
  for (const node of leaving) {
    // Hidden content keeps its layout boxes but is neither styled, laid out nor painted again;
    // `display: none` would take those boxes down inside this frame.
    if (node.nodeType === 1) node.style.contentVisibility = 'hidden';
    else node.remove();
  }
  page.insertAdjacentHTML('afterbegin', markup);
  afterNextPaint(win, () => {
    for (const node of leaving) if (node.parentNode === page) node.remove();
  });
}
