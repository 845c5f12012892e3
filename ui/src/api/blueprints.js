// Blueprints over the bridge: the local store, generation jobs, the script review and the
// account's copies in the cloud. Each command is sent from here only.

import { invoke } from './native.js';
import { createdJobUuid, jobOf, listOf, requestUuidOf } from './answer-shapes.js';

// The Blueprint records saved on this computer.
export async function listBlueprints() {
  return listOf(await invoke('list_local_blueprints', {}));
}

export async function saveBlueprint(record) {
  await invoke('save_local_blueprint', { blueprint: record });
}

export async function deleteBlueprint(blueprintId) {
  await invoke('delete_local_blueprint', { blueprintId });
}

// The request uuid the paid generation is sent with.
export async function authorizeBlueprintGeneration() {
  return requestUuidOf(await invoke('authorize_blueprint_generation', {}));
}

// request: {requestUuid, sourceType, productServiceId, formatId, source}. Gives the new
// job's uuid, absent when the service named none.
export async function createBlueprintJob(request) {
  return createdJobUuid(await invoke('create_blueprint_job', request));
}

// The job ({status, error_message, …}); {} when the answer carried none.
export async function blueprintJobStatus(jobUuid) {
  return jobOf(await invoke('blueprint_job_status', { jobUuid }));
}

// The finished job's Blueprint body (undefined when the answer is empty).
export async function blueprintJobResult(jobUuid) {
  const result = await invoke('blueprint_job_result', { jobUuid });
  return result ? result.blueprint : undefined;
}

// One request of the script review dialog; its answer goes to the review unchanged.
export function scriptReviewRequest(jobUuid, action, payload) {
  return invoke('script_review_request', { jobUuid, action, payload });
}

// The account's Blueprint jobs that have a script review (each {job_uuid, status, …}).
export async function listScriptReviewJobs() {
  const listed = await invoke('script_review_request', { jobUuid: '', action: 'list', payload: {} });
  return listOf(listed && listed.jobs);
}

// One job's review: its `context` ({} when absent) and the job's status word.
export async function scriptReviewContext(jobUuid) {
  const got = await invoke('script_review_request', { jobUuid, action: 'get', payload: {} });
  return { context: (got && got.context) || {}, jobStatus: got ? got.job_status : undefined };
}

// The account's Blueprints kept by the service (each {blueprint_uuid, name, blueprint}).
export async function listCloudBlueprints() {
  const answer = await invoke('desktop_cloud_blueprints', {});
  return listOf(answer && answer.items);
}

// upload: {blueprintUuid, name, blueprint, tessaryUuid, productServiceId}.
export async function syncCloudBlueprint(upload) {
  await invoke('sync_cloud_blueprint', upload);
}

// One page of the account's generated reference images: its items and the next page's
// offset (null or undefined when there is none).
export async function listAccountReferenceImages(offset) {
  const answer = await invoke('account_reference_images', { offset });
  return { items: listOf(answer && answer.items), nextOffset: answer ? answer.next_offset : null };
}
