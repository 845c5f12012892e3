// How the page reads a CapCut preparation job: which statuses are still running, the CapCut
// guide view's status line, the heading and advice of its error box, and the failure text of
// a workspace preparation that did not complete. Pure functions of the guide record.

const asObject = (value) => (value && typeof value === 'object' && !Array.isArray(value) ? value : {});
const asList = (value) => (Array.isArray(value) ? value : []);

/** Statuses in which the guide view keeps following a job. */
export const RUNNING_STATUSES = new Set(['queued', 'processing', 'prepared', 'settlement_pending', 'refund_pending']);

export const CHECKING_PRICE_TEXT = 'Checking your recordings and the Video Prep price…';
const IMAGES_TEXT = 'Preparing reference images. Your edited footage is already saved.';

const STATUS_TEXTS = {
  refund_pending: 'Preparation stopped. Confirming your credit refund; keep the app open.',
  prepared: 'Your edited footage is prepared. Confirming the processing charge…',
  processing: 'Matching speech and preparing scene clips and captions locally. Keep this app open.',
  failed: 'Preparation stopped. Your original recording is unchanged. See the next step below.',
};
STATUS_TEXTS.settlement_pending = STATUS_TEXTS.prepared;
STATUS_TEXTS.queued = STATUS_TEXTS.processing;

function completedRemark(capcut, job) {
  if (asObject(job.result).has_audio_placeholders === true) {
    return 'Some speech could not be matched or uses audio placeholders. Review your recordings and Timeline.';
  }
  if (asList(capcut.image_skips).length > 0) {
    return 'Some reference images were skipped. Review Scene Visuals and Timeline for any remaining items.';
  }
  return 'Review Scene Visuals and Timeline for any remaining items.';
}

/**
 * The CapCut guide view's status line. `preparing`: a preparation of this guide runs in the
 * page; `referenceStepRunning`: the view's reference-image step runs for it.
 */
export function capcutStatusText(guide, { preparing = false, referenceStepRunning = false } = {}) {
  const capcut = asObject(guide?.capcut);
  const job = capcut.job && typeof capcut.job === 'object' ? capcut.job : null;
  const install = asObject(capcut.last_install);
  if (capcut.last_install && job?.status === 'completed') {
    return `Project sent. Open CapCut and look for ${install.project_name}.`;
  }
  if (preparing) return capcut.progress || CHECKING_PRICE_TEXT;
  if (referenceStepRunning) return capcut.progress || IMAGES_TEXT;
  if (job) {
    if (STATUS_TEXTS[job.status]) return STATUS_TEXTS[job.status];
    if (job.status === 'needs_recording') {
      return `Recording needs attention. Review the unmatched passages in ${job.footage_mode === 'all_ai' ? 'Audio.' : 'Recordings.'}`;
    }
    if (job.status === 'completed') return `Audio and video processing complete. ${completedRemark(capcut, job)}`;
  }
  return asList(capcut.assets).length > 0
    ? 'Recording selected. Open Prepare & Send to arrange your scenes.'
    : 'Start with the script, then select your completed recording or narration.';
}

const CLASSES = [
  {
    test: (text) => /quote\.php|could not reach|connect|network|timed out|fetch/.test(text),
    title: 'Could not reach Kelvaro',
    advice: 'Check your internet connection, then retry. Your saved recording and prepared footage are kept.',
  },
  {
    test: (text) => /capcut[\s\S]*(?:close|running)|close[\s\S]*capcut/.test(text),
    title: 'Close CapCut before sending',
    advice: 'Quit CapCut completely, then select Send to CapCut again. Existing projects will not be overwritten.',
  },
  {
    test: (text) => /credit|balance|payment/.test(text),
    title: 'Credit authorization needs attention',
    advice: 'Check your credit balance in Account, then retry. A new Video Prep charge requires your confirmation.',
  },
  {
    test: (_, phase) => phase === 'capcut-upload',
    title: 'The recording could not be imported',
    advice: 'Select a playable video with speech, or a finished narration file. Each file must be no longer than 30 minutes.',
  },
  {
    test: (_, phase) => phase === 'capcut-send',
    title: 'The project could not be sent',
    advice: 'Close CapCut and check that it has been opened on this computer at least once. Then retry Send to CapCut; your prepared footage is saved.',
  },
  {
    test: (text, phase) => phase === 'capcut-retry-images' || /image|photo|avatar|reference/.test(text),
    title: 'Some reference images could not be prepared',
    advice: 'Add a product photo and retry missing images, or continue without them. The scene prompts, placeholders and narration are kept.',
  },
];

const OTHER = {
  title: 'Local preparation could not finish',
  advice: 'Your original files are unchanged. Retry preparation using the selected recording. If it fails again, copy the technical details below for support.',
};

/** Heading and advice of the guide view's error box for a failed action of `phase`. */
export function classifyCapcutError(text, phase) {
  const lower = String(text ?? '').toLowerCase();
  const found = CLASSES.find((entry) => entry.test(lower, phase)) ?? OTHER;
  return { title: found.title, advice: found.advice };
}

/** Why a workspace preparation ended without a completed job. */
export function unfinishedJobText(job) {
  const missing = asList(asObject(job?.result).missing);
  if (missing.length > 0) {
    const lines = missing.slice(0, 3).map((entry) => {
      const item = asObject(entry);
      return `Scene ${item.scene_number}: ${item.reason} Expected: ${item.script}`;
    });
    return lines.join('\n') + (job.status === 'needs_recording' ? ' Processing charge refunded.' : '');
  }
  return job?.error_message || 'Processing has not completed. Reopen this guide to check its saved status.';
}
