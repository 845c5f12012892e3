// Readers for the answer forms several commands share. The api modules read each answer
// once through these, so the views get plain values.

export const isRecord = (value) => Boolean(value) && typeof value === 'object' && !Array.isArray(value);

// A list answer, or a list inside an answer; anything else reads as empty.
export const listOf = (value) => (Array.isArray(value) ? value : []);

// The `job` of a job-status answer; an answer without one reads as a job without a status.
export const jobOf = (answer) => (answer && answer.job) || {};

// The uuid of the job a create command started (absent when the service named none).
export const createdJobUuid = (answer) => answer && answer.job && answer.job.job_uuid;

// The `request_uuid` of an authorization, sent unchanged with the paid request.
export const requestUuidOf = (answer) => answer && answer.request_uuid;

// A picture or media command answers a data URL as text or as {data_url}.
export const dataUrlOf = (answer) => (typeof answer === 'string' ? answer : answer?.data_url);
