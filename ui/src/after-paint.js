// Work that must not hold up the frame being prepared: it runs once that frame is painted.

/** Runs `work` in a task of its own after the page's next animation frame. */
export function afterNextPaint(win, work) {
  win.requestAnimationFrame(() => win.setTimeout(work, 0));
}
