// The filming brief of a scene as a compact list of what to set up, with the editing
// reference and the original scene's frame tucked into disclosures.

import { escapeHtml } from '../common/escape.js';
import { attrs } from './card-parts.js';

const text = (value) => (typeof value === 'string' ? value : '');
const filled = (value) => text(value).trim() !== '';

export function renderFilmingDirections(scene) {
  const n = scene.number;
  const brief = scene.filming ?? {};
  const rows = [
    ['Framing', brief.framing],
    ['Setting', brief.setting],
    ['Lighting', brief.lighting],
    // Delivery matters only when the creator speaks in this shot.
    ['Delivery', filled(scene.recordScript) ? brief.delivery : ''],
    ['Camera movement', brief.movement],
    ['Props / product', brief.props],
    ['Wardrobe', brief.wardrobe],
    ['Continuity', brief.continuity],
  ].filter(([, value]) => filled(value));
  const list = rows.map(([term, value]) => `<dt>${term}</dt><dd>${escapeHtml(value)}</dd>`).join('');
  const editing = text(brief.editing);
  const editingBlock = filled(editing) && editing !== text(brief.action) && editing !== text(scene.visual)
    ? `<details class="sw-editing-reference"><summary>Scene / editing reference</summary><p>${escapeHtml(editing)}</p></details>`
    : '';
  const original = scene.original
    ? `<details class="sw-original-frame"><summary>Original scene · composition example</summary><img${attrs({
      'data-local-image': scene.original,
      alt: `Original scene ${n} composition example`,
    })}><p>Use your own product and setting.</p></details>`
    : '';
  return `<section class="sw-filming-brief"${attrs({ 'data-sw-filming': n })}>${list ? `<dl>${list}</dl>` : ''}${editingBlock}${original}</section>`;
}
