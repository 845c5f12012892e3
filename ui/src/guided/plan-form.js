// The guided plan form (route "home"): four questions one at a time, a summary, and Start,
// which prices the plan, asks for confirmation and hands the answers to the run.

import { PageState, accountEmail, creditBalanceText } from '../common/state.js';
import { openFileDialog, chosenPaths } from '../api/native.js';
import { listProducts } from '../api/products.js';
import { escapeHtml } from '../common/escape.js';
import { showStatus, hideStatus } from '../common/status.js';
import { planSourceSuggestion } from '../library/video-inbox.js';
import { findImportedVideoByUrl } from '../library/import-rules.js';
import { askChoice } from '../common/ask-choice.js';
import { openProductEditor } from '../products/product-editor.js';
import { openProductUrlImport } from '../products/product-import.js';
import { readSourceDuration, requestPlanQuote } from '../library/plan-quote.js';
import { runGuidedPlan } from './guided-run.js';
import { onSignOut } from '../common/account-session.js';

const STATUS = '#reverse-status';
const STEP_HEADINGS = ['How will you make your version?', 'Where will you finish it?', 'How Will You Add the Video?', 'What Product Would You Like to Make a Video For?'];
const SUMMARY_LABELS = ['How you will make it', 'Where you will finish it', 'Your reference video', 'Your product'];
const NOTES = { none: 'Use the original video\'s subject.', manual: 'Add your product here. Photos can be added later.' };

// Start runs paid work once per click: a re-render can enable its button again.
let starting = false;
let products = null;
let productsFailed = false;
onSignOut(() => {
  starting = false;
  products = null;
  productsFailed = false;
});

export const editorOf = (value) => (value === 'self_shoot' ? 'self_shoot' : 'capcut');

export function planOptions(editor) {
  return { footage_mode: 'record_myself', presenter: 'self', master: false, scenes: editor === 'capcut' };
}

export function rememberedEditor(state = PageState, storage = globalThis.localStorage) {
  const account = state.bootstrap && state.bootstrap.account;
  const who = (account && account.id !== undefined && account.id !== null && String(account.id)) || accountEmail(state) || 'local';
  try {
    const value = JSON.parse(storage.getItem(`kv_reverse_preferences_v1:${who.toLowerCase()}`));
    return value && (value.editor === 'capcut' || value.editor === 'self_shoot') ? value.editor : 'capcut';
  } catch {
    return 'capcut';
  }
}

// The checks of Start that need no command, in order; null when they pass.
export function startRefusal(draft) {
  const url = String(draft.url ?? '').trim();
  if (!url && !draft.localPath && !draft.existingVideoId) return 'Paste one source video URL or upload one video.';
  if (url && /\s/.test(url)) return 'Create Production Guide accepts one URL at a time. Use Import Videos for bulk URLs.';
  if (productPending(draft)) return 'Use Import and review to save the Product / Service URL first, or clear it to use the selected product.';
  if (!draft.productId) return 'Select a Product / Service or None.';
  return null;
}

export function productPending(draft) {
  const productUrl = String(draft.productUrl ?? '').trim();
  return (productUrl !== '' && productUrl !== draft.importedProductUrl)
    || (productUrl !== '' && String(draft.productId) !== String(draft.importedProductId));
}

export function sourceComplete(draft) {
  const url = String(draft.url ?? '').trim();
  if (draft.sourceMethod === 'url') return url !== '' && !/\s/.test(url);
  if (draft.sourceMethod === 'upload') return Boolean(draft.localPath);
  if (draft.sourceMethod === 'existing') return Boolean(draft.existingVideoId);
  return false;
}

export function productComplete(draft) {
  return Boolean(draft.productMethod) && Boolean(draft.productId) && !productPending(draft);
}

export function durationRefusal(seconds) {
  const value = Number(seconds);
  return Number.isFinite(value) && value > 0 && value <= 180 ? null : 'Create Production Guide requires a video with a known duration of 180 seconds or less.';
}

const analysedVideos = (state) => state.videos.filter((video) => video && video.status === 'tessary_ready' && video.tessary);
const videoLabel = (video) => video.display_name || video.original_filename || 'Saved video';
const baseName = (path) => String(path ?? '').replace(/\\/g, '/').split('/').pop() || 'Selected video';

function newDraft() {
  const url = planSourceSuggestion(PageState) || '';
  return {
    url, productId: '', productUrl: '', localPath: null, existingVideoId: '',
    sourceMethod: url ? 'url' : '', productMethod: '', importedProductUrl: '', importedProductId: '',
  };
}

// Route entry: a fresh form with the remembered destination.
export function showGuidedPlanForm(page) {
  PageState.reverseDraft = null;
  PageState.reverseStep = 0;
  PageState.reverseEditing = false;
  PageState.reverseEditor = rememberedEditor();
  products = null;
  renderPlanForm(page);
}

function productOptions(selected) {
  if (productsFailed) return '<option value="">Could not load products</option>';
  if (products === null) return `<option value="">Loading your products…</option><option value="none"${selected === 'none' ? ' selected' : ''}>None</option>`;
  return `<option value="">Select a Product / Service</option><option value="none"${selected === 'none' ? ' selected' : ''}>None — no product or service</option>${products.map((product) => `<option value="${escapeHtml(product.id)}"${String(product.id) === String(selected) ? ' selected' : ''}>${escapeHtml(`${product.name}${product.company_name ? ` — ${product.company_name}` : ''}`)}</option>`).join('')}`;
}

function choice(attr, value, title, text, pressed, extra = '') {
  return `<button type="button" class="reverse-choice${pressed ? ' is-chosen' : ''}" ${attr}="${value}" aria-pressed="${pressed}"${extra}><strong>${escapeHtml(title)}</strong><small>${escapeHtml(text)}</small></button>`;
}

export function renderPlanForm(page) {
  if (!PageState.reverseDraft) PageState.reverseDraft = newDraft();
  const draft = PageState.reverseDraft;
  const step = PageState.reverseStep || 0;
  const editor = editorOf(PageState.reverseEditor);
  const fileLabel = draft.localPath ? escapeHtml(baseName(draft.localPath)) : '';
  page.innerHTML = `<div class="reverse-compact card" data-reverse-form>
  <h1 class="page-title">Reverse Engineer a Video</h1>
  <p class="muted">Take an existing video and use the same tessary for another product.</p>
  <p class="reverse-progress" aria-live="polite" data-reverse-progress></p>
  <section data-reverse-step="0"><h2 tabindex="-1">${STEP_HEADINGS[0]}</h2><div class="reverse-choices">
    ${choice('data-reverse-mode', 'record_myself', 'Record Myself', 'Get a script, filming guide and assets.', true)}
    <button type="button" class="reverse-choice coming-soon" disabled aria-pressed="false"><strong>Generate with AI</strong><small>Coming Soon</small></button>
  </div></section>
  <section data-reverse-step="1"><h2 tabindex="-1">${STEP_HEADINGS[1]}</h2><div class="reverse-choices">
    ${choice('data-reverse-editor', 'capcut', 'CapCut', 'Prepare a CapCut project.', editor === 'capcut')}
    ${choice('data-reverse-editor', 'self_shoot', 'Another editor', 'Download your guide and assets.', editor === 'self_shoot')}
  </div></section>
  <section data-reverse-step="2"><h2 tabindex="-1">${STEP_HEADINGS[2]}</h2><div class="reverse-choices">
    ${choice('data-reverse-source', 'url', 'Add URL', '', draft.sourceMethod === 'url')}
    ${choice('data-reverse-source', 'upload', 'Upload Video', '', draft.sourceMethod === 'upload')}
    ${choice('data-reverse-source', 'existing', 'Reuse Analyzed Video', '', draft.sourceMethod === 'existing')}
  </div>
    <label class="field${draft.sourceMethod === 'url' ? '' : ' hidden'}"><span>Video URL</span><input class="input" data-reverse-url placeholder="Paste one video URL" value="${escapeHtml(draft.url)}"></label>
    <div class="${draft.sourceMethod === 'upload' ? '' : 'hidden'}" data-reverse-file>${draft.localPath ? `<span>${fileLabel}</span> <button type="button" class="btn btn-compact" data-reverse-remove>Remove</button>` : '<p class="muted">Choose one video from your computer.</p>'}</div>
    <label class="field${draft.sourceMethod === 'existing' ? '' : ' hidden'}"><span>Previously analyzed video</span><select class="input" data-reverse-existing><option value="">Choose an analyzed video</option>${analysedVideos(PageState).map((video) => `<option value="${escapeHtml(video.video_id)}"${video.video_id === draft.existingVideoId ? ' selected' : ''}>${escapeHtml(videoLabel(video))}</option>`).join('')}</select></label>
  </section>
  <section data-reverse-step="3"><h2 tabindex="-1">${STEP_HEADINGS[3]}</h2><div class="reverse-choices">
    ${choice('data-reverse-product-method', 'none', 'None', '', draft.productMethod === 'none')}
    ${choice('data-reverse-product-method', 'url', 'Add Product URL', '', draft.productMethod === 'url')}
    ${choice('data-reverse-product-method', 'manual', 'Add Product Manually', '', draft.productMethod === 'manual')}
    ${choice('data-reverse-product-method', 'existing', 'Select Existing Product', '', draft.productMethod === 'existing')}
  </div>
    <div class="reverse-product-select${draft.productMethod === 'existing' || draft.productMethod === 'manual' ? '' : ' hidden'}"><select class="input" data-reverse-product aria-label="Product / Service">${productOptions(draft.productId)}</select><button type="button" class="btn btn-compact" data-reverse-refresh>Refresh</button></div>
    <div class="kv-product-import-address${draft.productMethod === 'url' ? '' : ' hidden'}"><input class="input" data-reverse-product-url placeholder="Paste a product URL" value="${escapeHtml(draft.productUrl)}" aria-label="Product URL"><button type="button" class="btn" data-reverse-import>Import and review</button></div>
    <p class="muted" data-reverse-note>${escapeHtml(draft.productNote || '')}</p>
  </section>
  <section data-reverse-step="4"><h2 tabindex="-1">Ready to make your video?</h2><div data-reverse-summary></div></section>
  <div class="reverse-nav"><button type="button" class="btn" data-reverse-back>Back</button><button type="button" class="btn btn-primary" data-reverse-next>Next</button></div>
  <div class="reverse-footer" data-reverse-footer><span><strong data-credit-balance>${escapeHtml(creditBalanceText(PageState))}</strong> credits available</span><button type="button" class="btn btn-primary" data-reverse-start>Start</button></div>
  <div id="reverse-status" class="status hidden" role="status"></div>
</div>`;
  wireForm(page, page.querySelector('[data-reverse-form]'));
  showStep(page, step, false);
  if (products === null && !productsFailed) loadProducts(page);
}

function readDraft(form) {
  const draft = PageState.reverseDraft;
  draft.url = form.querySelector('[data-reverse-url]').value;
  draft.existingVideoId = form.querySelector('[data-reverse-existing]').value;
  draft.productId = form.querySelector('[data-reverse-product]').value;
  draft.productUrl = form.querySelector('[data-reverse-product-url]').value;
  return draft;
}

function summaryAnswers(form, draft) {
  const existing = PageState.videos.find((video) => video && video.video_id === draft.existingVideoId);
  let source = 'Choose a video';
  if (draft.sourceMethod === 'url' && draft.url.trim()) source = draft.url;
  else if (draft.sourceMethod === 'upload' && draft.localPath) source = baseName(draft.localPath);
  else if (draft.sourceMethod === 'existing' && existing) source = videoLabel(existing);
  const select = form.querySelector('[data-reverse-product]');
  const option = select.selectedOptions[0];
  let product = 'Choose a product';
  if (draft.productId === 'none') product = 'None — use the original video’s subject';
  else if (draft.productId && option) product = option.textContent;
  return ['Record Myself', editorOf(PageState.reverseEditor) === 'self_shoot' ? 'Another editor' : 'CapCut', source, product];
}

function refreshState(page) {
  const form = page.querySelector('[data-reverse-form]');
  if (!form) return;
  const draft = readDraft(form);
  const step = PageState.reverseStep || 0;
  const next = form.querySelector('[data-reverse-next]');
  next.disabled = (step === 2 && !sourceComplete(draft)) || (step === 3 && !productComplete(draft));
  const sourcePresent = Boolean(draft.url.trim() || draft.localPath || draft.existingVideoId);
  form.querySelector('[data-reverse-start]').disabled = starting || !sourcePresent || !productComplete(draft);
  if (step === 4) {
    const answers = summaryAnswers(form, draft);
    form.querySelector('[data-reverse-summary]').innerHTML = SUMMARY_LABELS.map((label, index) => `<div class="reverse-summary-row"><span class="muted">${escapeHtml(label)}</span><strong>${escapeHtml(answers[index])}</strong><button type="button" class="btn btn-compact" data-reverse-edit="${index}" aria-label="Edit ${escapeHtml(label)}">Edit</button></div>`).join('');
    for (const button of form.querySelectorAll('[data-reverse-edit]')) {
      button.addEventListener('click', () => {
        PageState.reverseEditing = true;
        showStep(page, Number(button.getAttribute('data-reverse-edit')));
      });
    }
  }
}

function showStep(page, step, focus = true) {
  const form = page.querySelector('[data-reverse-form]');
  readDraft(form);
  PageState.reverseStep = step;
  for (const section of form.querySelectorAll('[data-reverse-step]')) {
    section.classList.toggle('hidden', Number(section.getAttribute('data-reverse-step')) !== step);
  }
  form.querySelector('[data-reverse-progress]').textContent = step < 4 ? `Step ${step + 1} of 4` : 'Review your answers';
  const back = form.querySelector('[data-reverse-back]');
  back.classList.toggle('hidden', step === 0);
  const next = form.querySelector('[data-reverse-next]');
  next.classList.toggle('hidden', step === 4);
  next.textContent = PageState.reverseEditing ? 'Save and return to summary' : step === 3 ? 'Review' : 'Next';
  form.querySelector('[data-reverse-footer]').classList.toggle('hidden', step !== 4);
  refreshState(page);
  if (focus) {
    form.querySelector(`[data-reverse-step="${step}"] h2`).focus({ preventScroll: true });
    globalThis.scrollTo({ top: 0, left: 0 });
  }
}

async function loadProducts(page) {
  const button = page.querySelector('[data-reverse-refresh]');
  if (button) {
    button.disabled = true;
    button.textContent = 'Refreshing…';
  }
  try {
    products = await listProducts();
    productsFailed = false;
  } catch {
    productsFailed = true;
    showStatus(STATUS, 'Could not refresh products.', 'error');
  }
  const select = page.querySelector('[data-reverse-product]');
  if (!select) return;
  const draft = PageState.reverseDraft;
  const keep = draft.productId === 'none' || (products || []).some((product) => String(product.id) === String(draft.productId)) ? draft.productId : '';
  select.innerHTML = productOptions(keep);
  select.value = productsFailed ? '' : keep;
  if (button) {
    button.disabled = false;
    button.textContent = 'Refresh';
  }
  refreshState(page);
  productsFailed = false;
}

async function selectSavedProduct(page, saved) {
  await loadProducts(page);
  PageState.reverseDraft.productId = String(saved.id);
  const select = page.querySelector('[data-reverse-product]');
  if (select) select.value = String(saved.id);
}

function wireForm(page, form) {
  const draft = PageState.reverseDraft;
  // Handlers read the inputs into the draft before they change it; then the form redraws.
  const rerender = () => renderPlanForm(page);
  form.addEventListener('input', () => refreshState(page));
  form.addEventListener('change', () => refreshState(page));
  // Click handlers run first; the check sees their result on the next microtask.
  form.addEventListener('click', () => queueMicrotask(() => refreshState(page)));

  for (const button of form.querySelectorAll('[data-reverse-editor]')) {
    button.addEventListener('click', () => {
      readDraft(form);
      PageState.reverseEditor = button.getAttribute('data-reverse-editor');
      rerender();
    });
  }
  for (const button of form.querySelectorAll('[data-reverse-source]')) {
    button.addEventListener('click', async () => {
      const method = button.getAttribute('data-reverse-source');
      readDraft(form);
      Object.assign(draft, { sourceMethod: method, url: '', localPath: null, existingVideoId: '' });
      PageState.planSourceUrl = '';
      rerender();
      if (method !== 'upload') return;
      try {
        const [path] = chosenPaths(await openFileDialog({ multiple: false, directory: false, filters: [{ name: 'Videos', extensions: ['mp4', 'mov', 'webm', 'm4v'] }] }));
        if (!path) return;
        Object.assign(draft, { localPath: path, existingVideoId: '', url: '' });
        rerender();
        const shown = page.querySelector('[data-reverse-file] span');
        if (shown) shown.textContent = `Selected: ${baseName(path)}`;
      } catch (error) {
        showStatus(STATUS, String(error && error.message ? error.message : error), 'error');
      }
    });
  }
  form.querySelector('[data-reverse-url]').addEventListener('input', (event) => {
    PageState.planSourceUrl = event.target.value;
    if (event.target.value.trim()) {
      draft.localPath = null;
      form.querySelector('[data-reverse-existing]').value = '';
    }
  });
  form.querySelector('[data-reverse-existing]').addEventListener('change', () => {
    draft.localPath = null;
    form.querySelector('[data-reverse-url]').value = '';
    PageState.planSourceUrl = '';
  });
  const remove = form.querySelector('[data-reverse-remove]');
  if (remove) remove.addEventListener('click', () => { readDraft(form); draft.localPath = null; rerender(); });

  for (const button of form.querySelectorAll('[data-reverse-product-method]')) {
    button.addEventListener('click', async () => {
      const method = button.getAttribute('data-reverse-product-method');
      readDraft(form);
      // The method already chosen keeps its answers and opens nothing.
      const chosen = method === draft.productMethod;
      if (!chosen) {
        Object.assign(draft, { productMethod: method, importedProductUrl: '', importedProductId: '', productUrl: '', productId: method === 'none' ? 'none' : '', productNote: NOTES[method] || '' });
      }
      rerender();
      if (chosen || method !== 'manual') return;
      try {
        const saved = await openProductEditor(null);
        if (!saved) return;
        await selectSavedProduct(page, saved);
        refreshState(page);
        showStatus(STATUS, `${saved.name} saved and selected.`, 'success');
      } catch (error) {
        showStatus(STATUS, String(error && error.message ? error.message : error), 'error');
      }
    });
  }
  form.querySelector('[data-reverse-refresh]').addEventListener('click', () => { readDraft(form); loadProducts(page); });
  const runImport = async () => {
    readDraft(form);
    const address = draft.productUrl.trim();
    try {
      const saved = await openProductUrlImport(address);
      if (!saved) return;
      await selectSavedProduct(page, saved);
      Object.assign(draft, { importedProductUrl: address, importedProductId: String(saved.id), productNote: `${saved.name} saved and selected. You can now review your answers.` });
      page.querySelector('[data-reverse-note]').textContent = draft.productNote;
      refreshState(page);
      showStatus(STATUS, `${saved.name} saved and selected.`, 'success');
    } catch (error) {
      showStatus(STATUS, String(error && error.message ? error.message : error), 'error');
    }
  };
  form.querySelector('[data-reverse-import]').addEventListener('click', runImport);
  form.querySelector('[data-reverse-product-url]').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      runImport();
    }
  });

  form.querySelector('[data-reverse-next]').addEventListener('click', (event) => {
    if (event.currentTarget.disabled) return;
    const step = PageState.reverseStep || 0;
    if (step === 2 && !sourceComplete(readDraft(form))) return;
    if (step === 3 && !productComplete(readDraft(form))) return;
    if (PageState.reverseEditing) {
      PageState.reverseEditing = false;
      showStep(page, 4);
      return;
    }
    showStep(page, Math.min(4, step + 1));
  });
  form.querySelector('[data-reverse-back]').addEventListener('click', () => {
    if (PageState.reverseEditing) {
      PageState.reverseEditing = false;
      showStep(page, 4);
      return;
    }
    showStep(page, Math.max(0, (PageState.reverseStep || 0) - 1));
  });
  form.querySelector('[data-reverse-start]').addEventListener('click', () => start(page, form));
}

async function start(page, form) {
  if (starting) return;
  const draft = readDraft(form);
  const refusal = startRefusal(draft);
  if (refusal) {
    showStatus(STATUS, refusal, 'error');
    return;
  }
  starting = true;
  form.querySelector('[data-reverse-start]').disabled = true;
  try {
    const list = await listProducts();
    if (draft.productId !== 'none' && !list.some((product) => Number(product.id) === Number(draft.productId))) {
      throw new Error('Refresh products and select a Product / Service or None.');
    }
    showStatus(STATUS, 'Checking video duration and credits…');
    const url = draft.url.trim();
    const existing = draft.existingVideoId ? PageState.videos.find((video) => video && video.video_id === draft.existingVideoId) : null;
    const duration = existing
      ? Number(existing.duration_seconds)
      : await readSourceDuration(draft.localPath ? { path: draft.localPath } : { url });
    const tooLong = durationRefusal(duration);
    if (tooLong) throw new Error(tooLong);
    const matched = existing || (url ? findImportedVideoByUrl(url, PageState.videos) : null);
    const reused = Boolean(matched && matched.status === 'tessary_ready' && matched.tessary);
    const editor = editorOf(PageState.reverseEditor);
    const quote = await requestPlanQuote(duration, editor, { presenter: 'no_avatar', master: false, scenes: false }, { includeAnalysis: !reused });
    const credits = Number(quote.required_credits) || 0;
    const purpose = matched && matched.status === 'tessary_ready'
      ? 'adapting your saved Tessary and creating the guide' : 'source analysis, adapting the plan and creating the guide';
    const answerChoice = await askChoice({
      title: 'Start reverse engineering',
      body: `<p><strong>${escapeHtml(credits)} credits estimated</strong> for ${escapeHtml(purpose)}.</p><p>You will review the adapted script and scenes before authorizing the Production Guide. Optional images are quoted separately. If using your own API key, provider charges apply.</p>`,
      choices: [{ value: 'start', label: 'Submit and start', primary: true }, { value: 'cancel', label: 'Cancel' }],
    });
    hideStatus(STATUS);
    if (answerChoice !== 'start') return;
    const select = form.querySelector('[data-reverse-product]');
    const label = select && select.selectedOptions[0] ? select.selectedOptions[0].textContent : '';
    const run = runGuidedPlan({
      platform: editor,
      options: planOptions(editor),
      sourceVideoId: existing ? existing.video_id : null,
      url: url || null,
      localPath: draft.localPath || null,
      productId: draft.productId === 'none' ? 'none' : Number(draft.productId),
      productName: label || 'your product',
    });
    starting = false;
    await run;
  } catch (error) {
    showStatus(STATUS, String(error && error.message ? error.message : error), 'error');
  } finally {
    starting = false;
    const button = page.querySelector('[data-reverse-start]');
    if (button) refreshState(page);
  }
}
