// The Record Myself guide: a four-step quick guide whose progress is kept in the guide, the
// detailed guide in eight sections, optional scene images and background, the PDF and the
// images ZIP.

import { saveFileDialog } from '../api/native.js';
import { downloadProductionGuidePdf, exportProductionGuideAssets } from '../api/documents.js';
import { escapeHtml } from '../common/escape.js';
import { openDialogFrame } from '../common/dialog-frame.js';
import { showStatus } from '../common/status.js';
import { renderCurrentRoute } from '../common/navigation.js';
import { copyTextWithFeedback } from '../common/copy-feedback.js';
import { requestPlanQuote } from '../library/plan-quote.js';
import { loadLocalImages } from '../tessary/local-images.js';
import { openReferenceImageViewer } from '../tessary/reference-image-viewer.js';
import { downloadReferenceImage } from '../tessary/reference-image-download.js';
import { blueprintOfGuide, guideFileBaseName, saveProductionGuide } from '../guides/guide-record.js';
import { generateMasterVisual } from '../references/master-visual.js';
import { selectedGuideReferences } from '../guides/guide-lookups.js';
import { guideExportImages } from '../guides/guide-exports.js';
import { buildGuideDocument } from '../guides/guide-document.js';
import { recordMyselfGuideData } from '../guides/record-myself-data.js';
import { wireGuideHeader } from '../guides/guide-header-actions.js';
import { sceneImagePanel } from '../references/scene-image-panel.js';
import { wireSceneImageActions } from '../references/scene-image-actions.js';
import { showGuideRating } from './guide-rating.js';
import { asText, firstText, isObject, listOf, objectOr } from '../guides/guide-values.js';
import { openSceneWorkspace } from '../workspace/controller.js';
import { afterNextPaint } from '../common/after-paint.js';
import { errorMessage } from '../common/error-text.js';

export const SHOOT_STEPS = [
  { key: 'prepare', label: 'Prepare' },
  { key: 'record', label: 'Record' },
  { key: 'script', label: 'Full Script' },
  { key: 'finish', label: 'Edit & Finish' },
];
const STATUS_TEXT = { done: 'Done', skipped: 'Skipped' };
const BEFORE_GENERATING = '<p class="muted"><strong>Before generating:</strong> Include a clear product image and any other required visual reference, such as hands.</p>';

function rows(pairs) {
  const shown = pairs.filter(([, value]) => asText(value).trim() !== '');
  return `<div class="guide-rows">${shown.map(([label, value]) => `<div class="guide-row"><span class="guide-row-label">${escapeHtml(label)}</span><span>${escapeHtml(asText(value))}</span></div>`).join('')}</div>`;
}

function promptBlock(title, line, text) {
  const value = asText(text);
  return `<div class="prompt-block">
  <div class="section-heading-row"><div><h4>${escapeHtml(title)}</h4><p class="muted">${escapeHtml(line)}</p></div><button type="button" class="btn btn-compact" data-shoot-copy-script>Copy</button></div>
  <pre class="guide-text">${escapeHtml(value.trim() === '' ? 'No content was generated for this selection.' : value)}</pre>
</div>`;
}

const essentials = (data) => rows([['Location', data.preparation.location], ['Product / Props', data.preparation.props_and_product], ['Equipment', data.preparation.equipment], ['People', data.preparation.people]]);
const detailedPreparation = (data) => rows([['Background', data.pre.background], ['Clothing', data.pre.clothing], ['Lighting', data.pre.lighting], ['Audio', data.pre.audio], ['Product / Props', data.pre.props_and_product]]);
const finishing = (data) => rows([
  ['Captions', data.captions.recommendation], ['Caption Style', data.captions.style], ['Pace & Cuts', data.editing.pace_and_cuts],
  ['Music & Sound', data.editing.music_and_sound], ['CTA', firstText(data.cta.spoken_text, data.cta.on_screen_text)],
  ['Tracking Links', 'Confirm the links are in place for tracking.'], ['Export', data.editing.export_settings],
]);
const numbered = (items) => `<ol class="guide-checks">${items.map((item) => `<li>${escapeHtml(asText(item))}</li>`).join('')}</ol>`;

function sceneImage(guide, number) {
  return listOf(objectOr(guide.references).scene_images).find((image) => isObject(image) && image.path && Number(image.scene_number) === Number(number));
}

function sceneCard(scene, guide) {
  const number = scene.scene_number;
  const line = (label, value) => (value.trim() !== '' ? `<p><strong>${label}</strong> ${escapeHtml(value)}</p>` : '');
  const block = (title, value) => (value.trim() !== '' ? `<div class="shoot-block"><h5>${title}</h5><p class="guide-text">${escapeHtml(value)}</p></div>` : '');
  const broll = scene.b_roll_needed
    ? `<div class="shoot-broll"><h5>B-roll</h5><p class="guide-text">${escapeHtml(scene.b_roll_film_direction)}</p>${scene.b_roll_generation_prompt.trim() !== ''
      ? `${BEFORE_GENERATING}<button type="button" class="btn btn-compact" data-shoot-copy-prompt="${escapeHtml(number)}">Copy Optional AI Prompt</button>` : ''}</div>`
    : '';
  return `<article class="shoot-record-card" data-ug-original-scene="${escapeHtml(number)}">
  <div class="shoot-card-head"><span class="pill">${escapeHtml(scene.time)}</span><h4>${escapeHtml(`Scene ${number}: ${scene.scene_label}`)}</h4></div>
  ${block('Script', scene.what_to_say)}${block('Film', scene.what_to_show)}
  ${line('Camera:', scene.camera_framing)}${line('Action:', scene.presenter_action)}${line('Text overlay:', scene.on_screen_text)}
  ${broll}
  ${sceneImagePanel(number, sceneImage(guide, number))}
</article>`;
}

const sceneCards = (data, guide) => (data.scenes.length > 0 ? data.scenes.map((scene) => sceneCard(scene, guide)).join('') : '<p class="muted">No scenes were generated.</p>');

function masterVisual(guide) {
  const refs = objectOr(guide.references);
  return isObject(refs.master_visual) && refs.master_visual.path && refs.master_choice !== 'skip' ? refs.master_visual : null;
}

function backgroundBox(guide) {
  const master = masterVisual(guide);
  const body = master
    ? `<button type="button" class="guide-ref-preview" id="shoot-background-view"><img data-local-image="${escapeHtml(master.path)}" alt="Background Reference"></button>
      <button type="button" class="btn btn-compact" id="shoot-background-download">Download Background</button>
      <button type="button" class="btn btn-compact" id="shoot-background-generate">Regenerate Background</button>`
    : `<p class="muted">Use your real filming location, or optionally create an AI background.</p>
      <button type="button" class="btn btn-compact" id="shoot-background-generate">Generate Optional Background</button>`;
  return `<div class="shoot-background">
  <h4>Optional Master Visual Background</h4>
  <p class="muted">Use it for AI background replacement, compositing, or filming inspiration. Match your real camera angle and lighting. You can also film in your real location without generating an image.</p>
  ${body}
</div>`;
}

function stepButtons(index) {
  const last = index === SHOOT_STEPS.length - 1;
  return `<div class="shoot-step-nav">
  <button type="button" class="btn" data-shoot-previous${index === 0 ? ' disabled' : ''}>Previous</button>
  <button type="button" class="btn" data-shoot-skip>Skip</button>
  <button type="button" class="btn btn-primary" data-shoot-done>${last ? 'Done — Finish Guide' : 'Done — Next'}</button>
</div>`;
}

const ZIP_BUTTON = '<button type="button" class="btn" id="shoot-download-zip">Download All ZIP</button>';

// `zip`: whether the ZIP download sits with the View Images button (it is drawn in the header
// when the workspace takes it and the steps are drawn later).
function stepPanels(data, guide, references, zip) {
  const prepare = `<h3>Get Ready to Record</h3><p class="muted">Prepare your real location and these essentials before recording.</p>
  <div class="shoot-prepare">
    <div>${essentials(data)}<details class="shoot-detail"><summary><small>Optional detail</small> Detailed Preparation</summary>${detailedPreparation(data)}</details></div>
    ${backgroundBox(guide)}
  </div>
  ${data.master_visual_direction.trim() !== '' ? `<p class="guide-text">${escapeHtml(data.master_visual_direction)}</p>` : ''}
  ${references.length > 0 ? `<div class="page-actions"><button type="button" class="btn" id="shoot-view-images">View Images</button>${zip ? ZIP_BUTTON : ''}</div>` : ''}`;
  const record = `<h3>Record Scene by Scene</h3><p class="muted">Follow the cards in order. Record extra takes only when needed.</p>${sceneCards(data, guide)}`;
  const script = `<h3>Use the Full Script</h3><p class="muted">Copy this into your teleprompter or read it directly while recording.</p>${promptBlock('Full Script', 'Exact approved spoken words.', data.full_script)}`;
  const finish = `<h3>Edit and Finish</h3><p class="muted">Use this short checklist to finish the video.</p>
  <div class="shoot-finish"><div>${finishing(data)}</div><div><h4>Final Check</h4>${numbered(data.checks.slice(0, 5))}</div></div>`;
  return [prepare, record, script, finish]
    .map((body, index) => `<section class="shoot-step-panel${index === 0 ? '' : ' hidden'}" data-shoot-panel="${index}">${body}${stepButtons(index)}</section>`)
    .join('');
}

function tabMarkup(step, index, status) {
  const icon = status === 'done' ? '✓' : status === 'skipped' ? '–' : String(index + 1);
  return `<span class="shoot-tab-icon">${icon}</span><span class="shoot-tab-label">${escapeHtml(step.label)}</span><span class="shoot-tab-status">${STATUS_TEXT[status] || 'Not started'}</span>`;
}

function detailSections(data, guide) {
  const broll = data.scenes.filter((scene) => scene.b_roll_needed);
  const brollBody = broll.length > 0
    ? broll.map((scene) => `<div class="shoot-broll"><h5>${escapeHtml(`Scene ${scene.scene_number}`)}</h5><p class="guide-text">${escapeHtml(scene.b_roll_film_direction)}</p>${BEFORE_GENERATING}${scene.b_roll_generation_prompt.trim() !== ''
      ? `<button type="button" class="btn btn-compact" data-shoot-copy-prompt="${escapeHtml(scene.scene_number)}">Copy AI Prompt</button><pre class="guide-text">${escapeHtml(scene.b_roll_generation_prompt)}</pre>` : ''}</div>`).join('')
    : '<p class="muted">No separate B-roll is needed for this video.</p>';
  const onScreen = data.scenes.filter((scene) => scene.on_screen_text.trim() !== '').map((scene) => [`Scene ${scene.scene_number}`, scene.on_screen_text]);
  const sections = [
    ['Video Overview', rows([['Goal', data.goal], ['Audience', data.overview.target_audience], ['Duration', data.overview.target_duration], ['Aspect Ratio', data.overview.aspect_ratio], ['Format', data.overview.format], ['Tone', data.overview.tone]])],
    ['Prepare to Record', detailedPreparation(data)],
    ['Scene-by-Scene Recording Plan', sceneCards(data, guide)],
    ['B-Roll and Optional AI Prompts', brollBody],
    ['Full Script', promptBlock('Full Script', 'Teleprompter-ready approved words.', data.full_script)],
    ['Captions and On-Screen Text', rows([['Recommendation', data.captions.recommendation], ['Style', data.captions.style], ['Accuracy', data.captions.accuracy_notes], ...onScreen])],
    ['Editing and Settings', `${finishing(data)}${rows(data.settings.filter(isObject).map((entry) => [asText(entry.label), entry.value]))}`],
    ['Final Checklist', numbered(data.checks)],
  ];
  return sections.map(([title, body], index) => `<details class="card guide-detail-section"${index === 0 ? ' open' : ''}>
  <summary><span class="guide-detail-number">${index + 1}</span> ${escapeHtml(title)}</summary>
  <div class="guide-detail-body">${body}</div>
</details>`).join('');
}

function openReferenceGallery(references, doc = globalThis.document) {
  // The gallery closes on a click beside it but leaves the keyboard and the focus alone.
  const frame = openDialogFrame({
    overlayClass: 'production-prep-overlay',
    markup: `<div class="production-prep-modal" role="dialog" aria-modal="true" aria-labelledby="shoot-gallery-title">
  <div class="prep-head"><div><div class="eyebrow">Record Myself</div><h2 id="shoot-gallery-title">Reference Images</h2></div><button type="button" class="prep-close" aria-label="Close">×</button></div>
  <div class="prep-body">
    <p class="muted">Use these as fast visual references while recording.</p>
    <div class="shoot-gallery">${references.map((entry, index) => `<button type="button" class="shoot-gallery-tile" data-gallery-tile="${index}"><img data-local-image="${escapeHtml(entry.path)}" alt="${escapeHtml(entry.label)}"><span>${escapeHtml(entry.kind === 'scene' ? `Scene ${entry.scene_number}` : entry.label)}</span></button>`).join('')}</div>
  </div>
  <div class="kv-modal-footer"><button type="button" class="btn" data-gallery-close>Close</button></div>
</div>`,
    keys: 'none',
    returnFocus: false,
    onBackdrop: () => close(),
  }, doc);
  const { overlay } = frame;
  const close = () => frame.close();
  overlay.querySelector('.prep-close').addEventListener('click', close);
  overlay.querySelector('[data-gallery-close]').addEventListener('click', close);
  for (const tile of overlay.querySelectorAll('[data-gallery-tile]')) {
    const entry = references[Number(tile.getAttribute('data-gallery-tile'))];
    tile.addEventListener('click', () => openReferenceImageViewer(entry.path, entry.label, doc));
  }
  loadLocalImages(overlay);
}

// A paid image: the credit check comes first, and a new one replaces the shown background.
async function generateBackground(guide) {
  const record = blueprintOfGuide(guide);
  if (!record) throw new Error('Open the saved Blueprint before generating a background.');
  await requestPlanQuote(0, 'self_shoot', { presenter: 'self', master: true, scenes: false }, {
    sceneCount: 0, includeAnalysis: false, includeBlueprint: false, includeGuide: false, avatarOptionCount: 0, reuseAvatar: true,
  });
  if (!isObject(guide.references)) guide.references = {};
  guide.references.master_choice = 'generate';
  await generateMasterVisual(guide, record, true);
  await saveProductionGuide(guide);
}

async function withButton(button, work) {
  button.disabled = true;
  try {
    await work();
  } finally {
    button.disabled = false;
  }
}

// The quick guide's steps and the detailed sections: everything of the view below its header.
// The scene workspace takes the scene cards of the quick guide and the detailed guide into its
// own page by the class names `heygen-quick` and `heygen-details`.
function viewBody(data, guide, references, progress, zip) {
  return `<section class="card heygen-quick">
    <h2 class="section-title">Quick Recording Guide</h2>
    <p class="muted">${escapeHtml(data.summary)}</p>
    <div class="shoot-tabs" role="tablist">${SHOOT_STEPS.map((step, index) => {
    const status = progress()[step.key];
    return `<button type="button" role="tab" class="shoot-tab${index === 0 ? ' active' : ''}${status === 'done' || status === 'skipped' ? ` ${status}` : ''}" data-shoot-tab="${index}">${tabMarkup(step, index, status)}</button>`;
  }).join('')}</div>
    ${stepPanels(data, guide, references, zip)}
  </section>
  <section class="heygen-details">
    <h2 class="section-title">Detailed Production Guide</h2>
    <p class="muted">Open a section only when you need more direction.</p>
    ${detailSections(data, guide)}
  </section>`;
}

export function renderRecordMyselfGuide(guide, document, page = globalThis.document.getElementById('page')) {
  const data = recordMyselfGuideData(guide);
  const references = selectedGuideReferences(guide);
  const progress = () => objectOr(objectOr(guide.guide).shoot_progress);
  // The workspace covers the view only with the Blueprint it builds scenes from; without it
  // the guide itself stays in view.
  const record = blueprintOfGuide(guide);
  // The workspace takes the ZIP download with the PDF download, before the steps are drawn.
  const zipFirst = Boolean(record) && references.length > 0;
  // The view's header is drawn and the workspace mounted over it outside the document, then
  // put in at once: the page is laid out once, with the final view.
  const holder = page.ownerDocument.createElement('div');
  holder.innerHTML = `<div class="production-guide-view heygen-guide shoot-guide-v2">
  <div class="eyebrow">Record Myself Production Guide</div>
  <div class="page-header guide-top">
    <div>
      <div class="guide-title-row"><h1 class="page-title">${escapeHtml(document.title)}</h1><button type="button" class="btn btn-compact" id="guide-rename">Edit Name</button></div>
      <div class="chips"><span class="chip">Record Myself</span><span class="chip">${escapeHtml(`${data.scenes.length} scenes`)}</span></div>
      <p class="muted"><strong>Product / Service:</strong> ${escapeHtml(document.product_service_name)}</p>
    </div>
    <div class="page-actions">
      <button type="button" class="btn btn-primary" id="guide-copy-script">Copy Full Script</button>
      <button type="button" class="btn" id="guide-download-pdf">Download PDF</button>${zipFirst ? ZIP_BUTTON : ''}
      <button type="button" class="btn" id="guide-full-blueprint">Full Blueprint</button>
      <button type="button" class="btn" id="guide-list-back">Production Guides</button>
    </div>
  </div>
  <div id="guide-action-status" class="status hidden" role="status"></div>
</div>`;
  const root = holder.firstElementChild;
  const status = (text, kind) => showStatus('#guide-action-status', text, kind, root);
  wireGuideHeader(root, guide, renderCurrentRoute);
  const scriptCopy = root.querySelector('#guide-copy-script');
  scriptCopy.addEventListener('click', () => copyTextWithFeedback(data.full_script, scriptCopy));
  const pdfButton = root.querySelector('#guide-download-pdf');
  pdfButton.addEventListener('click', () => withButton(pdfButton, async () => {
    try {
      const targetPath = await saveFileDialog({ defaultPath: `${guideFileBaseName(document.title)} - Record Myself.pdf`, filters: [{ name: 'PDF', extensions: ['pdf'] }] });
      if (!targetPath) return;
      const answer = await downloadProductionGuidePdf(buildGuideDocument(guide), targetPath);
      status(`PDF saved to ${firstText(answer && answer.path) || targetPath}.`, 'success');
    } catch (error) {
      status(errorMessage(error), 'error');
    }
  }));

  const context = { guide, document, data, page, status };
  if (zipFirst) wireZip(root.querySelector('#shoot-download-zip'), context);
  // The steps and sections, put at the end of `parent` and wired.
  const drawBody = (parent, zip) => {
    parent.insertAdjacentHTML('beforeend', viewBody(data, guide, references, progress, zip));
    wireBody(root, parent, context);
    const zipButton = zip ? parent.querySelector('#shoot-download-zip') : null;
    if (zipButton) wireZip(zipButton, context);
  };
  let handle = null;
  try {
    if (record) handle = openSceneWorkspace(guide, record, 'self_shoot', root);
  } finally {
    if (!handle) {
      drawBody(root, !zipFirst);
      // No workspace took the ZIP download: it goes back beside View Images.
      if (zipFirst) root.querySelector('#shoot-view-images').after(root.querySelector('#shoot-download-zip'));
    }
    page.replaceChildren(root);
  }
  if (handle) {
    // Under the workspace the view's steps and sections are out of sight: they are drawn
    // after the workspace's first frame, and a frame after the workspace's own details drawn
    // then, so no frame waits for both. The workspace then takes the scenes' tools and the
    // production details from them.
    const win = page.ownerDocument.defaultView;
    afterNextPaint(win, () => afterNextPaint(win, () => {
      const kept = root.querySelector(':scope > .sw-legacy');
      if (!root.isConnected || !kept) return;
      drawBody(kept, false);
      handle.viewDrawn?.();
    }));
  }
  return root;
}

// Exports read the guide as it is now: an image may have changed since the page was drawn.
function wireZip(zipButton, { guide, document, status }) {
  zipButton.addEventListener('click', () => withButton(zipButton, async () => {
    const name = `${guideFileBaseName(document.title)} - Record Myself Assets.zip`;
    try {
      const targetPath = await saveFileDialog({ defaultPath: name, filters: [{ name: 'ZIP archive', extensions: ['zip'] }] });
      if (!targetPath) return;
      const answer = await exportProductionGuideAssets({
        preferredFilename: name, targetPath, guide: buildGuideDocument(guide), selectedImages: guideExportImages(selectedGuideReferences(guide)),
      });
      status(`ZIP saved: ${firstText(answer && answer.path, answer && answer.filename)}`, 'success');
    } catch (error) {
      status(errorMessage(error), 'error');
    }
  }));
}

function wireBody(root, parent, { guide, data, page, status }) {
  const tabs = [...parent.querySelectorAll('[data-shoot-tab]')];
  const panels = [...parent.querySelectorAll('[data-shoot-panel]')];
  const showStep = (index) => {
    tabs.forEach((tab, position) => {
      tab.classList.toggle('active', position === index);
      tab.setAttribute('aria-selected', position === index ? 'true' : 'false');
    });
    panels.forEach((panel, position) => panel.classList.toggle('hidden', position !== index));
  };
  tabs.forEach((tab, index) => tab.addEventListener('click', () => showStep(index)));
  const mark = async (index, value) => {
    const body = isObject(guide.guide) ? guide.guide : (guide.guide = {});
    body.shoot_progress = { ...objectOr(body.shoot_progress), [SHOOT_STEPS[index].key]: value };
    try {
      await saveProductionGuide(guide);
    } catch (error) {
      status(errorMessage(error), 'error');
      return false;
    }
    const tab = tabs[index];
    tab.classList.remove('done', 'skipped');
    tab.classList.add(value);
    tab.innerHTML = tabMarkup(SHOOT_STEPS[index], index, value);
    return true;
  };
  panels.forEach((panel, index) => {
    const last = index === SHOOT_STEPS.length - 1;
    panel.querySelector('[data-shoot-previous]').addEventListener('click', () => showStep(Math.max(0, index - 1)));
    panel.querySelector('[data-shoot-skip]').addEventListener('click', async () => {
      if (await mark(index, 'skipped') && !last) showStep(index + 1);
    });
    panel.querySelector('[data-shoot-done]').addEventListener('click', async () => {
      if (!await mark(index, 'done')) return;
      if (last) showGuideRating(guide, page);
      else showStep(index + 1);
    });
  });

  for (const button of parent.querySelectorAll('[data-shoot-copy-script]')) {
    button.addEventListener('click', () => copyTextWithFeedback(data.full_script, button));
  }
  for (const button of parent.querySelectorAll('[data-shoot-copy-prompt]')) {
    const scene = data.scenes.find((item) => String(item.scene_number) === button.getAttribute('data-shoot-copy-prompt'));
    button.addEventListener('click', () => copyTextWithFeedback(scene ? scene.b_roll_generation_prompt : '', button));
  }
  // Previews are drawn again when a scene gets a new image, so their clicks are taken here.
  root.addEventListener('click', (event) => {
    const view = event.target.closest('[data-shoot-image-view]');
    const download = event.target.closest('[data-shoot-image-download]');
    const number = (view || download)?.getAttribute(view ? 'data-shoot-image-view' : 'data-shoot-image-download');
    const image = number === undefined ? null : sceneImage(guide, number);
    if (!image) return;
    if (view) openReferenceImageViewer(image.path, `Scene ${number}`);
    else downloadReferenceImage(image.path, `scene_${number}.jpg`);
  });
  wireSceneImageActions(root, guide);
  const master = masterVisual(guide);
  if (master) {
    parent.querySelector('#shoot-background-view').addEventListener('click', () => openReferenceImageViewer(master.path, 'Background Reference'));
    parent.querySelector('#shoot-background-download').addEventListener('click', () => downloadReferenceImage(master.path, 'background_reference.jpg'));
  }
  const backgroundButton = parent.querySelector('#shoot-background-generate');
  backgroundButton.addEventListener('click', () => withButton(backgroundButton, async () => {
    try {
      await generateBackground(guide);
      renderCurrentRoute();
    } catch (error) {
      status(errorMessage(error), 'error');
    }
  }));
  parent.querySelector('#shoot-view-images')?.addEventListener('click', () => openReferenceGallery(selectedGuideReferences(guide)));

  loadLocalImages(root);
}
