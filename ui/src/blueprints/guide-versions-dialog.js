// The versions of one Blueprint and destination, newest first: open any, or regenerate.

import { PageState } from '../common/state.js';
import { escapeHtml } from '../common/escape.js';
import { parseStoredTime } from '../library/stored-time.js';
import { destinationFields, destinationName, guideVersions, versionNumberOf } from './guide-destinations.js';
import { openGuideCreation, openProductionGuide } from './guide-create.js';
import { openPrepOverlay } from './prep-overlay.js';

function createdText(text) {
  const ms = parseStoredTime(text);
  if (!ms) return '';
  return new Date(ms).toLocaleString(undefined, { year: 'numeric', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
}

const presenterText = (value) => String(value).split('_').map((word) => word.charAt(0).toUpperCase() + word.slice(1)).join(' ');

function rowMarkup(guide, index, guides) {
  const presenter = guide.visual_preferences && guide.visual_preferences.presenter;
  const meta = createdText(guide.created_at) + (presenter ? ` · ${presenterText(presenter)}` : '');
  return `<button type="button" class="production-version-row" data-version-guide="${index}">
  <span class="production-version-title"><strong>${escapeHtml(`Version ${versionNumberOf(guide, guides)}`)}</strong>${index === 0 ? '<span class="chip">Latest</span>' : ''}</span>
  <span class="muted">${escapeHtml(meta)}</span>
</button>`;
}

export function showGuideVersions(record, key, doc = globalThis.document) {
  const guides = PageState.productionGuides;
  const versions = guideVersions(guides, record && record.blueprint_id, key);
  if (versions.length === 0) return;
  const name = destinationName(key);
  const { dialog, close } = openPrepOverlay(`<section class="production-prep-modal production-version-modal" role="dialog" aria-modal="true" aria-labelledby="production-version-title">
  <div class="prep-head"><div><div class="eyebrow">${escapeHtml(name)}</div><h2 id="production-version-title">Production Guide Versions</h2>
    <p class="muted">Open any prior version. Newer does not automatically mean better.</p></div>
    <button type="button" class="prep-close" aria-label="Close">×</button></div>
  <div class="prep-body production-version-list">${versions.map((guide, index) => rowMarkup(guide, index, guides)).join('')}</div>
  <div class="kv-modal-footer"><div class="kv-modal-buttons"><button type="button" class="btn" data-version-close>Close</button>
    <button type="button" class="btn btn-primary" data-version-regenerate>Regenerate</button></div></div>
</section>`, () => {}, doc);
  dialog.querySelector('[data-version-close]').addEventListener('click', close);
  for (const row of dialog.querySelectorAll('[data-version-guide]')) {
    row.addEventListener('click', () => {
      close();
      openProductionGuide(versions[Number(row.getAttribute('data-version-guide'))].production_guide_id);
    });
  }
  dialog.querySelector('[data-version-regenerate]').addEventListener('click', () => {
    close();
    const { guideType, platformKey } = destinationFields(key);
    openGuideCreation(record, guideType, platformKey, name, true);
  });
  dialog.querySelector('[data-version-regenerate]').focus();
}
