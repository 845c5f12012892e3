// The script review dialog: passages edited in place over a highlight layer of the flagged
// claims, automatic saves through one chain, optional claim review with sources, earlier
// versions, the text export, confirmation and applying a revision.

import { escapeHtml } from '../common/escape.js';
import { openDialogFrame } from '../common/dialog-frame.js';
import {
  actionPayload, applyLabel, applyQuestion, claimStatusText, confirmLabel, exportDraftText, highlightMarkup,
  highlightRanges, historyOptions, locatedClaims, sourceLink, speakerLabel, versionLine,
} from './claim-model.js';
import { errorMessage } from '../common/error-text.js';
import { ScriptReviewModel } from './script-review-model.js';

export const SAVE_DELAY_MS = 650;
const FOCUSABLE = 'button:not([disabled]), [data-claim-id], textarea:not([disabled]), select:not([disabled]), input:not([disabled]), a[href], summary';


export async function showScriptReviewDialog({
  jobUuid, request, exportText, onApply, beforeApply, title = 'Review your script',
  confirmPrompt = (text) => globalThis.confirm(text), doc = globalThis.document,
}) {
  const model = new ScriptReviewModel(await request('get', actionPayload('get')));

  return new Promise((resolve) => {
    const frame = openDialogFrame({
      overlayClass: 'sr-overlay',
      markup: `<section class="sr-dialog" role="dialog" aria-modal="true" aria-labelledby="sr-title">
  <header class="sr-head">
    <div><div class="sr-kicker">SCRIPT REVIEW</div><h2 id="sr-title">${escapeHtml(title)}</h2></div>
    <button type="button" class="btn" data-sr-close>Save and close</button>
  </header>
  <div class="sr-instruction"><p>Make the wording yours. Click anywhere in a passage to see its optional claim review. Edit the wording directly in the text box.</p><span class="sr-save-state" role="status" data-sr-save-state>Saved</span></div>
  <div class="sr-body">
    <div class="sr-passages" data-sr-passages></div>
    <aside class="sr-claims" aria-label="Optional claim review" data-sr-claims></aside>
  </div>
  <div class="sr-history">
    <label>Previous versions <select class="input" data-sr-history></select></label>
    <button type="button" class="btn" data-sr-restore>Restore as draft</button>
    <button type="button" class="btn" data-sr-export>Export draft .txt</button>
  </div>
  <div class="sr-error hidden" role="alert" data-sr-error></div>
  <footer class="sr-foot">
    <span class="sr-version" data-sr-version></span>
    <div class="sr-foot-actions">
      <button type="button" class="btn hidden" data-sr-apply></button>
      <button type="button" class="btn btn-primary" data-sr-confirm></button>
    </div>
  </footer>
</section>`,
      focusable: FOCUSABLE,
      onEscape: () => saveAndClose(),
      initialFocus: '[data-sr-close]',
    }, doc);
    const { dialog } = frame;
    const $ = (selector) => dialog.querySelector(selector);
    let chain = Promise.resolve();
    let timer = null;
    let closed = false;
    const resizer = typeof ResizeObserver === 'function' ? new ResizeObserver(() => measureLayers()) : null;

    function setSaveState(text) {
      $('[data-sr-save-state]').textContent = text;
    }

    function showError(error) {
      const line = $('[data-sr-error]');
      line.textContent = errorMessage(error);
      line.classList.remove('hidden');
    }

    function clearError() {
      const line = $('[data-sr-error]');
      line.textContent = '';
      line.classList.add('hidden');
    }

    async function send(action, payload = {}) {
      const answer = await request(action, model.payload(action, payload));
      model.take(answer);
      return answer;
    }

    // Saving: one request at a time, each with the draft as it stood when it was asked for.
    function saveNow() {
      clearTimeout(timer);
      timer = null;
      const next = model.beginSave();
      if (next.kind === 'none') return chain;
      if (next.kind === 'same') {
        setSaveState('Saved');
        return chain;
      }
      setSaveState('Saving…');
      const step = chain.then(async () => {
        try {
          await send('save', { draft: next.draft });
        } catch (error) {
          model.saveFailed();
          setSaveState('Not saved');
          showError(error);
          throw error;
        }
        setSaveState(model.saved());
        if (!closed) redrawChrome();
      });
      chain = step.catch(() => {});
      return step;
    }

    async function flush() {
      await saveNow();
      while (model.edited) await saveNow();
    }

    function scheduleSave() {
      clearTimeout(timer);
      timer = setTimeout(() => { saveNow().catch(() => {}); }, SAVE_DELAY_MS);
    }

    async function runAction(work) {
      clearError();
      try {
        await flush();
        await work();
      } catch (error) {
        showError(error);
      } finally {
        if (!closed) redrawChrome();
      }
    }

    function drawLayer(turn) {
      const box = dialog.querySelector(`[data-sr-turn="${CSS.escape(String(turn.id))}"]`);
      if (!box) return;
      const layer = box.querySelector('.sr-layer');
      const focusedId = doc.activeElement && layer.contains(doc.activeElement) ? doc.activeElement.dataset.claimId : null;
      layer.innerHTML = `<div class="sr-layer-text">${highlightMarkup(turn.text, highlightRanges(model.located(turn)), model.selectedId)}</div>`;
      measureBox(box);
      if (focusedId) {
        const mark = [...layer.querySelectorAll('[data-claim-id]')].find((item) => item.dataset.claimId === focusedId);
        if (mark) mark.focus();
      }
    }

    function drawAllLayers() {
      for (const turn of model.draft.turns) drawLayer(turn);
    }

    function syncScroll(box) {
      const text = box.querySelector('textarea');
      const layer = box.querySelector('.sr-layer');
      layer.scrollTop = text.scrollTop;
      layer.scrollLeft = text.scrollLeft;
    }

    function measureLayers() {
      for (const box of dialog.querySelectorAll('[data-sr-turn]')) measureBox(box);
    }

    function measureBox(box) {
      const text = box.querySelector('textarea');
      const layer = box.querySelector('.sr-layer');
      const rect = text.getBoundingClientRect();
      layer.style.width = `${rect.width}px`;
      layer.style.height = `${rect.height}px`;
      // The text box's own scroll bar narrows its text; the layer's text narrows with it.
      const style = getComputedStyle(text);
      const borders = parseFloat(style.borderLeftWidth) + parseFloat(style.borderRightWidth);
      const scrollbar = Math.max(0, text.offsetWidth - text.clientWidth - borders);
      const inner = rect.width - borders - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - scrollbar;
      if (layer.firstElementChild) layer.firstElementChild.style.width = `${Math.max(0, inner)}px`;
      syncScroll(box);
    }

    function drawPassages() {
      const container = $('[data-sr-passages]');
      if (resizer) resizer.disconnect();
      container.innerHTML = model.draft.turns.map((turn, index) => `<div class="sr-passage" data-sr-turn="${escapeHtml(turn.id)}">
  <label class="sr-passage-label" for="sr-text-${index}">${escapeHtml(`${speakerLabel(turn.speaker_id)} · Passage ${index + 1}`)}</label>
  <div class="sr-editor">
    <textarea class="sr-text" id="sr-text-${index}" rows="4" spellcheck="false">${escapeHtml(turn.text)}</textarea>
    <div class="sr-layer"></div>
  </div>
</div>`).join('');
      for (const box of container.querySelectorAll('[data-sr-turn]')) wirePassage(box);
      drawAllLayers();
      measureLayers();
    }

    function activate(turn, caret) {
      model.activate(turn, caret);
      drawClaimPanel();
      drawAllLayers();
    }

    function wirePassage(box) {
      const turn = model.draft.turns.find((item) => String(item.id) === box.dataset.srTurn);
      const text = box.querySelector('textarea');
      const layer = box.querySelector('.sr-layer');
      if (resizer) resizer.observe(text);
      text.addEventListener('input', () => {
        if (!model.edit(turn, text.value)) return;
        setSaveState('Unsaved edits');
        scheduleSave();
        if (model.selectedId) drawClaimPanel();
        drawLayer(turn);
      });
      text.addEventListener('focus', () => activate(turn));
      text.addEventListener('click', () => activate(turn, text.selectionStart));
      text.addEventListener('scroll', () => syncScroll(box));
      const pickMark = (mark) => {
        model.pick(turn.id, mark.dataset.claimId);
        drawClaimPanel();
        drawAllLayers();
        $('[data-sr-claims]').scrollTop = 0;
      };
      layer.addEventListener('click', (event) => {
        const mark = event.target.closest('[data-claim-id]');
        if (mark) pickMark(mark);
      });
      layer.addEventListener('keydown', (event) => {
        const mark = event.target.closest('[data-claim-id]');
        if (mark && (event.key === 'Enter' || event.key === ' ')) {
          event.preventDefault();
          pickMark(mark);
        }
      });
    }

    function drawClaimPanel() {
      const panel = $('[data-sr-claims]');
      const view = model.panel();
      if (!view) {
        panel.innerHTML = '';
        return;
      }
      const { turn, located, selected } = view;
      const { selectedId, skipped } = model;
      let markup = '';
      if (located.length > 1) {
        markup += `<div class="sr-claim-tabs">${located.map((item, index) => `<button type="button" class="btn btn-compact" data-sr-pick="${escapeHtml(item.claim.id)}" aria-pressed="${item.claim.id === selectedId}">${escapeHtml(`Claim ${index + 1}${skipped.has(item.claim.id) ? ' · Skipped' : ''}: ${item.claim.quote}`)}</button>`).join('')}</div>`;
      }
      if (!selected) {
        markup += `<p class="muted">${located.length > 0 ? 'Claim review skipped. You can keep editing this passage.' : 'No flagged claims for this passage.'}</p>`;
        panel.innerHTML = markup;
        wirePanel(panel, turn, null);
        return;
      }
      const claim = selected.claim;
      const sources = Array.isArray(model.review.sources) ? model.review.sources : [];
      const attached = new Set((Array.isArray(claim.source_ids) ? claim.source_ids : []).map(String));
      const suggested = Array.isArray(claim.suggested_source_ids) && claim.suggested_source_ids.length > 0;
      const reason = `${claim.reason || 'Potential factual product statement.'}${claim.priority === 'high' ? ' Prioritize this claim when reviewing.' : ''}`;
      markup += `<div class="sr-claim">
  <div class="sr-claim-head"><h3>Claim review <span class="sr-tag">Optional</span></h3><button type="button" class="btn btn-compact" data-sr-claim-close aria-label="Close optional claim review">Close</button></div>
  <p class="sr-claim-status">${escapeHtml(claimStatusText(claim))}</p>
  <blockquote class="sr-quote">${escapeHtml(claim.quote)}</blockquote>
  <p>${escapeHtml(reason)}</p>
  <p class="muted">Sources are optional. Skip this claim to continue without changing or verifying the wording.</p>
  <p class="muted">${suggested ? 'Potential supporting information—read it before verifying.' : 'No matching supporting information found. You can skip this claim without adding a source.'}</p>
  <div class="sr-sources">${sources.map((source) => {
    const link = sourceLink(source.url);
    return `<div class="sr-source">
    <label><input type="checkbox" data-sr-source="${escapeHtml(source.id)}"${attached.has(String(source.id)) ? ' checked' : ''}> ${escapeHtml(source.label)}${source.brand_approved ? ' · Brand approval supplied by user' : ''}</label>
    <details><summary>Read source excerpt</summary><p>${escapeHtml(source.excerpt)}</p></details>
    ${link ? `<a href="${escapeHtml(link)}" target="_blank" rel="noopener noreferrer">Open source</a>` : ''}
  </div>`;
  }).join('')}</div>
  <div class="sr-claim-actions">
    <button type="button" class="btn btn-compact" data-sr-skip>Skip</button>
    <button type="button" class="btn btn-compact" data-sr-verify>Verify with source</button>
    <button type="button" class="btn btn-compact" data-sr-edit>Edit claim</button>
    <button type="button" class="btn btn-compact btn-danger" data-sr-remove>Remove claim</button>
  </div>
  <details class="sr-add-source"><summary>Add a source (optional)</summary>
    <label class="field"><span>Source name</span><input class="input" data-sr-source-label></label>
    <label class="field"><span>Source URL (optional)</span><input class="input" data-sr-source-url></label>
    <label class="field"><span>Supporting excerpt</span><textarea class="input" rows="4" data-sr-source-excerpt></textarea></label>
    <label><input type="checkbox" data-sr-source-brand> This source explicitly records brand approval</label>
    <button type="button" class="btn btn-compact" data-sr-add-source>Add source</button>
  </details>
</div>`;
      panel.innerHTML = markup;
      wirePanel(panel, turn, selected);
    }

    function checkedSources(panel) {
      return [...panel.querySelectorAll('[data-sr-source]:checked')].map((box) => box.dataset.srSource);
    }

    function wirePanel(panel, turn, selected) {
      for (const button of panel.querySelectorAll('[data-sr-pick]')) {
        button.addEventListener('click', () => {
          model.pick(undefined, button.dataset.srPick);
          drawClaimPanel();
          drawAllLayers();
        });
      }
      if (!selected) return;
      const claim = selected.claim;
      const verify = panel.querySelector('[data-sr-verify]');
      const updateVerify = () => { verify.disabled = checkedSources(panel).length === 0; };
      updateVerify();
      for (const box of panel.querySelectorAll('[data-sr-source]')) box.addEventListener('change', updateVerify);
      panel.querySelector('[data-sr-claim-close]').addEventListener('click', () => {
        const id = claim.id;
        model.closeClaim();
        drawClaimPanel();
        drawAllLayers();
        const mark = [...dialog.querySelectorAll('[data-claim-id]')].find((item) => item.dataset.claimId === id);
        if (mark) mark.focus();
      });
      panel.querySelector('[data-sr-skip]').addEventListener('click', () => {
        model.skip(claim.id);
        drawClaimPanel();
        drawAllLayers();
      });
      verify.addEventListener('click', () => {
        const ids = checkedSources(panel);
        runAction(() => send('verify_claim', { claim_id: claim.id, source_ids: ids }));
      });
      panel.querySelector('[data-sr-edit]').addEventListener('click', () => {
        const box = dialog.querySelector(`[data-sr-turn="${CSS.escape(String(turn.id))}"] textarea`);
        const current = locatedClaims([claim], turn.id, box.value)[0];
        if (!current) return;
        box.focus();
        box.setSelectionRange(current.start, current.end);
      });
      panel.querySelector('[data-sr-remove]').addEventListener('click', () => {
        if (!model.removeClaim(turn, claim)) return;
        setSaveState('Unsaved edits');
        scheduleSave();
        drawPassages();
        drawClaimPanel();
      });
      panel.querySelector('[data-sr-add-source]').addEventListener('click', () => {
        const payload = {
          label: panel.querySelector('[data-sr-source-label]').value,
          url: panel.querySelector('[data-sr-source-url]').value,
          excerpt: panel.querySelector('[data-sr-source-excerpt]').value,
          brand_approved: panel.querySelector('[data-sr-source-brand]').checked,
        };
        runAction(() => send('add_source', payload));
      });
    }

    function drawHistory() {
      const select = $('[data-sr-history]');
      const chosen = select.value;
      select.innerHTML = historyOptions(model.review.history)
        .map((option) => `<option value="${escapeHtml(option.value)}"${option.value === chosen ? ' selected' : ''}>${escapeHtml(option.label)}</option>`)
        .join('');
    }

    function drawFooter() {
      $('[data-sr-version]').textContent = versionLine(model.review);
      $('[data-sr-confirm]').textContent = confirmLabel(model.last.job_status);
      const apply = $('[data-sr-apply]');
      const label = applyLabel(model.last);
      apply.classList.toggle('hidden', label === null);
      apply.textContent = label || '';
    }

    function redrawChrome() {
      drawClaimPanel();
      drawFooter();
      drawHistory();
      drawAllLayers();
    }

    function finish(result) {
      if (closed) return;
      closed = true;
      clearTimeout(timer);
      if (resizer) resizer.disconnect();
      frame.close();
      resolve(result);
    }

    async function saveAndClose() {
      clearError();
      try {
        await flush();
      } catch (error) {
        showError(error);
        return;
      }
      finish(false);
    }

    $('[data-sr-close]').addEventListener('click', saveAndClose);
    $('[data-sr-restore]').addEventListener('click', () => runAction(async () => {
      model.restore($('[data-sr-history]').value);
      drawPassages();
      await saveNow();
    }));
    $('[data-sr-export]').addEventListener('click', () => runAction(() => exportText(exportDraftText(model.draft))));
    $('[data-sr-confirm]').addEventListener('click', () => runAction(async () => {
      if (model.unchangedSinceConfirmed()) {
        setSaveState('No wording changes to confirm');
        return;
      }
      const answer = await send('confirm');
      if (answer && answer.job_status === 'queued') finish(true);
    }));
    $('[data-sr-apply]').addEventListener('click', () => runAction(async () => {
      if (!confirmPrompt(applyQuestion(model.applyImpact()))) return;
      if (beforeApply) await beforeApply();
      const answer = await send('apply');
      if (onApply) await onApply(answer && answer.applied);
      finish(true);
    }));

    drawPassages();
    redrawChrome();
  });
}
