// The "Create Your Video" section of the Blueprint view: one row per destination with its
// create, open-latest, regenerate and versions actions, and the last creation failure.

import { PageState } from '../common/state.js';
import { listProductionGuides } from '../api/guides.js';
import { escapeHtml } from '../common/escape.js';
import { lineIcon } from '../common/icons.js';
import { destinationFields, guideVersions } from './guide-destinations.js';
import { openGuideCreation, openProductionGuide } from './guide-create.js';
import { showGuideVersions } from './guide-versions-dialog.js';

const ROWS = [
  {
    key: 'self_shoot', name: 'Record Myself', line: 'Script + Scene-by-Scene Instructions',
    about: 'Get a script and scene-by-scene instructions, then handle filming and editing yourself. Recommended for first-person videos with limited camera angles and scene changes.',
  },
  { key: 'heygen', name: 'HeyGen', line: 'Get Assets to Create an AI Video', soon: true },
  {
    key: 'capcut', name: 'CapCut', line: 'Create with Your Footage or AI in CapCut',
    about: 'Use your own recordings, AI-generated footage, or both. Kelvaro prepares a CapCut project with your footage arranged into scenes and placeholders for clips you still need to create. Generate AI scenes or b-roll in CapCut using the prompts and reference images we provide.',
  },
];

// Symbols as character references keep the Blueprint view's markup a one-byte string.
function actionsMarkup(row, count) {
  if (row.soon) return '<button type="button" class="btn" disabled>Coming Soon</button>';
  if (count === 0) return `<button type="button" class="btn btn-primary" data-cv-create="${row.key}">Create Guide</button>`;
  return `<button type="button" class="btn btn-primary" data-cv-latest="${row.key}">Open Latest</button>
    <details class="create-video-more"><summary class="btn" aria-label="${escapeHtml(`More ${row.name} options`)}">&#8964;</summary>
      <div class="create-video-menu"><button type="button" class="btn btn-compact" data-cv-regenerate="${row.key}">Regenerate</button>
      <button type="button" class="btn btn-compact" data-cv-versions="${row.key}">${escapeHtml(`Versions (${count})`)}</button></div></details>`;
}

function rowMarkup(record, row) {
  const count = row.soon ? 0 : guideVersions(PageState.productionGuides, record.blueprint_id, row.key).length;
  const about = row.about
    ? `<details class="create-video-about"><summary aria-label="${escapeHtml(`About ${row.name}`)}">${lineIcon('info', 'create-video-about-icon')}</summary><p>${escapeHtml(row.about)}</p></details>`
    : '';
  return `<div class="create-video-row" data-cv-row="${row.key}">
  <div class="create-video-text"><strong>${escapeHtml(row.name)}</strong><span class="muted">${escapeHtml(row.line)}</span>${about}</div>
  <div class="create-video-actions">${actionsMarkup(row, count)}</div>
</div>`;
}

export function renderCreateVideoSection(record) {
  const error = PageState.productionGuideError;
  const status = error
    ? `<div id="blueprint-create-video-status" class="status error" role="status">${escapeHtml(error)}</div>`
    : '<div id="blueprint-create-video-status" class="status hidden" role="status"></div>';
  return `<section class="blueprint-create-video card" data-bp-create-video>
  <h2 class="section-title">Create Your Video</h2>
  ${ROWS.map((row) => rowMarkup(record, row)).join('')}
  <details class="create-video-integrations"><summary>More integrations</summary><p class="muted">Arcads.ai · Synthesia · InVideo AI &#8212; Coming Soon</p></details>
  ${status}
</section>`;
}

const rowOf = (key) => ROWS.find((row) => row.key === key);

function start(record, key, regenerate) {
  const { guideType, platformKey } = destinationFields(key);
  openGuideCreation(record, guideType, platformKey, rowOf(key).name, regenerate);
}

export function wireCreateVideoSection(record, reload = false, doc = globalThis.document) {
  const section = doc.querySelector('.blueprint-create-video');
  if (!section) return;
  for (const button of section.querySelectorAll('[data-cv-create]')) {
    button.addEventListener('click', () => start(record, button.getAttribute('data-cv-create'), false));
  }
  for (const button of section.querySelectorAll('[data-cv-regenerate]')) {
    button.addEventListener('click', () => {
      button.closest('details').open = false;
      start(record, button.getAttribute('data-cv-regenerate'), true);
    });
  }
  for (const button of section.querySelectorAll('[data-cv-versions]')) {
    button.addEventListener('click', () => {
      button.closest('details').open = false;
      showGuideVersions(record, button.getAttribute('data-cv-versions'));
    });
  }
  for (const button of section.querySelectorAll('[data-cv-latest]')) {
    button.addEventListener('click', () => {
      const [latest] = guideVersions(PageState.productionGuides, record.blueprint_id, button.getAttribute('data-cv-latest'));
      if (latest) openProductionGuide(latest.production_guide_id);
    });
  }
  if (!reload) return;
  listProductionGuides().then((list) => {
    if (!section.isConnected) return;
    PageState.productionGuides = list;
    section.outerHTML = renderCreateVideoSection(record);
    wireCreateVideoSection(record, false, doc);
  }, () => {});
}
