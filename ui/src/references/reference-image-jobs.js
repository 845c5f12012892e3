// One paid reference-image job with a resumable record: the job is recorded in the guide's
// references.pending_jobs before it is polled, so a run that times out or a page that closes
// resumes the same job next time instead of paying again.

import { invoke } from '../api/native.js';
import { localImageDataUrl } from '../api/desktop.js';
import {
  authorizeReferenceImage, createReferenceImageJob, referenceImageJobResult, referenceImageJobStatus,
} from '../api/guides.js';
import { pickSourceFrame } from '../tessary/source-frame-pick.js';
import { blueprintScene, validateSceneSources } from '../products/product-photo-rules.js';
import { applyGuideChangeInOrder } from '../guides/guide-record.js';
import { productImagesForBlueprint } from './product-images.js';
import { sleep } from '../common/account-session.js';

const POLL_MS = 2000;
const POLL_LIMIT = 150;


// "scene:3", "avatar:host:2" (the id after "character " in the prompt, else "legacy"),
// "master:environment".
export function referenceJobKey(referenceType, sceneNumber, prompt, avatarCandidateNumber) {
  if (referenceType === 'scene') return `scene:${sceneNumber}`;
  if (referenceType === 'avatar_candidates') {
    const match = /character ([A-Za-z0-9_-]+)/.exec(String(prompt ?? ''));
    return `avatar:${match ? match[1] : 'legacy'}:${avatarCandidateNumber ?? 0}`;
  }
  return `master:${referenceType}`;
}

// What a recorded job was made from; a run with other inputs must not take its place.
export function referenceJobFingerprint(prompt, assetUuids, references) {
  return JSON.stringify({
    prompt,
    assetUuids,
    refs: (Array.isArray(references) ? references : []).map((ref) => ({
      asset: ref.asset_uuid, job: ref.job_uuid, path: ref.asset_uuid ? null : ref.path, index: ref.index, role: ref.reference_role,
    })),
  });
}

async function referenceList(references) {
  const list = [];
  for (const ref of Array.isArray(references) ? references : []) {
    const role = ref.reference_role || 'supporting_reference';
    if (ref.asset_uuid) list.push({ asset_uuid: ref.asset_uuid, role });
    else if (ref.job_uuid) list.push({ job_uuid: ref.job_uuid, index: ref.index ?? 0, role });
    else if (ref.path) list.push({ data_url: await localImageDataUrl(ref.path), role });
  }
  return list;
}

async function sourceFrameDataUrl(record, sceneNumber) {
  const scene = blueprintScene(record, sceneNumber);
  const path = pickSourceFrame(record, scene && scene.source_shot_number !== undefined && scene.source_shot_number !== null
    ? scene.source_shot_number : sceneNumber);
  if (!path) return null;
  try {
    return (await localImageDataUrl(path)) || null;
  } catch {
    return null;
  }
}

function pendingJobs(guide) {
  if (!guide.references || typeof guide.references !== 'object') guide.references = {};
  if (!guide.references.pending_jobs || typeof guide.references.pending_jobs !== 'object') guide.references.pending_jobs = {};
  return guide.references.pending_jobs;
}

async function startJob(guide, record, referenceType, sceneNumber, prompt, references, assetUuids, avatarCandidateNumber) {
  const requestUuid = await authorizeReferenceImage(referenceType, avatarCandidateNumber ?? null);
  const jobUuid = await createReferenceImageJob({
    requestUuid,
    blueprintJobUuid: record && record.job_uuid,
    referenceType,
    sceneNumber: sceneNumber ?? null,
    prompt,
    referenceJobUuids: await referenceList(references),
    assetUuids,
    avatarCandidateNumber: avatarCandidateNumber ?? null,
    sourceFrameDataUrl: referenceType === 'scene' ? await sourceFrameDataUrl(record, sceneNumber) : null,
  });
  if (!jobUuid) throw new Error('Reference image job UUID missing.');
  return jobUuid;
}

export async function runReferenceImageJob(guide, record, referenceType, sceneNumber, prompt, references = [], productImages = null, avatarCandidateNumber = null) {
  let assetUuids = [];
  if (referenceType === 'scene') {
    const images = productImages || await productImagesForBlueprint(record);
    assetUuids = validateSceneSources(guide, record, sceneNumber, images);
  }
  const jobs = pendingJobs(guide);
  const key = referenceJobKey(referenceType, sceneNumber, prompt, avatarCandidateNumber);
  const fingerprint = referenceJobFingerprint(prompt, assetUuids, references);
  const recorded = jobs[key];
  let jobUuid;
  if (recorded && recorded.fingerprint !== fingerprint) {
    throw new Error('A previous image job for this asset is still recorded with different inputs. Restore its original choices and resume it before replacing the reference.');
  }
  if (recorded) {
    jobUuid = recorded.job_uuid;
  } else {
    jobUuid = await startJob(guide, record, referenceType, sceneNumber, prompt, references, assetUuids, avatarCandidateNumber);
    await applyGuideChangeInOrder(guide, (target) => { pendingJobs(target)[key] = { job_uuid: jobUuid, fingerprint }; });
  }
  for (let poll = 0; poll < POLL_LIMIT; poll += 1) {
    await sleep(POLL_MS);
    const job = await referenceImageJobStatus(jobUuid);
    if (job.status === 'completed') {
      return { ...(await referenceImageJobResult(jobUuid)), job_uuid: jobUuid };
    }
    if (job.status === 'failed') {
      await applyGuideChangeInOrder(guide, (target) => { delete pendingJobs(target)[key]; });
      throw new Error(job.error_message || 'Reference image generation failed.');
    }
  }
  throw new Error(`Image job ${jobUuid} is still pending. Use Generate Missing Selected Assets again to resume this saved job; it will not start a second paid request.`);
}
