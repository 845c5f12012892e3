// The teleprompter beside the recorder: the words to say with a highlight that moves at the
// planned pace, a pace slider, a guide pause that leaves the recording running, docking under
// the webcam, and a countdown of the visual action that follows the speech. One frame loop
// per teleprompter; a frame that arrives after a stop does nothing.

import { escapeHtml } from '../common/escape.js';
import { createPaceClock } from './pace-clock.js';
import { currentWordIndex, timeScriptWords } from './reading-plan.js';

const FALLBACK_CUE = 'Continue the scene’s visual action.';
const UNDOCKED = { text: 'Move below webcam', name: 'Move script below your webcam' };
const DOCKED = { text: 'Move back', name: 'Move script back to its column' };

const clockNow = () => globalThis.performance.now();

export function mountTeleprompter(container, {
  script = '', targetSeconds, readingSections, visualHoldSeconds, visualHoldCue, onDockChange = () => {},
} = {}) {
  const timing = timeScriptWords(script, targetSeconds, readingSections);
  const clock = createPaceClock();
  const hold = typeof visualHoldSeconds === 'number' && Number.isFinite(visualHoldSeconds) && visualHoldSeconds >= 0
    ? visualHoldSeconds : 0;
  const cue = typeof visualHoldCue === 'string' && visualHoldCue.trim() !== '' ? visualHoldCue : FALLBACK_CUE;

  container.classList.add('kv-reader');
  const words = timing.words.length > 0
    ? timing.words.map((word, index) => `<span class="kv-reader-word" data-word="${index}">${escapeHtml(word.word)} </span>`).join('')
    : 'No spoken lines. Follow the filming directions.';
  container.innerHTML = `<div class="kv-reader-bar">
  <strong class="kv-reader-title">What to say</strong>
  <label class="kv-reader-pace">Pace <input type="range" data-reader-rate aria-label="Reading pace" min="0.6" max="1.4" step="0.05" value="1"></label>
  <output class="kv-reader-readout" data-reader-readout aria-label="Reading duration"></output>
  <button type="button" class="btn-secondary" data-reader-pause disabled>Pause guide</button>
  <button type="button" class="btn-secondary" data-reader-move aria-pressed="false" aria-label="${UNDOCKED.name}" title="${UNDOCKED.name}">${UNDOCKED.text}</button>
</div>
<div class="kv-reader-words" data-reader-words>${words}</div>
<div class="kv-reader-words kv-reader-cue hidden" data-reader-cue role="status"></div>
<p class="kv-reader-timing-note" data-reader-note>Timed guide · recording continues if you pause the guide.</p>`;

  const slider = container.querySelector('[data-reader-rate]');
  const readout = container.querySelector('[data-reader-readout]');
  const pauseButton = container.querySelector('[data-reader-pause]');
  const moveButton = container.querySelector('[data-reader-move]');
  const wordsArea = container.querySelector('[data-reader-words]');
  const cueArea = container.querySelector('[data-reader-cue]');
  const note = container.querySelector('[data-reader-note]');
  const wordElements = [...wordsArea.querySelectorAll('[data-word]')];

  let frame = null;
  let dockFrame = null;
  let running = false;
  let holdStart = null;
  let current = null;
  let docked = false;
  let scrollTarget = null;

  const rate = () => Number(slider.value);

  function scrollToCurrent(force = false) {
    const height = wordsArea.clientHeight;
    if (!height) return;
    const element = wordElements[current] ?? null;
    if (!element) return;
    const offset = element.getBoundingClientRect().top - wordsArea.getBoundingClientRect().top + wordsArea.scrollTop;
    const top = Math.round(Math.max(0, offset - height * 0.3));
    // Words on the same line ask for the same place: a running scroll is left to finish.
    if (!force && top === scrollTarget) return;
    scrollTarget = top;
    wordsArea.scrollTo({ top, behavior: 'smooth' });
  }

  function highlight(t) {
    const index = currentWordIndex(timing, t);
    if (index === current) return;
    // Only the words between the old and the new position change their classes.
    const end = wordElements.length;
    const at = (value) => (value === -1 ? end : value);
    const from = current === null ? 0 : Math.min(at(current), at(index));
    const to = current === null ? end : Math.min(end, Math.max(at(current), at(index)) + 1);
    current = index;
    for (let i = from; i < to; i += 1) {
      wordElements[i].classList.toggle('is-current', i === index);
      wordElements[i].classList.toggle('is-read', index === -1 || i < index);
    }
    scrollToCurrent();
  }

  function refreshReadout() {
    const speech = timing.duration / rate();
    const wpm = Math.round((wordElements.length / speech) * 60);
    readout.textContent = `Speech ${speech.toFixed(1)}s · ${wpm} wpm`;
    if (wpm > 220) note.textContent = 'Fast target pace. Slow the guide if needed; you can keep recording past the target.';
    else if (hold > 0) note.textContent = `Then ${hold.toFixed(1)}s of visual action. Recording continues until you click Stop.`;
    else note.textContent = 'Planned speech pace · adjust the slider to suit your delivery. Recording continues if you pause the guide.';
  }

  function showWords() {
    wordsArea.classList.remove('hidden');
    cueArea.classList.add('hidden');
  }

  function cancelFrames() {
    if (frame !== null) globalThis.cancelAnimationFrame(frame);
    frame = null;
  }

  function tick() {
    frame = null;
    if (!running) return;
    const now = clockNow();
    const position = clock.position(now);
    highlight(position);
    if (position < timing.duration) {
      frame = globalThis.requestAnimationFrame(tick);
      return;
    }
    pauseButton.disabled = true;
    if (hold > 0) {
      if (holdStart === null) {
        holdStart = now;
        note.textContent = 'Speech guide finished. Keep filming the visual action; recording is still running.';
      }
      const remaining = Math.max(0, hold - (now - holdStart) / 1000);
      wordsArea.classList.add('hidden');
      cueArea.classList.remove('hidden');
      if (remaining > 0) {
        cueArea.textContent = `${cue} · ${remaining.toFixed(1)}s remaining`;
        frame = globalThis.requestAnimationFrame(tick);
        return;
      }
      cueArea.textContent = 'Visual guide complete. Finish naturally, then click Stop recording.';
      note.textContent = 'Recording continues until you click Stop recording.';
    } else {
      note.textContent = 'Speech guide finished. Finish your delivery naturally, then click Stop recording.';
    }
    running = false;
  }

  function stop() {
    cancelFrames();
    running = false;
    clock.stop(clockNow());
    holdStart = null;
    pauseButton.disabled = true;
    pauseButton.textContent = 'Pause guide';
    showWords();
    note.textContent = 'Recording stopped. Review your take before using it.';
  }

  function showStart() {
    current = null;
    highlight(0);
    refreshReadout();
  }

  function dock(flag) {
    docked = Boolean(flag);
    container.classList.toggle('is-docked', docked);
    const label = docked ? DOCKED : UNDOCKED;
    moveButton.textContent = label.text;
    moveButton.setAttribute('aria-label', label.name);
    moveButton.title = label.name;
    moveButton.setAttribute('aria-pressed', String(docked));
    onDockChange(docked);
    if (dockFrame !== null) globalThis.cancelAnimationFrame(dockFrame);
    dockFrame = globalThis.requestAnimationFrame(() => {
      dockFrame = null;
      scrollToCurrent(true);
    });
  }

  slider.addEventListener('input', () => {
    if (holdStart !== null) return;
    clock.setRate(rate(), clockNow());
    refreshReadout();
  });
  pauseButton.addEventListener('click', () => {
    if (!running) return;
    if (clock.paused) {
      clock.resume(clockNow());
      pauseButton.textContent = 'Pause guide';
    } else {
      clock.pause(clockNow());
      pauseButton.textContent = 'Resume guide';
    }
  });
  moveButton.addEventListener('click', () => dock(!docked));

  showStart();

  return {
    dock,
    get docked() {
      return docked;
    },
    start(now = clockNow()) {
      cancelFrames();
      clock.start(now);
      clock.setRate(rate(), now);
      holdStart = null;
      showWords();
      refreshReadout();
      pauseButton.disabled = false;
      pauseButton.textContent = 'Pause guide';
      running = true;
      showStart();
      frame = globalThis.requestAnimationFrame(tick);
    },
    stop,
    reset() {
      stop();
      wordsArea.scrollTop = 0;
      scrollTarget = null;
      showStart();
    },
    destroy() {
      stop();
      if (dockFrame !== null) globalThis.cancelAnimationFrame(dockFrame);
      dockFrame = null;
      container.classList.remove('is-docked');
      docked = false;
      container.innerHTML = '';
    },
  };
}
