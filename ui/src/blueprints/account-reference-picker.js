// "Reuse Account Avatar" / "Reuse Account Visual": reference images already generated for
// the account, stored with the guide and chosen without a new paid generation. The host
// page hands in markIdentityChange and openImagePreparation.

import { escapeHtml } from '../common/escape.js';
import { openDialogFrame } from '../common/dialog-frame.js';
import { listAccountReferenceImages } from '../api/blueprints.js';
import { referenceImageJobResult, saveGuideReferenceImage } from '../api/guides.js';
import { applyGuideChangeInOrder } from '../guides/guide-record.js';
import { loadLocalImages } from '../tessary/local-images.js';
import { errorMessage } from '../common/error-text.js';

const titleCase = (text) => String(text ?? '').replace(/_/g, ' ').replace(/\b\w/g, (ch) => ch.toUpperCase());

export function openAccountReferencePicker(guide, record, kind, characterId, { markIdentityChange, openImagePreparation } = {}, doc = globalThis.document) {
  const avatar = kind === 'avatar';
  const wanted = avatar ? ['avatar_candidates'] : ['environment', 'style'];
  // This picker has never trapped the keyboard, answered Escape or the backdrop, or moved the
  // focus; the frame keeps it so.
  const frame = openDialogFrame({
    overlayClass: 'production-prep-overlay',
    markup: `<div class="production-prep-modal" role="dialog" aria-modal="true" aria-labelledby="account-ref-title">
  <div class="prep-head"><h2 id="account-ref-title">${avatar ? 'Reuse Account Avatar' : 'Reuse Account Visual'}</h2><button type="button" class="prep-close" aria-label="Close">×</button></div>
  <div class="prep-body">
    <p class="muted">Only your completed generated assets are listed. Reuse does not generate or charge for a new image.</p>
    <div id="account-ref-list"></div>
    <button type="button" class="btn" id="account-ref-more">Load More</button>
  </div>
</div>`,
    keys: 'none',
    returnFocus: false,
  }, doc);
  const { overlay } = frame;
  overlay.querySelector('.prep-close').addEventListener('click', frame.close);
  const listElement = overlay.querySelector('#account-ref-list');
  const more = overlay.querySelector('#account-ref-more');
  let offset = 0;

  async function useOption(option) {
    await applyGuideChangeInOrder(guide, (item) => {
      if (!item.references || typeof item.references !== 'object') item.references = {};
      const references = item.references;
      if (avatar) {
        if (markIdentityChange) markIdentityChange(item, characterId, option);
        if (!references.cast_avatars || typeof references.cast_avatars !== 'object') references.cast_avatars = {};
        const entry = references.cast_avatars[characterId] || {};
        const candidates = (Array.isArray(entry.candidates) ? entry.candidates : [])
          .filter((candidate) => !(candidate && candidate.job_uuid === option.job_uuid && candidate.index === option.index));
        references.cast_avatars[characterId] = { ...entry, mode: 'kelvaro_avatar', selected: option, candidates: [...candidates, option] };
      } else {
        references.master_visual = option;
        references.master_choice = 'reuse';
      }
    });
    frame.close();
    if (openImagePreparation) openImagePreparation(guide, record);
  }

  async function reviewOptions(item, card) {
    const button = card.querySelector('[data-account-review]');
    const area = card.querySelector('.guide-account-options');
    button.disabled = true;
    area.textContent = 'Loading images…';
    try {
      const result = await referenceImageJobResult(item.job_uuid);
      const images = Array.isArray(result.images) ? result.images : [];
      const options = [];
      for (let position = 0; position < images.length; position += 1) {
        const image = images[position];
        const path = await saveGuideReferenceImage(
          guide.production_guide_id,
          `${avatar ? 'avatar' : 'master'}_reuse_${item.job_uuid}_${position}.jpg`,
          image && image.b64_json,
        );
        options.push({ job_uuid: item.job_uuid, index: image && image.index !== undefined && image.index !== null ? image.index : position, path });
      }
      area.innerHTML = options.map((option, index) => `<div class="guide-account-option"><img alt="Account reference option" data-local-image="${escapeHtml(option.path)}"><button type="button" class="btn btn-compact" data-account-use="${index}">Use This Image</button></div>`).join('');
      for (const use of area.querySelectorAll('[data-account-use]')) {
        use.addEventListener('click', () => {
          useOption(options[Number(use.getAttribute('data-account-use'))]).catch((error) => { area.prepend(doc.createTextNode(errorMessage(error))); });
        });
      }
      await loadLocalImages(area);
    } catch (error) {
      area.textContent = errorMessage(error);
      button.disabled = false;
    }
  }

  async function loadPage() {
    more.disabled = true;
    try {
      const page = await listAccountReferenceImages(offset);
      const items = page.items.filter((item) => item && wanted.includes(item.reference_type));
      for (const item of items) {
        const card = doc.createElement('div');
        card.className = 'guide-account-item';
        card.innerHTML = `<strong>${escapeHtml(titleCase(item.reference_type))}</strong><p class="muted">${escapeHtml(`${item.created_at} · ${item.job_uuid}`)}</p><button type="button" class="btn btn-compact" data-account-review>Review Options</button><div class="guide-account-options"></div>`;
        card.querySelector('[data-account-review]').addEventListener('click', () => reviewOptions(item, card));
        listElement.appendChild(card);
      }
      offset = page.nextOffset;
      more.classList.toggle('hidden', offset === null || offset === undefined);
      if (!listElement.querySelector('.guide-account-item')) {
        listElement.innerHTML = '<p class="muted">No matching generated assets found on this page. Load more if available.</p>';
      }
    } catch (error) {
      listElement.textContent = errorMessage(error);
    } finally {
      more.disabled = false;
    }
  }

  more.addEventListener('click', loadPage);
  loadPage();
  return overlay;
}
