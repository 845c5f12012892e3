// What the product-URL import dialog knows apart from its page: the photo cards, what the
// page read said about the product, whether a read, the previews or a save are running, and
// the product once saved. The dialog draws from it (which controls are usable, the save
// button's label, the selection line) and hands it the answers; nothing here touches the DOM.

import { imageDataUrl } from '../common/escape.js';

const ADDRESS_START = /^https?:\/\//i;

// The cards a page read yields: the photos chosen from this computer, then the page's
// candidates (or its plain image addresses, unselected).
export function draftCards(draft, localCards) {
  const candidates = Array.isArray(draft.image_candidates) ? draft.image_candidates : null;
  const fromPage = candidates
    ? candidates.map((item) => ({ url: item && item.url, role: (item && item.role) || 'product_image', selected: Boolean(item && item.selected) }))
    : (Array.isArray(draft.images) ? draft.images : []).map((url) => ({ url, role: 'product_image', selected: false }));
  return [...localCards, ...fromPage.filter((card) => typeof card.url === 'string' && card.url)];
}

// Runs work(item) over the items with at most `limit` at a time, in order; stops taking
// items once stopped() says so.
export async function runWorkers(items, limit, work, stopped = () => false) {
  let next = 0;
  async function worker() {
    while (next < items.length && !stopped()) {
      const item = items[next];
      next += 1;
      await work(item);
    }
  }
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
}

export function previewStatus({ notice, unavailable, anySelectedAvailable }) {
  let text = notice || 'Review the imported details and photos.';
  if (unavailable > 0) {
    text += ` ${unavailable} photo preview${unavailable === 1 ? ' was' : 's were'} unavailable. Upload replacement photos if needed.`;
  }
  text += anySelectedAvailable
    ? ' Suitable photos are selected. Click Save Product when ready.'
    : ' You can save without photos and add them later in your timeline.';
  return text;
}

// The saved product's photos that are not logos. A save answer may count its saved photos
// without listing them on the product; then the address cards just saved stand in for them.
export function savedProductPhotoCount(answer, product, savedCards, failedUrls) {
  const images = product && Array.isArray(product.images) ? product.images : [];
  const counted = answer && answer.saved_image_count !== undefined && answer.saved_image_count !== null
    ? Number(answer.saved_image_count) : images.length;
  if (images.length === 0 && counted > 0) {
    return savedCards.filter((card) => card.role !== 'logo' && !failedUrls.has(card.url)).length;
  }
  return images.filter((image) => image && image.asset_type !== 'logo' && !image.logo_only).length;
}

export const READ_ADDRESS = 'Enter the specific product page URL, not a category, search results or brand storefront. You can also enter details below.';

export class ProductImportModel {
  // requestId goes with every save of this dialog, so retries never make a second product.
  constructor(requestId) {
    this.requestId = requestId;
    this.cards = [];
    this.meta = { external_product_id: '', original_title: '' };
    this.busy = false;
    this.saving = false;
    this.previewsLoading = false;
    this.savedProduct = null;
    // The saved product's photos that are not logos, as the last save counted them.
    this.savedProductPhotos = 0;
    this.readGeneration = 0;
  }

  // What the controls may do now, for the product type chosen.
  controls(type) {
    const locked = this.previewsLoading || Boolean(this.savedProduct);
    let selection;
    if (this.cards.length === 0) {
      selection = 'Photos are optional. Save now and add them later in your timeline.';
    } else {
      const count = this.cards.filter((card) => card.selected && !card.unavailable && card.role !== 'logo').length;
      selection = `${count} product photo${count === 1 ? '' : 's'} selected. ${this.savedProductPhotos > 0 ? 'A product photo is already saved.' : 'You can save without photos and add them later in your timeline.'}`;
    }
    return {
      all: this.busy,
      cancel: this.saving,
      address: locked,
      saveAndUpload: this.previewsLoading,
      cards: this.cards.map((card) => ({ select: this.busy || Boolean(card.unavailable) || Boolean(card.uploaded), role: this.busy || Boolean(card.uploaded) })),
      saveLabel: this.savedProduct ? 'Save Photos & Continue' : type === 'service' ? 'Save Service' : 'Save Product',
      selection,
    };
  }

  // A page read starts: its generation, so that an older read's late answer is dropped.
  startRead(url) {
    if (!ADDRESS_START.test(url)) return { error: READ_ADDRESS };
    this.readGeneration += 1;
    this.busy = true;
    return { generation: this.readGeneration };
  }

  isCurrent(generation) {
    return generation === this.readGeneration;
  }

  // The read's draft: the cards and what a save sends back; answers the fields' values.
  takeDraft(draft) {
    this.meta = {
      external_product_id: draft.external_product_id || '',
      original_title: draft.original_title || '',
      notice: draft.notice,
      import_status: draft.import_status,
    };
    this.cards = draftCards(draft, this.cards.filter((card) => card.local));
    this.busy = false;
    return {
      company_name: draft.company_name || '',
      supporting_notes: draft.supporting_notes || '',
      name: draft.name || '',
      script_name: draft.script_name || draft.name || '',
      description: draft.description || '',
      type: draft.type === 'service' ? 'service' : 'product',
    };
  }

  cardsToPreview() {
    return this.cards.filter((card) => card.url && !card.data_url);
  }

  // A card's preview answer; an answer without a usable picture (or a failed request, with
  // no answer) leaves the card unavailable and unselected.
  takePreview(card, answer, failed = false) {
    if (!failed) {
      card.data_url = answer && answer.data_url;
      card.image_token = answer && answer.image_token;
      if (imageDataUrl(card.data_url)) return;
    }
    card.unavailable = true;
    card.selected = false;
  }

  // The status line once the previews are in: its text and whether it warns.
  previewSummary() {
    const unavailable = this.cards.filter((card) => card.unavailable).length;
    return {
      text: previewStatus({
        notice: this.meta.notice,
        unavailable,
        anySelectedAvailable: this.cards.some((card) => card.selected && !card.unavailable),
      }),
      kind: this.meta.import_status === 'partial' || unavailable > 0 ? 'error' : '',
    };
  }

  // Photos picked on this computer, each path once; answers how many were new.
  addLocal(images) {
    let added = 0;
    for (const image of images || []) {
      if (!image || this.cards.some((card) => card.path && card.path === image.path)) continue;
      this.cards.push({ path: image.path, data_url: image.data_url, local: true, selected: true, role: 'product_image' });
      added += 1;
    }
    return added;
  }

  // Why a save cannot start (the text and the field to focus), or null.
  saveRefusal(name, url) {
    if (!name) return { text: 'Enter a product or service name before saving.', focus: 'name' };
    if (url && !ADDRESS_START.test(url)) return { text: 'Enter a valid HTTP or HTTPS URL, or clear the URL to save manually.' };
    return null;
  }

  // A save starts: the page's photos and this computer's photos it saves.
  startSave(withPhotos) {
    const toSave = withPhotos ? this.cards.filter((card) => card.selected && !card.unavailable && !card.uploaded) : [];
    this.busy = true;
    this.saving = true;
    return { addressCards: toSave.filter((card) => !card.local), localCards: toSave.filter((card) => card.local) };
  }

  // The save request; fields: the form's values as the user left them.
  saveRequest(fields, addressCards) {
    return {
      external_product_id: this.meta.external_product_id,
      original_title: this.meta.original_title,
      request_id: this.requestId,
      product_service_id: this.savedProduct ? this.savedProduct.id : null,
      action: 'save',
      name: fields.name,
      script_name: fields.script_name.trim() || fields.name,
      type: fields.type,
      company_name: fields.company_name,
      supporting_notes: fields.supporting_notes,
      description: fields.description,
      website_url: fields.url || null,
      images: addressCards.map((card) => ({ url: card.url, asset_type: card.role, image_token: card.image_token })),
    };
  }

  // The save's answer: the product, the photos counted and the failures to show.
  takeSaveAnswer(answer, addressCards) {
    this.savedProduct = (answer && answer.product_service) || this.savedProduct;
    const failedUrls = new Set(((answer && answer.image_failures) || []).map((item) => item && item.url));
    this.savedProductPhotos = savedProductPhotoCount(answer, this.savedProduct, addressCards, failedUrls);
    const failures = [];
    for (const card of addressCards) {
      if (failedUrls.has(card.url)) {
        card.note = 'Could not save this photo. Retry Save or upload a replacement.';
        failures.push('A selected photo could not be saved. Try Save again or upload a replacement.');
      } else {
        card.uploaded = true;
        card.note = '';
      }
    }
    return failures;
  }

  uploadRequest(card) {
    return { action: 'upload_local', product_service_id: this.savedProduct && this.savedProduct.id, path: card.path, asset_type: card.role };
  }

  localSaved(card) {
    card.uploaded = true;
    card.note = '';
    if (card.role !== 'logo') this.savedProductPhotos += 1;
  }

  localFailed(card, text) {
    card.note = text;
  }

  idle() {
    this.busy = false;
    this.saving = false;
  }
}
