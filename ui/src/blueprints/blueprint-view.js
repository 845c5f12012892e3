// The Blueprint view (route "blueprint_view"): one Blueprint section by section with copy
// buttons, the script review, and "Download All" as a PDF.

import { PageState } from '../common/state.js';
import { saveFileDialog } from '../api/native.js';
import { exportBlueprintPdf } from '../api/documents.js';
import { escapeHtml } from '../common/escape.js';
import { replacePageContent } from '../common/page-content.js';
import { renderCurrentRoute, showRoute } from '../common/navigation.js';
import { formatSceneTime, renderFieldTable } from '../tessary/value-readers.js';
import { sourceTessaryLinks } from '../library/work-panels.js';
import { makeCardsCollapsible } from '../common/collapsible-cards.js';
import { savePdfWithReport } from '../common/pdf-save.js';
import { showActionError } from '../common/action-error.js';
import { guideFileBaseName } from '../guides/guide-record.js';
import { renderCreateVideoSection, wireCreateVideoSection } from './create-video-section.js';
import { openScriptReview } from './script-review.js';
import { blueprintDocument, fieldSectionText, listSectionText, sceneCopyText, selectedFormatText } from './blueprint-document.js';
import { copyTextWithFeedback } from '../common/copy-feedback.js';
import { onSignOut } from '../common/account-session.js';

const list = (value) => (Array.isArray(value) ? value : []);
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const present = (value) => value !== null && value !== undefined && value !== '' && !(Array.isArray(value) && value.length === 0);

function durationText(seconds) {
  const value = Number(seconds);
  if (!Number.isFinite(value)) return '';
  const whole = Math.max(0, Math.round(value));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

function section(key, title, body, copyKey = null) {
  const copy = copyKey ? `<button type="button" class="btn btn-compact" data-bp-copy="${copyKey}">Copy</button>` : '';
  return `<section class="tessary-card card" id="blueprint-${key}">
  <div class="section-heading-row"><h3 class="section-title">${escapeHtml(title)}</h3>${copy}</div>
  ${body}
</section>`;
}

const JUMPS = [
  ['creative', 'Creative Direction'], ['cast', 'Cast & Audio'], ['avatar', 'Presenter'], ['hook', 'Opening Hook'],
  ['script', 'Script'], ['scenes', 'Scenes'], ['cta', 'CTA'], ['persuasion', 'Persuasion'], ['assets', 'Assets'], ['checklist', 'Checklist'],
];

function itemText(item) {
  return typeof item === 'string' ? item : JSON.stringify(item);
}

const LISTS = [
  { key: 'persuasion', title: 'Persuasion Plan', items: (b) => list(b.persuasion_plan).map((item) => (isObject(item) ? `${item.mechanism ?? ''}: ${item.application ?? ''}` : itemText(item))) },
  { key: 'assets', title: 'Assets You May Need', items: (b) => list(b.asset_requirements).map(itemText) },
  { key: 'checklist', title: 'Optional Production Checklist', items: (b) => list(b.production_checklist).map(itemText) },
  { key: 'adaptation', title: 'Adaptation Notes', items: (b) => list(b.adaptation_notes).map(itemText) },
  { key: 'references', title: 'Screenshot Reference Recommendations', items: (b) => list(b.screenshot_reference_recommendations).map((item) => (isObject(item) ? `${formatSceneTime(item.time_seconds)} — ${item.purpose ?? ''}: ${item.description ?? ''}` : itemText(item))) },
  { key: 'uncertainties', title: 'Uncertainties', items: (b) => list(b.uncertainties).map(itemText) },
];

const SCENE_DETAILS = [
  ['Source shot', (s) => s.source_shot_number],
  ['Visible cast IDs', (s) => list(s.visible_character_ids).join(', ')],
  ['Audio segment IDs', (s) => list(s.audio_segment_ids).join(', ')],
  ['Required image roles', (s) => list(s.asset_roles).join(', ')],
  ['Image brief', (s) => s.image_brief || s.visual_direction],
  ['Image generation prompt', (s) => s.image_prompt || s.generation_prompt],
  ['Image upload requests', (s) => list(s.media_requests).map((r) => `${r && r.description}: ${r && r.upload_instructions}`).join('; ')],
  ['Spoken', (s) => s.spoken_text],
  ['On-screen text', (s) => (Array.isArray(s.on_screen_text) ? s.on_screen_text.join('; ') : s.on_screen_text)],
  ['Visible subjects', (s) => (Array.isArray(s.visible_subjects) ? s.visible_subjects.join(', ') : s.visible_subjects)],
  ['Primary subject', (s) => s.primary_subject],
  ['Visible people', (s) => (Array.isArray(s.visible_people) ? s.visible_people.join(', ') : s.visible_people)],
  ['Source / medium', (s) => s.source_medium],
  ['Canvas layout', (s) => s.canvas_layout],
  ['Aesthetic', (s) => s.production_aesthetic],
  ['Motion / presentation', (s) => s.motion_presentation],
  ['Actions', (s) => (Array.isArray(s.subject_actions) ? s.subject_actions.join('; ') : s.subject_actions)],
  ['Environment', (s) => s.environment],
  ['Composition', (s) => s.composition],
  ['Framing', (s) => s.framing],
  ['Camera movement', (s) => s.camera_movement],
  ['Lighting', (s) => s.lighting],
  ['Text / graphics', (s) => (Array.isArray(s.text_graphics) ? s.text_graphics.join('; ') : s.text_graphics)],
  ['Continuity', (s) => (Array.isArray(s.continuity_elements) ? s.continuity_elements.join('; ') : s.continuity_elements)],
  ['Visual', (s) => s.visual_direction],
  ['Camera', (s) => s.camera_direction],
  ['Editing', (s) => s.editing_direction],
  ['Audio', (s) => s.audio_direction],
  ['Persuasion', (s) => s.persuasion_role],
];

function detailText(value) {
  if (!present(value)) return '';
  return typeof value === 'string' || typeof value === 'number' ? String(value) : JSON.stringify(value);
}

// The view's own characters outside Latin-1 are written as character references: one such
// character makes the whole markup a two-byte string, which is much slower to join and parse.
function sceneCard(scene, index) {
  const number = scene.scene_number ?? index + 1;
  let details = '';
  for (const [label, read] of SCENE_DETAILS) {
    const text = detailText(read(scene));
    if (text !== '') details += `<div class="bp-detail"><span class="bp-detail-label">${escapeHtml(label)}</span><span>${escapeHtml(text)}</span></div>`;
  }
  return `<article class="bp-scene" data-bp-scene="${index}">
  <div class="bp-scene-head"><span class="bp-scene-number">${escapeHtml(number)}</span><strong>${escapeHtml(scene.scene_type || `Scene ${number}`)}</strong><span class="muted">${escapeHtml(formatSceneTime(scene.start_seconds))} &#8211; ${escapeHtml(formatSceneTime(scene.end_seconds))}</span><button type="button" class="btn btn-compact" data-bp-copy-scene="${index}">Copy Scene</button></div>
  <p>${escapeHtml(scene.purpose)}</p>
  ${details}
  <details class="bp-prompt"><summary>Generation prompt</summary><pre>${escapeHtml(scene.generation_prompt)}</pre><button type="button" class="btn btn-compact" data-bp-copy-prompt="${index}">Copy Prompt</button>${present(scene.reference_note) ? `<p class="muted">${escapeHtml(scene.reference_note)}</p>` : ''}</details>
</article>`;
}

export function blueprintViewMarkup(record, videos) {
  const body = isObject(record.blueprint) ? record.blueprint : {};
  const cast = list(body.cast);
  const avatarUsed = isObject(body.avatar_plan) && body.avatar_plan.used === true;
  const format = isObject(body.selected_format) ? body.selected_format : {};
  const chips = [record.product_service_name, record.format_name, durationText(body.target_duration_seconds) ? `${durationText(body.target_duration_seconds)} target` : '']
    .filter(Boolean).map((chip) => `<span class="chip">${escapeHtml(chip)}</span>`).join('');
  const notes = list(body.review_notes);
  const jumps = JUMPS.filter(([key]) => (key !== 'cast' || cast.length > 0) && (key !== 'avatar' || avatarUsed));
  const scenes = list(body.scenes);
  const castBody = `<div class="bp-cast">${cast.map((member) => `<div class="bp-cast-member"><strong>${escapeHtml(member && member.character_id)}</strong><span>${escapeHtml(`${(member && (member.role || member.presence_type)) ?? ''} · ${member && member.presence_type}${member && member.avatar_required ? ' · avatar identity required' : ''}`)}</span></div>`).join('')}</div>
<ul class="bp-timeline">${list(body.audio_timeline).map((entry) => `<li>${escapeHtml(formatSceneTime(entry && entry.start_seconds))}&#8211;${escapeHtml(`${formatSceneTime(entry && entry.end_seconds)} · ${entry && entry.speaker_id} (${entry && entry.delivery_mode}): ${entry && entry.text}`)}</li>`).join('')}</ul>`;
  const listCards = LISTS.map((item) => {
    const items = item.items(body);
    return section(item.key, item.title, items.length > 0 ? `<ul>${items.map((text) => `<li>${escapeHtml(text)}</li>`).join('')}</ul>` : '<p class="muted">None required.</p>', `list:${item.key}`);
  }).join('');
  return `<div class="tessary-page blueprint-page">
  <div class="page-header">
    <div><div class="eyebrow">Blueprint</div><h1 class="page-title">${escapeHtml(body.title || 'Video Blueprint')}</h1><div class="chips">${chips}</div></div>
    <div class="page-actions">
      <button type="button" class="btn" data-bp-review>Review / edit script</button>
      <button type="button" class="btn" data-bp-list>Blueprints</button>
      <button type="button" class="btn btn-primary" data-bp-download>Download All</button>
    </div>
  </div>
  ${notes.length > 0 ? `<div class="card bp-review-notes" role="status"><strong>Review before recording</strong><ul>${notes.map((note) => `<li>${escapeHtml(itemText(note))}</li>`).join('')}</ul></div>` : ''}
  ${sourceTessaryLinks(record, videos)}
  ${renderCreateVideoSection(record)}
  ${section('format', 'Selected Format', `<p><strong>${escapeHtml(format.format_name || record.format_name)}</strong></p><p>${escapeHtml(format.adaptation_reason)}</p>`, 'format')}
  <nav class="tessary-jumps" data-bp-jump aria-label="Blueprint sections">${jumps.map(([key, label]) => `<button type="button" class="btn btn-compact" data-jump="${key}">${escapeHtml(label)}</button>`).join('')}</nav>
  ${section('creative', 'Creative Direction', isObject(body.creative_direction) ? renderFieldTable(body.creative_direction) : '<p class="muted">Not established</p>', 'field:creative_direction')}
  ${cast.length > 0 ? section('cast', 'Cast and Audio Timeline', castBody) : ''}
  ${avatarUsed ? section('avatar', 'Avatar / Presenter Plan', renderFieldTable(body.avatar_plan), 'field:avatar_plan') : ''}
  ${section('hook', 'Opening Hook', renderFieldTable(body.opening_hook), 'field:opening_hook')}
  ${section('script', 'Complete Script', `<p class="bp-script">${escapeHtml(body.full_script)}</p>`, 'script')}
  ${section('scenes', 'Scene-by-Scene Blueprint', `<p class="muted">Visual timing cues can fall inside continuous speech. Use the complete recording sections in your Production Guide when filming.</p><p class="muted">${scenes.length} scenes</p>${scenes.map(sceneCard).join('')}`)}
  ${section('cta', 'Call to Action', renderFieldTable(body.cta), 'field:cta')}
  ${listCards}
</div>`;
}

const FIELD_TITLES = { creative_direction: 'Creative Direction', avatar_plan: 'Avatar / Presenter Plan', opening_hook: 'Opening Hook', cta: 'Call to Action' };

function copyText(record, key) {
  const body = isObject(record.blueprint) ? record.blueprint : {};
  if (key === 'format') return selectedFormatText(record);
  if (key === 'script') return body.full_script || '';
  if (key.startsWith('field:')) {
    const field = key.slice(6);
    return fieldSectionText(FIELD_TITLES[field], body[field]);
  }
  const item = LISTS.find((entry) => `list:${entry.key}` === key);
  return listSectionText(item.title, item.items(body));
}

let pdfRunning = false;
onSignOut(() => { pdfRunning = false; });

export function renderBlueprintView(page, state = PageState) {
  const record = state.blueprints.find((item) => item && item.blueprint_id === state.blueprintId);
  if (!record) {
    showRoute('blueprints');
    return;
  }
  replacePageContent(page, blueprintViewMarkup(record, state.videos));
  const root = page.querySelector('.blueprint-page');
  const body = isObject(record.blueprint) ? record.blueprint : {};
  const scenes = list(body.scenes);
  // One listener for the copy buttons of every section and scene: a long Blueprint has many.
  root.addEventListener('click', (event) => {
    const button = event.target.closest('[data-bp-copy], [data-bp-copy-scene], [data-bp-copy-prompt]');
    if (!button || !root.contains(button)) return;
    if (button.hasAttribute('data-bp-copy')) {
      copyTextWithFeedback(copyText(record, button.getAttribute('data-bp-copy')), button);
    } else if (button.hasAttribute('data-bp-copy-scene')) {
      copyTextWithFeedback(sceneCopyText(scenes[Number(button.getAttribute('data-bp-copy-scene'))]), button);
    } else {
      copyTextWithFeedback(scenes[Number(button.getAttribute('data-bp-copy-prompt'))].generation_prompt ?? '', button);
    }
  });
  root.querySelector('[data-bp-list]').addEventListener('click', () => showRoute('blueprints'));
  root.querySelector('[data-bp-review]').addEventListener('click', async () => {
    try {
      await openScriptReview(record.job_uuid, record);
    } catch (error) {
      globalThis.alert(typeof error === 'string' ? error : String(error && error.message ? error.message : error));
    }
    if (PageState.route === 'blueprint_view') renderCurrentRoute();
  });
  for (const button of root.querySelectorAll('[data-jump]')) {
    button.addEventListener('click', () => {
      const card = root.querySelector(`#blueprint-${button.getAttribute('data-jump')}`);
      if (!card) return;
      if (typeof card.kvExpand === 'function') card.kvExpand();
      card.scrollIntoView({ behavior: 'smooth', block: 'start' });
    });
  }
  const download = root.querySelector('[data-bp-download]');
  download.addEventListener('click', async () => {
    if (pdfRunning || download.disabled) return;
    pdfRunning = true;
    const label = download.textContent;
    download.disabled = true;
    download.textContent = 'Saving PDF…';
    let status = root.querySelector('[data-bp-pdf-status]');
    if (!status) {
      status = document.createElement('div');
      status.className = 'status';
      status.setAttribute('role', 'status');
      status.setAttribute('data-bp-pdf-status', '');
      root.querySelector('.page-header').after(status);
    }
    try {
      await savePdfWithReport({
        choosePath: () => saveFileDialog({ defaultPath: `${guideFileBaseName(body.title || 'Video Blueprint')}.pdf`, filters: [{ name: 'PDF', extensions: ['pdf'] }] }),
        render: (targetPath) => exportBlueprintPdf(targetPath, blueprintDocument(record)),
        report: ({ phase, message, error }) => {
          if (phase === 'error') {
            showActionError(status, error);
            return;
          }
          status.className = `status${phase === 'saved' ? ' success' : ''}`;
          status.removeAttribute('tabindex');
          status.setAttribute('role', 'status');
          status.textContent = message;
        },
      });
    } finally {
      pdfRunning = false;
      download.disabled = false;
      download.textContent = label;
    }
  });
  makeCardsCollapsible(root, `blueprint:${record.blueprint_id}`);
  wireCreateVideoSection(record, true);
}
