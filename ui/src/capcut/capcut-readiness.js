// The readiness summary of a CapCut guide: what is in place before the project is prepared.

import { asList, asObject } from '../scene/shared-scene.js';

function row(label, done, detail) {
  return `<li class="cc-check${done ? ' done' : ''}"><span class="cc-mark">${done ? '✓' : '○'}</span>`
    + `<strong>${label}</strong><span>${detail}</span></li>`;
}

export function renderReadinessSection(summary, guide) {
  const capcut = asObject(guide?.capcut);
  const done = asObject(capcut.job).status === 'completed';
  const rows = [row('Script &amp; scenes', summary.scenes.length > 0, `${summary.scenes.length} scenes`)];
  if (summary.hasAudio) {
    const detail = done ? 'Prepared' : (asList(capcut.assets).length > 0 ? 'Ready to prepare' : 'Recording needed');
    rows.push(row('Speech &amp; captions', done, detail));
  }
  if (summary.referenceTotal !== 0) {
    rows.push(row('Reference images', Boolean(capcut.images_ready), `${summary.referenceCount}/${summary.referenceTotal} supplied · optional`));
  }
  const [heading, text] = done
    ? ['Your edit is prepared', 'Your clips, speech and captions are arranged. Each send creates a new CapCut project.']
    : ['Bring the pieces together', 'Select finished speech, then prepare the project to establish the actual scene timing.'];
  return `<section class="cc-readiness"><h3>${heading}</h3><p>${text}</p><ul class="cc-checks">${rows.join('')}</ul></section>`;
}
