// The in-app recorder's flow as a state machine, apart from its view. A step takes the
// recorder as it stands and one event (a click, a device or timer report) and gives the next
// recorder and the effects the view carries out, in order. The machine touches no DOM, no
// device and no clock: timers are effects the view arms ({ type: 'timer', name, ms }) and
// reports back as events of that name.
//
//   idle ─start→ starting ─acquired→ countdown (3, 2, 1) → recording ─stop / limit→ checking
//   checking ─attempt ok→ preview ─use→ closed (save)
//   checking ─silent / attempts spent→ failed ─retake→ idle
//   preview ─retake→ idle;  preview ─playback failed→ checking (the same attempts)
//   an empty camera take → cameraUnavailable ─upload→ closed (upload)
//   any state ─closed→ closed (cancel unless saved or uploading)

export const MAX_KEPT_BYTES = 48 * 1024 * 1024;
export const MAX_SECONDS = 300;
export const MAX_ATTEMPTS = 3;
const COUNTDOWN_FROM = 3;

export const UNAVAILABLE = 'Recording is unavailable here. Upload a recording instead.';
export const DENIED = 'Camera or microphone access was denied. Allow access in device settings, or upload a recording.';
export const NO_USABLE = 'No usable recording was captured. Check the microphone and try again.';
export const SILENT_TAKE = 'No microphone sound was captured. Check the selected microphone and mute setting, then retake. This take will not replace your scene audio.';
const MIC_LOST = 'The microphone disconnected. Retake with an available microphone.';
const RECORDER_FAILED = 'Recording failed. Check your microphone and retake.';
const NOT_PLAYABLE = 'The saved take could not be played.';
export const READY_TEXT = 'Ready to record · maximum 5 minutes per take';

const twoDigits = (value) => String(value).padStart(2, '0');
export const clockText = (seconds) => {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  return `${Math.floor(whole / 60)}:${twoDigits(whole % 60)}`;
};

// video: a camera take; cameraBlocked: camera takes came out empty earlier in this run.
export function initialRecorder({ video = false, cameraBlocked = false } = {}) {
  return {
    state: video && cameraBlocked ? 'cameraUnavailable' : 'idle',
    video,
    count: 0,
    seconds: 0,
    keptBytes: 0,
    failed: false,
    attempts: 0,
    lastError: null,
    silent: false,
    saved: false,
    exit: null,
  };
}

const error = (text) => ({ type: 'error', text });
const status = (text) => ({ type: 'status', text });
const timer = (name, ms, repeat = false) => ({ type: 'timer', name, ms, repeat });
const cancelTimer = (name) => ({ type: 'cancelTimer', name });
const STOP = [{ type: 'stopCapture' }, cancelTimer('clock')];

function attemptEffects(m) {
  const text = m.attempts === 1
    ? 'Preparing your recording for playback…'
    : `Recovering your recording automatically… (${m.attempts} of ${MAX_ATTEMPTS})`;
  return [status(text), { type: 'attempt' }];
}

function fail(m) {
  let text;
  if (m.silent) text = 'This take has no microphone sound. Check the microphone before retaking.';
  else if (m.saved) text = 'Automatic preparation could not finish. Your saved take has been preserved; it has not replaced this scene.';
  else text = 'Automatic preparation could not finish. Your captured take is still held in this recording window.';
  return {
    machine: { ...m, state: 'failed' },
    effects: [error(m.lastError || NOT_PLAYABLE), status(text), { type: 'failed' }],
  };
}

// Preparing a take for preview: saving, the sound check and playback, up to MAX_ATTEMPTS
// tries for the whole take; a playback failure in preview goes on with the tries left.
function check(m, previousError, lead = []) {
  const next = { ...m, state: 'checking', lastError: previousError, silent: false };
  const effects = [...lead, { type: 'checking' }];
  if (next.attempts >= MAX_ATTEMPTS) {
    const failed = fail(next);
    return { machine: failed.machine, effects: [...effects, ...failed.effects] };
  }
  next.attempts += 1;
  return { machine: next, effects: [...effects, ...attemptEffects(next)] };
}

const same = (m) => ({ machine: m, effects: [] });

export function recorderStep(m, event) {
  const { state } = m;
  if (state === 'closed') return same(m);
  switch (event.type) {
    case 'closed':
      return {
        machine: { ...m, state: 'closed' },
        effects: [cancelTimer('countdown'), cancelTimer('clock'), cancelTimer('retry'), { type: 'teardown', exit: m.exit || 'cancel' }],
      };
    case 'start':
      if (state !== 'idle') return same(m);
      if (!event.supported || (m.video && event.cameraBlocked)) return { machine: m, effects: [error(UNAVAILABLE)] };
      return { machine: { ...m, state: 'starting' }, effects: [error(''), { type: 'acquire' }] };
    case 'acquired':
      if (state !== 'starting') return same(m);
      return {
        machine: { ...m, state: 'countdown', count: COUNTDOWN_FROM, seconds: 0, keptBytes: 0, failed: false },
        effects: [{ type: 'countdown', number: COUNTDOWN_FROM }, timer('countdown', 1000)],
      };
    case 'startFailed':
      if (!['starting', 'countdown', 'recording'].includes(state)) return same(m);
      return {
        machine: { ...m, state: 'idle' },
        effects: [cancelTimer('countdown'), cancelTimer('clock'), { type: 'startFailed' }, error(event.denied ? DENIED : event.message)],
      };
    case 'countdown': {
      if (state !== 'countdown') return same(m);
      const count = m.count - 1;
      if (count > 0) return { machine: { ...m, count }, effects: [{ type: 'countdown', number: count }, timer('countdown', 1000)] };
      return {
        machine: { ...m, state: 'recording', count: 0 },
        effects: [{ type: 'countdown', number: null }, { type: 'beginRecording' }, status('Recording · 0:00'), timer('clock', 1000, true)],
      };
    }
    case 'clock': {
      if (state !== 'recording') return same(m);
      const seconds = m.seconds + 1;
      const effects = [status(`Recording · ${clockText(seconds)}`)];
      if (seconds >= MAX_SECONDS) effects.push(...STOP);
      return { machine: { ...m, seconds }, effects };
    }
    case 'chunk': {
      if (state !== 'countdown' && state !== 'recording') return same(m);
      const keptBytes = m.keptBytes + event.size;
      return { machine: { ...m, keptBytes }, effects: keptBytes >= MAX_KEPT_BYTES ? [...STOP] : [] };
    }
    case 'stop':
      if (state !== 'recording') return same(m);
      return { machine: m, effects: [...STOP] };
    case 'micEnded':
      if (state !== 'recording') return same(m);
      return { machine: { ...m, failed: true }, effects: [error(MIC_LOST), ...STOP] };
    case 'recorderError':
      if (state !== 'countdown' && state !== 'recording') return same(m);
      return { machine: { ...m, failed: true }, effects: [error(RECORDER_FAILED), ...STOP] };
    // The recorder has stopped and handed over its take (event.size bytes).
    case 'captured': {
      if (state !== 'recording' && state !== 'countdown') return same(m);
      const lead = [cancelTimer('clock'), { type: 'endCapture' }];
      if (m.failed || event.size === 0) {
        const idle = { ...m, state: 'idle' };
        const effects = [...lead, { type: 'emptyTake' }];
        if (m.video && !m.failed) {
          return { machine: { ...idle, state: 'cameraUnavailable' }, effects: [...effects, { type: 'blockCamera' }, { type: 'cameraUnavailable' }] };
        }
        return { machine: idle, effects: [...effects, { type: 'enableStart' }, error(NO_USABLE)] };
      }
      return check({ ...m, saved: false }, null, lead);
    }
    case 'attemptSucceeded':
      if (state !== 'checking') return same(m);
      return { machine: { ...m, state: 'preview', saved: true }, effects: [{ type: 'ready' }] };
    case 'attemptFailed': {
      if (state !== 'checking') return same(m);
      const next = { ...m, lastError: event.message, saved: Boolean(event.saved), silent: Boolean(event.silent) };
      if (event.silent) return fail({ ...next, lastError: SILENT_TAKE });
      if (next.attempts < MAX_ATTEMPTS) return { machine: next, effects: [timer('retry', 400 * next.attempts)] };
      return fail(next);
    }
    case 'retry': {
      if (state !== 'checking') return same(m);
      const next = { ...m, attempts: m.attempts + 1 };
      return { machine: next, effects: attemptEffects(next) };
    }
    case 'playbackFailed':
      if (state !== 'preview') return same(m);
      return check(m, event.message, [{ type: 'disableUse' }]);
    case 'retake': {
      if (state !== 'preview' && state !== 'failed') return same(m);
      const next = { ...m, state: 'idle', attempts: 0, saved: false, lastError: null, silent: false };
      const effects = [{ type: 'resetTake' }, error(''), status('Ready for another take')];
      if (m.video && event.cameraBlocked) return { machine: { ...next, state: 'cameraUnavailable' }, effects: [...effects, { type: 'cameraUnavailable' }] };
      return { machine: next, effects };
    }
    case 'use':
      if (state !== 'preview') return same(m);
      return { machine: { ...m, exit: 'save' }, effects: [{ type: 'closeDialog' }] };
    case 'upload':
      return { machine: { ...m, exit: 'upload' }, effects: [{ type: 'closeDialog' }] };
    default:
      return same(m);
  }
}
