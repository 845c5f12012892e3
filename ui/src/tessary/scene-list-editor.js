// The "Production Scene List" card: one row per shot with its frame, its times and the three
// edits (save the times, add a missing cut, remove the scene into its neighbour).

import { escapeHtml } from '../common/escape.js';
import { showStatus } from '../common/status.js';
import { finiteNumber, formatSceneTime } from './value-readers.js';
import { sourceFrameFigure } from './source-frames.js';
import { MIN_SHOT_SECONDS, boundaryLabel, productionSceneList, saveShotMap, videoDuration } from './scene-list.js';
import { errorMessage } from '../common/error-text.js';

const NOTE = (count) => `${count} chronological scene sections. Source frames and timed advertising beats are supporting evidence. Times are seconds from the start of the video. Edit a shot and save it; shared boundaries update the neighboring shot. Changed intervals need their visual and speech descriptions reviewed.`;

const fixed3 = (value) => (finiteNumber(value) === null ? '' : Number(value).toFixed(3));

function shotRow(video, shot, index, count, duration) {
  const number = index + 1;
  const start = fixed3(shot.start_seconds);
  const end = fixed3(shot.end_seconds);
  const removable = count > 1
    ? '<button type="button" class="btn btn-compact btn-danger" data-shot-remove>Remove scene · keep dialogue</button>'
    : '';
  return `<div class="shot-map-row" data-shot-index="${index}">
  <div class="shot-map-heading">
    <strong>Shot ${number}</strong>
    <span class="shot-map-time">${escapeHtml(`${formatSceneTime(shot.start_seconds)}–${formatSceneTime(shot.end_seconds)}`)}</span>
    <span class="badge shot-map-status">${escapeHtml(boundaryLabel(shot.boundary_status))}</span>
  </div>
  <div class="shot-map-body">
    ${sourceFrameFigure(video.video_id, shot.reference_time_seconds, `Shot ${number} source frame`)}
    <div class="shot-map-controls">
      <div class="shot-map-fields">
        <label class="field"><span>Start (s)</span><input class="input" type="number" step="0.001" min="0" value="${escapeHtml(start)}" data-shot-start${index === 0 ? ' readonly' : ''}></label>
        <label class="field"><span>End (s)</span><input class="input" type="number" step="0.001"${duration > 0 ? ` max="${escapeHtml(String(duration))}"` : ''} value="${escapeHtml(end)}" data-shot-end${index === count - 1 ? ' readonly' : ''}></label>
        <button type="button" class="btn btn-compact" data-shot-save>Save shot times</button>
      </div>
      <div class="shot-map-fields">
        <label class="field"><span>Missing cut in this shot (s)</span><input class="input" type="number" step="0.001" min="${escapeHtml(start)}" max="${escapeHtml(end)}" placeholder="Time within this shot" data-shot-cut></label>
        <button type="button" class="btn btn-compact" data-shot-add-cut>Add cut</button>
      </div>
      ${removable}
    </div>
  </div>
</div>`;
}

export function renderSceneListEditor(video) {
  const shots = productionSceneList(video);
  if (shots.length === 0) {
    return '<p class="muted">No detected cut map is stored. Reimport and analyze this video to create shot evidence.</p>';
  }
  const duration = videoDuration(video);
  return `<p class="muted shot-map-note">${escapeHtml(NOTE(shots.length))}</p>
<div id="tessary-shot-status" class="status hidden"></div>
<div class="shot-map-list">${shots.map((shot, index) => shotRow(video, shot, index, shots.length, duration)).join('')}</div>`;
}

function fieldNumber(input) {
  const text = input ? String(input.value).trim() : '';
  if (text === '') return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

// onSaved(message, index): called after a successful save.
export function wireSceneListEditor(container, video, onSaved) {
  const fail = (text) => showStatus('#tessary-shot-status', text, 'error', container.ownerDocument);

  async function run(button, index, edit) {
    const shots = productionSceneList(video);
    const cuts = shots.slice(1).map((shot) => Number(shot.start_seconds));
    const plan = edit(shots, cuts);
    if (typeof plan === 'string') {
      fail(plan);
      return;
    }
    button.disabled = true;
    try {
      await saveShotMap(video, plan.cuts, plan.removed ? index : null);
    } catch (error) {
      button.disabled = false;
      fail(errorMessage(error));
      return;
    }
    onSaved(plan.message, index);
  }

  for (const row of container.querySelectorAll('[data-shot-index]')) {
    const index = Number(row.getAttribute('data-shot-index'));
    row.querySelector('[data-shot-save]')?.addEventListener('click', (event) => run(event.currentTarget, index, (shots, cuts) => {
      const start = fieldNumber(row.querySelector('[data-shot-start]'));
      const end = fieldNumber(row.querySelector('[data-shot-end]'));
      if (start === null || end === null) return 'Enter valid start and end times.';
      if (index > 0) cuts[index - 1] = start;
      if (index < shots.length - 1) cuts[index] = end;
      return { cuts, message: `Shot ${index + 1} saved. Neighboring shot times were updated.` };
    }));
    row.querySelector('[data-shot-add-cut]')?.addEventListener('click', (event) => run(event.currentTarget, index, (shots, cuts) => {
      const shot = shots[index];
      const cut = fieldNumber(row.querySelector('[data-shot-cut]'));
      if (cut === null || !(cut > Number(shot.start_seconds) + MIN_SHOT_SECONDS) || !(cut < Number(shot.end_seconds) - MIN_SHOT_SECONDS)) {
        return 'Enter a cut at least 0.15 seconds from each end of this shot.';
      }
      return { cuts: [...cuts, cut], message: `Cut added at ${cut.toFixed(3)} seconds. The new shot needs visual and speech review.` };
    }));
    row.querySelector('[data-shot-remove]')?.addEventListener('click', (event) => run(event.currentTarget, index, (shots, cuts) => {
      const remaining = cuts.filter((_, position) => position !== (index === 0 ? 0 : index - 1));
      const target = index === 0 ? 'the next scene' : 'the previous scene';
      return { cuts: remaining, removed: true, message: `Scene ${index + 1} merged into ${target}. Timing, dialogue and timed beats retained.` };
    }));
  }
}
