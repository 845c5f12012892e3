// How a video's and an inbox entry's status read in the library.

export const IN_PROGRESS_STATUSES = new Set(['authorizing', 'transcribing', 'creating_job', 'analyzing']);

const VIDEO_BADGES = {
  ready: ['Ready for analysis', 'ready'],
  tessary_ready: ['Tessary ready', 'ready'],
  authorizing: ['Authorizing…', 'analyzing'],
  transcribing: ['Transcribing audio…', 'analyzing'],
  creating_job: ['Creating analysis…', 'analyzing'],
  analyzing: ['Analyzing', 'analyzing'],
  analysis_failed: ['Analysis failed', 'failed'],
  preparing: ['Preparing', ''],
  prepare_failed: ['Preparation failed', 'failed'],
};

const INBOX_BADGES = {
  pending: ['New', ''],
  claimed: ['Downloading', ''],
  downloaded: ['Ready for analysis', ''],
  failed: ['Needs retry', 'failed'],
};

function lookup(table, status) {
  const text = String(status ?? '');
  if (Object.prototype.hasOwnProperty.call(table, text)) {
    const [label, className] = table[text];
    return { label, className };
  }
  return { label: text, className: text === 'failed' ? 'failed' : '' };
}

export function videoStatusBadge(status) {
  return lookup(VIDEO_BADGES, status);
}

export function inboxStatusBadge(status) {
  return lookup(INBOX_BADGES, status);
}

// Videos whose analysis was running when the page last stopped.
export function videosToResume(videos) {
  return (Array.isArray(videos) ? videos : []).filter(
    (video) =>
      video &&
      IN_PROGRESS_STATUSES.has(video.status) &&
      Boolean(video.analysis_job_uuid || video.analysis_request_uuid),
  );
}
