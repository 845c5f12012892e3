// The preparation job a guide records: `capcut.job` for CapCut guides, else
// `local_media_job` (HeyGen and self-shoot guides prepared through the workspace).

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

export function recordedJob(guide) {
  const job = guide?.platform_key === 'capcut' ? guide.capcut?.job : guide?.local_media_job;
  return isObject(job) ? job : null;
}

export function recordJob(guide, job) {
  if (guide.platform_key === 'capcut') {
    if (!isObject(guide.capcut)) guide.capcut = {};
    guide.capcut.job = job;
  } else {
    guide.local_media_job = job;
  }
}
