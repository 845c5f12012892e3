// Work that must not hold up the frame being prepared: it runs once that frame is painted.

/** Runs `work` in a task of its own after the page's next animation frame. */
export function afterNextPaint(win, work) {
  win.requestAnimationFrame(() => win.setTimeout(work, 0));
}

// How long work spread over frames waits when no frame comes (a hidden window gets none).
const NO_FRAME_WAIT_MS = 100;

/**
 * Resolves in a task after the page's next animation frame, or after `atMostMs` when no frame
 * comes, so work spread over frames still ends.
 */
export function nextPaint(win, atMostMs = NO_FRAME_WAIT_MS) {
  return new Promise((resolve) => {
    let started = false;
    const next = () => {
      if (started) return;
      started = true;
      win.setTimeout(resolve, 0);
    };
    win.requestAnimationFrame(next);
    win.setTimeout(next, atMostMs);
  });
}
