// One run of the service's product image suggestions for a guide: quote and consent, the
// paid analysis job (its request id kept with the guide, so an interrupted create is
// retried under the same id), and the poll until the matches are ready.

import { createProductImageAnalysis, productImageAnalysisQuote, productImageAnalysisStatus } from '../api/products.js';
import { refreshBootstrap } from '../account/bootstrap.js';
import { isCreateGuideFlow, saveProductionGuide } from '../guides/guide-record.js';
import { productImagesForBlueprint } from './product-images.js';
import { showMediaActivity } from '../common/media-modal.js';
import { blueprintWithoutProduct } from '../products/product-photo-rules.js';
import { confirmImageAnalysisQuote, loadProductRecommendations } from '../products/product-suggestions.js';
import { onSignOut, sleep } from '../common/account-session.js';

export const SUGGESTION_POLLS = 450;
export const SUGGESTION_POLL_MS = 2000;
const CHANGED = 'Images or scene requirements changed while suggestions were processing. Refresh suggestions; saved analyses are reused.';
const STILL_RUNNING = 'Suggestions are still processing on the server. Use Resume suggestions; completed image analyses remain saved.';

// At most one run per guide at a time: a second call joins the running one.
const runningRuns = new Map();
onSignOut(() => runningRuns.clear());


export function runProductImageSuggestions(guide, record, options = {}) {
  const key = guide.production_guide_id;
  if (runningRuns.has(key)) return runningRuns.get(key);
  const run = suggest(guide, record, options).finally(() => runningRuns.delete(key));
  runningRuns.set(key, run);
  return run;
}

async function suggest(guide, record, { automatic = false, confirmQuote = confirmImageAnalysisQuote } = {}) {
  if (blueprintWithoutProduct(record)) return undefined;
  if (!guide.references || typeof guide.references !== 'object') guide.references = {};
  let job = guide._suggestionJob || null;
  if (!job) {
    const quote = await productImageAnalysisQuote(record.job_uuid);
    const skipDialog = automatic && (isCreateGuideFlow(guide)
      || (Number(quote.required_credits) === 0 && quote.payment_source !== 'user_api_key'));
    if (!skipDialog && !(await confirmQuote(quote))) return false;
    const previous = guide.references.product_suggestion_request;
    const requestUuid = previous && previous.status === 'creating' && previous.request_uuid
      ? previous.request_uuid : globalThis.crypto.randomUUID();
    guide.references.product_suggestion_request = { request_uuid: requestUuid, status: 'creating' };
    await saveProductionGuide(guide);
    job = await createProductImageAnalysis({
      blueprintJobUuid: record.job_uuid,
      requestUuid,
      inventoryFingerprint: quote.inventory_fingerprint,
      pricingVersion: Number(quote.pricing_version),
      newImageCount: Number(quote.new_image_count),
    });
    guide._suggestionJob = job;
    guide.references.product_suggestion_request = { request_uuid: requestUuid, job_uuid: job.job_uuid, status: job.status };
    await saveProductionGuide(guide);
  }
  for (let pass = 0; pass < SUGGESTION_POLLS; pass += 1) {
    if (job.status === 'completed') {
      const images = await productImagesForBlueprint(record);
      await loadProductRecommendations(guide, record, images, true);
      if (!guide._productReview) throw new Error(CHANGED);
      guide._suggestionJob = null;
      guide.references.product_suggestion_request = { ...(guide.references.product_suggestion_request || {}), status: 'completed' };
      guide._mediaSuccessNotice = isCreateGuideFlow(guide)
        ? 'Suggestions are ready. Clear matches are assigned automatically; review the remaining choices.'
        : 'Product image suggestions are ready. Review the suggested sources beside each scene; no sources were assigned automatically.';
      await saveProductionGuide(guide);
      await refreshBootstrap().catch(() => {});
      return undefined;
    }
    if (job.status === 'failed') {
      guide._suggestionJob = null;
      guide._productReviewInventory = null;
      throw new Error(job.error_message || 'Product image suggestions failed. Saved descriptions are retained; retry only new or failed analyses.');
    }
    const answer = await productImageAnalysisStatus(job.job_uuid);
    job = answer.job || job;
    guide._suggestionJob = job;
    const progress = answer.analysis_progress || {};
    const count = (value) => Number(value) || 0;
    showMediaActivity(`Working: ${count(progress.completed)} images analyzed · ${count(progress.failed)} failed · ${count(progress.pending)} pending${job.status === 'processing' ? ' · Matching scene briefs…' : ''}`);
    if (job.status !== 'completed' && job.status !== 'failed') await sleep(SUGGESTION_POLL_MS);
  }
  throw new Error(STILL_RUNNING);
}
