// Recording or attaching speech while this guide's preparation runs would change the project
// under it, so those actions are refused until it ends.

export const PREPARATION_RUNNING = 'Preparation is running. Wait before replacing a recording.';

export function refuseWhilePreparing(hooks) {
  if (typeof hooks?.isBusy === 'function' && hooks.isBusy()) throw new Error(PREPARATION_RUNNING);
}
