// What the CapCut guide view decides from the guide record alone: the footage mode, the tab
// it opens on, which of its buttons can be pressed, and what the error box offers next.

const RUNNING = new Set(['queued', 'processing', 'prepared', 'settlement_pending', 'refund_pending']);
const MODES = ['record_myself', 'all_ai'];
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const objectOr = (value) => (isObject(value) ? value : {});

/** "record_myself", "all_ai", or "" when the guide was made without a footage choice. */
export function capcutFootageMode(guide) {
  const preferred = objectOr(guide?.visual_preferences).footage_mode;
  const mode = preferred || objectOr(guide?.guide).footage_mode;
  return MODES.includes(mode) ? mode : '';
}

export function isRunningJob(job) {
  return RUNNING.has(objectOr(job).status);
}

/** The tab the view opens on. */
export function firstCapcutTab(capcut, mode) {
  const stored = capcut?.active_tab;
  if (stored === 'recordings' && mode === 'all_ai') return 'audio';
  if (stored) return String(stored);
  if (Array.isArray(capcut?.assets) && capcut.assets.length > 0) {
    if (objectOr(capcut.job).status === 'completed') return 'prepare';
    return mode === 'all_ai' ? 'audio' : 'recordings';
  }
  return 'script';
}

/**
 * Enabled states and labels of the view's buttons. `preparing`: a preparation of the guide
 * runs in the page; `referenceRunning`: its reference-image step runs.
 */
export function capcutButtons(guide, { preparing = false, referenceRunning = false } = {}) {
  const capcut = objectOr(guide?.capcut);
  const mode = capcutFootageMode(guide);
  const job = objectOr(capcut.job);
  const completed = job.status === 'completed';
  const running = isRunningJob(job);
  const hasAssets = Array.isArray(capcut.assets) && capcut.assets.length > 0;
  const script = objectOr(guide?.guide).full_script;
  const scriptEmpty = typeof script !== 'string' || script.trim() === '';
  const busy = preparing || running || referenceRunning;
  const canSend = completed && Boolean(capcut.images_ready) && !referenceRunning && !preparing;
  return {
    upload: { enabled: mode !== '' && !preparing && !running },
    prepare: {
      enabled: mode !== '' && !busy && (hasAssets || scriptEmpty),
      label: completed ? 'Refresh Prepared Assets' : 'Prepare CapCut Project',
      primary: !canSend,
    },
    send: { enabled: canSend },
    instructions: { enabled: completed },
    continueImages: { enabled: !referenceRunning },
  };
}

/** The error box's text: the last failed action's, else the image step's, else the job's. */
export function capcutErrorText(capcut) {
  const state = objectOr(capcut);
  return state.error || state.image_error || objectOr(state.job).error_message || '';
}

/** The error box's next step: its label, the tab it shows and the button it presses (or null). */
export function errorNextStep(capcut, mode) {
  const state = objectOr(capcut);
  const phase = state.error ? state.error_phase : null;
  if (phase === 'capcut-upload') {
    return { label: `Choose ${mode === 'all_ai' ? 'Narration' : 'Recording'}`, tab: mode === 'all_ai' ? 'audio' : 'recordings', press: 'capcut-upload' };
  }
  const imagePhases = ['capcut-retry-images', 'capcut-add-photo', 'capcut-continue-images'];
  if (imagePhases.includes(phase) || (!state.error && state.image_error)) {
    return { label: 'Review Image Options', tab: 'broll', press: null };
  }
  if (phase === 'capcut-send') return { label: 'Retry Send', tab: 'prepare', press: 'capcut-send' };
  return { label: 'Retry Preparation', tab: 'prepare', press: 'capcut-prepare' };
}
