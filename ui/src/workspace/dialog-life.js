// The life of a workspace dialog as its code sees it: whether it has closed, a promise that
// settles when it closes, and its actions run one at a time. While an action runs the
// dialog carries the `saving` flag, so the user cannot close it half-way; a failure is
// shown in its error line (unless it has closed meanwhile).

export function dialogLife(dialog, cleanup) {
  let closed = false;
  let busy = false;
  let settle;
  const done = new Promise((resolve) => { settle = resolve; });
  dialog.setCleanup(() => {
    closed = true;
    try {
      if (cleanup) cleanup();
    } finally {
      settle();
    }
  });

  async function run(button, action) {
    if (busy || closed) return;
    busy = true;
    dialog.box.dataset.saving = 'true';
    dialog.error('');
    if (button) button.disabled = true;
    try {
      await action();
    } catch (error) {
      if (!closed) dialog.error(error);
    } finally {
      busy = false;
      delete dialog.box.dataset.saving;
      if (button && button.isConnected) button.disabled = false;
    }
  }

  return { done, run, isClosed: () => closed, isBusy: () => busy };
}
