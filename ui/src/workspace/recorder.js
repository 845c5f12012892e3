// The in-app recorder: one take of the voice, or of the user on camera with voice, recorded in
// a full-window dialog while the teleprompter paces the script. A take is saved through the
// caller's saveRecording as soon as recording stops, checked for microphone sound, made playable
// and offered for preview; only "Use recording" hands the saved asset back. Every asynchronous
// step checks whether the recorder was closed meanwhile and stops there. Where the camera
// cannot record, a video recorder offers the caller's upload instead (`upload`, labelled
// `uploadLabel`): it closes the recorder, runs the upload and answers the uploaded recording (or
// null when none was chosen), or fails with the upload's failure.

import { escapeHtml } from '../common/escape.js';
import { lineIcon } from '../common/icons.js';
import { mountTeleprompter } from './teleprompter.js';
import { openWorkspaceDialog } from './workspace-dialog.js';
import { answerDataUrl } from '../guides/guide-values.js';
import { dataUrlBlob } from '../common/data-url.js';
import { READY_TEXT, UNAVAILABLE, SILENT_TAKE, clockText, initialRecorder, recorderStep } from './recorder-machine.js';

const PLAYBACK_WAIT_MS = 12000;
const SILENCE = 0.00003;

const VIDEO_TYPES = ['video/webm;codecs=vp8,opus', 'video/webm', 'video/mp4'];
const AUDIO_TYPES = ['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4'];

// This web view records camera takes that come out empty on some platforms (no bytes, no
// error). Once that is seen, camera recording stays off for the rest of the run, so nobody
// performs a take again for nothing; microphone takes and uploads are unaffected.
let cameraTakesUnavailable = false;

/** False once a camera take came out empty in this run. */
export function cameraRecordingAvailable() {
  return !cameraTakesUnavailable;
}

export function pickRecorderMimeType(video, Recorder = globalThis.MediaRecorder) {
  if (typeof Recorder !== 'function') return '';
  const types = video ? VIDEO_TYPES : AUDIO_TYPES;
  for (const type of types) {
    try {
      if (typeof Recorder.isTypeSupported === 'function' && Recorder.isTypeSupported(type)) return type;
    } catch {
      // A type the recorder cannot even check is not supported.
    }
  }
  return '';
}

export function measureAudioLevels(decoded) {
  let peak = 0;
  let squares = 0;
  let count = 0;
  const channels = decoded?.numberOfChannels ?? 0;
  for (let channel = 0; channel < channels; channel += 1) {
    const samples = decoded.getChannelData(channel);
    for (let i = 0; i < samples.length; i += 1) {
      const value = samples[i];
      const magnitude = Math.abs(value);
      if (magnitude > peak) peak = magnitude;
      squares += value * value;
    }
    count += samples.length;
  }
  const rms = count > 0 ? Math.sqrt(squares / count) : 0;
  return { peak, rms, silent: peak < SILENCE };
}

// A preview without any bytes is as unusable as a broken one.
export function dataUrlToBlob(dataUrl) {
  const blob = dataUrlBlob(dataUrl);
  if (!blob || blob.size === 0) throw new Error('The converted recording preview was invalid.');
  return blob;
}

function stopTracks(stream) {
  for (const track of stream?.getTracks?.() ?? []) {
    try {
      track.stop();
    } catch {
      // A track that is already gone needs no stopping.
    }
  }
}

function recorderMarkup({ video, aspectRatio, direction, voiceoverContext }) {
  const ratio = aspectRatio === '16:9' ? '16 / 9' : '9 / 16';
  const preview = video
    ? '<video class="kv-capture-preview hidden" data-rec-preview playsinline muted></video>'
    : '<audio class="kv-capture-preview hidden" data-rec-preview></audio>';
  const placeholder = video
    ? '<div class="kv-capture-placeholder" data-rec-placeholder>Camera preview appears when you start</div>'
    : `<div class="kv-capture-placeholder kv-audio-stage" data-rec-placeholder>
  ${lineIcon('microphone', 'kv-audio-symbol')}<strong>Record your voiceover</strong>
  <span>Follow the script at the original video’s pace.</span></div>`;
  const directionText = direction ? `<p class="kv-recorder-direction">${escapeHtml(direction)}</p>` : '';
  const context = voiceoverContext
    ? `<div class="kv-recorder-voiceover"><strong>Voiceover · recorded separately</strong><p>${escapeHtml(voiceoverContext)}</p></div>`
    : '';
  const camera = video
    ? '<label class="kv-recorder-device">Camera <select data-rec-camera><option value="">System default camera</option></select></label>'
    : '';
  return `<div class="kv-recorder">
  <div class="kv-recorder-main" data-rec-main>
    <div class="kv-capture-frame" data-rec-frame style="aspect-ratio: ${ratio}; --kv-capture-ratio: ${ratio}">
      ${preview}
      ${placeholder}
      <div class="kv-capture-countdown hidden" data-rec-countdown aria-live="assertive"></div>
    </div>
    <div class="kv-playback" role="group" aria-label="Recording playback controls">
      <button type="button" class="btn" data-rec-play disabled>Play</button>
      <button type="button" class="btn" data-rec-restart aria-label="Restart playback" disabled>Restart</button>
      <input type="range" min="0" max="1000" step="1" value="0" data-rec-seek aria-label="Recording playback position" disabled>
      <span class="kv-playback-time" data-rec-time>0:00 / 0:00</span>
      <button type="button" class="btn" data-rec-mute disabled>Mute</button>
    </div>
    <div class="kv-record-controls">
      <p class="kv-record-status" data-rec-status role="status">Ready to record · maximum 5 minutes per take</p>
      <div class="kv-record-buttons">
        <button type="button" class="btn btn-primary" data-rec-start>Start recording</button>
        <button type="button" class="btn kv-record-stop hidden" data-rec-stop disabled>■ Stop recording</button>
        <button type="button" class="btn hidden" data-rec-retake>Retake</button>
        <button type="button" class="btn btn-primary hidden" data-rec-use disabled>Use recording</button>
      </div>
    </div>
    <p class="kv-input-status" data-rec-input>Choose your microphone, then start recording.</p>
  </div>
  <aside class="kv-recorder-side" aria-label="Script and recording settings">
    <div class="kv-recorder-script" data-rec-script>
      <div data-rec-reader></div>
      <div class="kv-recorder-footer hidden" data-rec-footer>
        <span>Recording continues while you move or pause the guide.</span>
        <button type="button" class="btn kv-record-stop" data-rec-footer-stop disabled>■ Stop recording</button>
      </div>
    </div>
    <details class="kv-recorder-settings">
      <summary>Filming directions &amp; devices</summary>
      ${directionText}${context}
      <label class="kv-recorder-device">Microphone <select data-rec-mic><option value="">System default microphone</option></select></label>
      ${camera}
    </details>
  </aside>
</div>`;
}

function rebuildChoice(select, devices, kind, fallbackName, defaultName, wanted) {
  const list = devices.filter((device) => device.kind === kind);
  const options = [`<option value="">${escapeHtml(defaultName)}</option>`];
  list.forEach((device, index) => {
    const label = device.label || `${fallbackName} ${index + 1}`;
    options.push(`<option value="${escapeHtml(device.deviceId)}">${escapeHtml(label)}</option>`);
  });
  select.innerHTML = options.join('');
  select.value = wanted && list.some((device) => device.deviceId === wanted) ? wanted : '';
}

export function openInAppRecorder(options = {}) {
  const {
    video = false, script = '', saveRecording, audioPreview, videoPreview, title = 'Record voiceover',
    requireAudio = true, direction = '', voiceoverContext = '', targetSeconds = 0, readingSections,
    visualHoldSeconds = 0, visualHoldCue = '', aspectRatio = '9:16', upload, uploadLabel = 'Upload existing video',
  } = options;
  const canUpload = video && typeof upload === 'function';
  const doc = globalThis.document;
  const blankScript = typeof script !== 'string' || script.trim() === '';

  return new Promise((resolve) => {
    const dialog = openWorkspaceDialog(title);
    const { box, body } = dialog;
    box.classList.add('kv-recording-overlay', 'kv-recording-screen');
    if (!video) box.classList.add('kv-audio-only');
    const closeButton = box.querySelector('[data-aw-close]');
    closeButton.textContent = 'Back to scene';
    closeButton.setAttribute('aria-label', 'Close recorder and return to scene');
    const scrollingBefore = doc.body.style.overflow;
    doc.body.style.overflow = 'hidden';

    body.innerHTML = recorderMarkup({ video, aspectRatio, direction, voiceoverContext });
    // The upload sits right under the error line, where the recorder says that it cannot record.
    let uploadRow = null;
    if (canUpload) {
      uploadRow = doc.createElement('div');
      uploadRow.className = 'kv-recorder-upload hidden';
      uploadRow.innerHTML = `<button type="button" class="btn btn-primary" data-rec-upload>${escapeHtml(uploadLabel)}</button>`;
      box.querySelector('[data-aw-error]').after(uploadRow);
    }
    const $ = (selector) => body.querySelector(selector);
    const main = $('[data-rec-main]');
    const frame = $('[data-rec-frame]');
    const preview = $('[data-rec-preview]');
    const placeholder = $('[data-rec-placeholder]');
    const countdown = $('[data-rec-countdown]');
    const scriptBox = $('[data-rec-script]');
    const footer = $('[data-rec-footer]');
    const footerStop = $('[data-rec-footer-stop]');
    const playButton = $('[data-rec-play]');
    const restartButton = $('[data-rec-restart]');
    const seek = $('[data-rec-seek]');
    const timeText = $('[data-rec-time]');
    const muteButton = $('[data-rec-mute]');
    const status = $('[data-rec-status]');
    const startButton = $('[data-rec-start]');
    const stopButton = $('[data-rec-stop]');
    const retakeButton = $('[data-rec-retake]');
    const useButton = $('[data-rec-use]');
    const uploadButton = uploadRow?.querySelector('[data-rec-upload]') ?? null;
    const inputStatus = $('[data-rec-input]');
    const micChoice = $('[data-rec-mic]');
    const cameraChoice = $('[data-rec-camera]');

    // The flow lives in the machine; this closure binds it to the page: it reports clicks,
    // device and timer events, and carries out the effects each step asks for.
    let machine = initialRecorder({ video, cameraBlocked: cameraTakesUnavailable });
    let stream = null;
    let recorder = null;
    let chunks = [];
    let take = null;
    let asset = null;
    let checkedAudio = null;
    let meterTimer = null;
    let meterContext = null;
    let objectUrl = null;
    let playbackWait = null;
    let resizeObserver = null;
    let steps = 0;
    const timers = new Map();
    const pickedType = pickRecorderMimeType(video);
    const closed = () => machine.state === 'closed';
    const show = (element, flag) => element.classList.toggle('hidden', !flag);

    const teleprompter = mountTeleprompter($('[data-rec-reader]'), {
      script: blankScript ? '' : script,
      targetSeconds,
      readingSections,
      visualHoldSeconds: video ? visualHoldSeconds : 0,
      visualHoldCue: video ? visualHoldCue : '',
      onDockChange: (docked) => {
        // Docked, the script and its stop button sit right under the webcam, where the eyes are
        // while recording.
        scriptBox.classList.toggle('is-docked', docked);
        refreshFooter();
      },
    });
    if (blankScript) {
      const reader = $('[data-rec-reader]');
      reader.querySelector('.kv-reader-title').textContent = 'What to film';
      reader.querySelector('[data-reader-words]').textContent = direction || 'Film the action in this scene.';
      for (const part of reader.querySelectorAll('[data-reader-move], [data-reader-pause], .kv-reader-pace, [data-reader-readout], [data-reader-note]')) {
        part.classList.add('hidden');
      }
    }

    // One event through the machine. An effect may report an event of its own (a failing
    // start, the dialog closing); that later step supersedes what was left of this one.
    function send(event) {
      const step = recorderStep(machine, event);
      machine = step.machine;
      const turn = ++steps;
      for (const effect of step.effects) {
        if (turn !== steps) return;
        perform(effect);
      }
    }

    function perform(effect) {
      switch (effect.type) {
        case 'error': dialog.error(effect.text); break;
        case 'status': status.textContent = effect.text; break;
        case 'timer': armTimer(effect); break;
        case 'cancelTimer': disarmTimer(effect.name); break;
        case 'acquire': startButton.disabled = true; acquire(); break;
        case 'startFailed': showStartFailed(); break;
        case 'countdown': showCountdown(effect.number); break;
        case 'beginRecording': beginRecording(); break;
        case 'stopCapture': stopCapture(); break;
        case 'endCapture': endCapture(); break;
        case 'emptyTake': showEmptyTake(); break;
        case 'enableStart': startButton.disabled = false; break;
        case 'blockCamera': cameraTakesUnavailable = true; break;
        case 'cameraUnavailable': showCameraUnavailable(); break;
        case 'checking': showChecking(); break;
        case 'attempt': runAttempt(); break;
        case 'ready': becomeReady(); break;
        case 'failed': show(retakeButton, true); retakeButton.disabled = false; break;
        case 'disableUse': useButton.disabled = true; break;
        case 'resetTake': resetTake(); break;
        case 'closeDialog': dialog.close(); break;
        case 'teardown': teardown(effect.exit); break;
        default: break;
      }
    }

    function armTimer({ name, ms, repeat }) {
      disarmTimer(name);
      const fire = () => {
        if (!repeat) timers.delete(name);
        send({ type: name });
      };
      timers.set(name, { repeat, id: repeat ? setInterval(fire, ms) : setTimeout(fire, ms) });
    }

    function disarmTimer(name) {
      const armed = timers.get(name);
      if (!armed) return;
      timers.delete(name);
      if (armed.repeat) clearInterval(armed.id);
      else clearTimeout(armed.id);
    }

    function refreshFooter() {
      show(footer, machine.state === 'recording' && teleprompter.docked);
    }

    function setPlaybackEnabled(flag) {
      for (const control of [playButton, restartButton, seek, muteButton]) control.disabled = !flag;
    }

    function setChoicesEnabled(flag) {
      micChoice.disabled = !flag;
      if (cameraChoice) cameraChoice.disabled = !flag;
    }

    async function fillDevices(preferredMic) {
      try {
        const devices = await globalThis.navigator.mediaDevices.enumerateDevices();
        if (closed()) return;
        if (cameraChoice) rebuildChoice(cameraChoice, devices, 'videoinput', 'Camera', 'System default camera', cameraChoice.value);
        rebuildChoice(micChoice, devices, 'audioinput', 'Microphone', 'System default microphone', preferredMic || micChoice.value);
      } catch {
        // The choices keep what they had; the system default still works.
      }
    }

    function stopMeter() {
      if (meterTimer !== null) clearInterval(meterTimer);
      meterTimer = null;
      if (meterContext) meterContext.close().catch(() => {});
      meterContext = null;
    }

    function releaseDevices() {
      disarmTimer('clock');
      stopMeter();
      stopTracks(stream);
      stream = null;
    }

    function detachLivePreview() {
      if (video && preview.srcObject) {
        preview.pause();
        preview.srcObject = null;
      }
    }

    function startMeter(track) {
      const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
      if (typeof Context !== 'function') return;
      try {
        meterContext = new Context();
        const analyser = meterContext.createAnalyser();
        analyser.fftSize = 2048;
        meterContext.createMediaStreamSource(stream).connect(analyser);
        const samples = new Float32Array(analyser.fftSize);
        const label = track.label || 'System default';
        meterTimer = setInterval(() => {
          analyser.getFloatTimeDomainData(samples);
          let peak = 0;
          for (const sample of samples) peak = Math.max(peak, Math.abs(sample));
          if (track.muted) inputStatus.textContent = 'Microphone is muted or unavailable.';
          else if (peak > SILENCE) inputStatus.textContent = `Microphone sound detected · ${label}`;
          else if (machine.seconds >= 3) inputStatus.textContent = 'No microphone sound detected. Speak and check your mute setting.';
          else inputStatus.textContent = `Listening · ${label}`;
        }, 200);
      } catch {
        // Without a meter the take still records; the check after recording still runs.
        stopMeter();
      }
    }

    function videoConstraints() {
      const landscape = aspectRatio === '16:9';
      const constraints = landscape
        ? { width: { ideal: 1280 }, height: { ideal: 720 }, aspectRatio: { ideal: 16 / 9 } }
        : { width: { ideal: 720 }, height: { ideal: 1280 }, aspectRatio: { ideal: 9 / 16 } };
      constraints.frameRate = { ideal: 24 };
      if (cameraChoice.value) constraints.deviceId = { exact: cameraChoice.value };
      return constraints;
    }

    function startRecording() {
      const devices = globalThis.navigator?.mediaDevices;
      const supported = Boolean(devices) && typeof devices.getUserMedia === 'function' && typeof globalThis.MediaRecorder === 'function';
      send({ type: 'start', supported, cameraBlocked: cameraTakesUnavailable });
    }

    function startFailed(error) {
      if (closed()) return;
      const refused = error?.name === 'NotAllowedError' || error?.name === 'PermissionDeniedError';
      send({ type: 'startFailed', denied: refused, message: error?.message || String(error?.name || error) });
    }

    // The devices, the level meter and the media recorder, ready before the countdown.
    async function acquire() {
      try {
        const granted = await globalThis.navigator.mediaDevices.getUserMedia({
          audio: micChoice.value ? { deviceId: { exact: micChoice.value } } : true,
          video: video ? videoConstraints() : false,
        });
        if (closed()) {
          stopTracks(granted);
          return;
        }
        stream = granted;
        const track = stream.getAudioTracks()[0];
        if (!track || track.readyState !== 'live') throw new Error('The selected microphone is unavailable.');
        await fillDevices(track.getSettings?.().deviceId);
        if (closed()) return;
        setChoicesEnabled(false);
        inputStatus.textContent = `Microphone: ${track.label || 'System default'}`;
        track.addEventListener('ended', () => send({ type: 'micEnded' }));
        startMeter(track);

        setPlaybackEnabled(false);
        if (video) {
          show(placeholder, false);
          preview.srcObject = stream;
          preview.muted = true;
          show(preview, true);
          preview.play().catch(() => {});
        }
        chunks = [];

        const settings = { audioBitsPerSecond: 128000 };
        if (pickedType) settings.mimeType = pickedType;
        if (video) settings.videoBitsPerSecond = 1600000;
        recorder = new globalThis.MediaRecorder(stream, settings);
        const thisRecorder = recorder;
        recorder.addEventListener('dataavailable', (event) => {
          if (!event.data || event.data.size === 0) return;
          chunks.push(event.data);
          send({ type: 'chunk', size: event.data.size });
        });
        recorder.addEventListener('error', () => send({ type: 'recorderError' }));
        recorder.addEventListener('stop', () => finishRecording(thisRecorder));

        if (!blankScript) teleprompter.dock(true);
      } catch (error) {
        startFailed(error);
        return;
      }
      send({ type: 'acquired' });
    }

    function showCountdown(number) {
      show(countdown, number !== null);
      if (number === null) return;
      countdown.textContent = String(number);
      status.textContent = `Starting in ${number}`;
    }

    function beginRecording() {
      try {
        recorder.start(1000);
      } catch (error) {
        startFailed(error);
        return;
      }
      footerStop.disabled = false;
      refreshFooter();
      teleprompter.start();
      show(startButton, false);
      show(stopButton, true);
      stopButton.disabled = false;
    }

    function showStartFailed() {
      recorder = null;
      show(countdown, false);
      releaseDevices();
      detachLivePreview();
      if (teleprompter.docked) teleprompter.dock(false);
      setChoicesEnabled(true);
      startButton.disabled = false;
    }

    function stopRecording() {
      send({ type: 'stop' });
    }

    function stopCapture() {
      teleprompter.stop();
      if (teleprompter.docked) teleprompter.dock(false);
      footerStop.disabled = true;
      stopButton.disabled = true;
      stopRecorder();
    }

    // The recorder's stop event follows and finishes the take (or, once closed, does nothing).
    function stopRecorder() {
      if (recorder && recorder.state !== 'inactive') {
        try {
          recorder.stop();
        } catch {
          // It never started; there is nothing to stop.
        }
      }
    }

    function finishRecording(stopped) {
      if (closed() || stopped !== recorder) return;
      const type = stopped.mimeType || chunks[0]?.type || pickedType;
      const captured = new Blob(chunks, type ? { type } : {});
      chunks = [];
      take = captured.size > 0 ? captured : null;
      send({ type: 'captured', size: captured.size });
    }

    function endCapture() {
      teleprompter.stop();
      if (teleprompter.docked) teleprompter.dock(false);
      refreshFooter();
      show(stopButton, false);
      releaseDevices();
      detachLivePreview();
      setChoicesEnabled(true);
    }

    function showEmptyTake() {
      take = null;
      if (video) show(placeholder, true);
      show(preview, false);
      show(startButton, true);
      startButton.textContent = 'Start recording';
      status.textContent = READY_TEXT;
    }

    // The camera cannot record in this run: the recorder says so and offers the upload in place
    // of "Start recording". The lines about recording go: "Ready to record" is no longer true,
    // and a silent meter during a take the camera never delivered says nothing about the
    // microphone.
    function showCameraUnavailable() {
      dialog.error(UNAVAILABLE);
      startButton.disabled = true;
      show(status, false);
      inputStatus.textContent = '';
      show(inputStatus, false);
      if (uploadRow) {
        show(startButton, false);
        show(uploadRow, true);
      }
    }

    function cancelPlaybackWait() {
      if (playbackWait) playbackWait.cancel();
    }

    function waitForPlayback(element) {
      cancelPlaybackWait();
      return new Promise((resolveWait, rejectWait) => {
        let timer = null;
        const events = { loadeddata: () => end(resolveWait), canplay: () => end(resolveWait) };
        events.error = () => end(rejectWait, new Error(`The saved take could not be loaded for playback (media error ${element.error?.code ?? 0}).`));
        function end(settle, value) {
          clearTimeout(timer);
          for (const [name, handler] of Object.entries(events)) element.removeEventListener(name, handler);
          playbackWait = null;
          settle(value);
        }
        for (const [name, handler] of Object.entries(events)) element.addEventListener(name, handler);
        timer = setTimeout(() => end(rejectWait, new Error('Playback preparation timed out.')), PLAYBACK_WAIT_MS);
        playbackWait = { cancel: () => end(rejectWait, new Error('Playback preparation cancelled.')) };
        if (element.readyState >= 2) end(resolveWait);
      });
    }

    function releasePreviewSource() {
      preview.pause();
      preview.srcObject = null;
      preview.removeAttribute('src');
      preview.load();
      if (objectUrl) URL.revokeObjectURL(objectUrl);
      objectUrl = null;
    }

    function usePreviewSource(blob) {
      releasePreviewSource();
      objectUrl = URL.createObjectURL(blob);
      preview.controls = false;
      preview.src = objectUrl;
      show(preview, true);
      preview.muted = false;
      muteButton.textContent = 'Mute';
      show(placeholder, false);
    }

    class Closed extends Error {}
    class SilentTake extends Error {}
    const checkOpen = () => {
      if (closed()) throw new Closed();
    };

    async function attempt() {
      if (!asset) {
        asset = await saveRecording?.(take, video, aspectRatio);
        checkOpen();
      }
      if (!(typeof asset?.duration_seconds === 'number' && asset.duration_seconds > 0)) {
        throw new Error('The recording has no usable duration. Please retake it.');
      }
      if (typeof audioPreview !== 'function') throw new Error('The local audio preview is unavailable. Restart the updated desktop app.');
      if (!checkedAudio) {
        const audioBlob = dataUrlToBlob(answerDataUrl(await audioPreview(asset)));
        checkOpen();
        const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
        if (typeof Context !== 'function') throw new Error('Audio validation is unavailable on this device.');
        const context = new Context();
        let decoded;
        try {
          decoded = await context.decodeAudioData(await audioBlob.arrayBuffer());
        } finally {
          context.close().catch(() => {});
        }
        checkOpen();
        checkedAudio = { blob: audioBlob, levels: measureAudioLevels(decoded) };
      }
      if (requireAudio && checkedAudio.levels.silent) throw new SilentTake(SILENT_TAKE);
      let source = checkedAudio.blob;
      if (video) {
        source = take;
        if (typeof videoPreview === 'function') {
          source = dataUrlToBlob(answerDataUrl(await videoPreview(asset)));
          checkOpen();
        }
      }
      usePreviewSource(source);
      await waitForPlayback(preview);
      checkOpen();
    }

    async function runAttempt() {
      try {
        await attempt();
      } catch (error) {
        if (error instanceof Closed || closed()) return;
        send({ type: 'attemptFailed', message: error?.message, silent: error instanceof SilentTake, saved: Boolean(asset) });
        return;
      }
      send({ type: 'attemptSucceeded' });
    }

    function fitFrame() {
      if (!video || machine.state !== 'preview' || !preview.videoWidth || !preview.videoHeight) return;
      const ratio = preview.videoWidth / preview.videoHeight;
      const width = Math.min(main.clientWidth, frame.clientHeight * ratio);
      const height = width / ratio;
      frame.classList.add('is-playback');
      frame.style.setProperty('--kv-playback-width', `${width}px`);
      frame.style.setProperty('--kv-playback-height', `${height}px`);
      frame.style.setProperty('--kv-playback-ratio', String(ratio));
    }

    function becomeReady() {
      fitFrame();
      setPlaybackEnabled(true);
      refreshTime();
      status.textContent = `${asset.duration_seconds.toFixed(1)} seconds recorded. Preview this take, then use it or retake.`;
      show(useButton, true);
      useButton.disabled = false;
      show(retakeButton, true);
      retakeButton.disabled = false;
      inputStatus.textContent = checkedAudio.levels.silent ? 'No speech captured; this scene only needs video.' : 'Microphone sound captured.';
    }

    function showChecking() {
      setPlaybackEnabled(false);
      show(countdown, false);
      dialog.error('');
      show(useButton, false);
      useButton.disabled = true;
      retakeButton.disabled = true;
      show(startButton, false);
    }

    function refreshTime() {
      const total = Number.isFinite(preview.duration) && preview.duration > 0 ? preview.duration : (asset?.duration_seconds ?? 0);
      timeText.textContent = `${clockText(preview.currentTime)} / ${clockText(total)}`;
      if (doc.activeElement !== seek && total > 0) seek.value = String(Math.round((preview.currentTime / total) * 1000));
    }

    function resetTake() {
      cancelPlaybackWait();
      checkedAudio = null;
      teleprompter.reset();
      releasePreviewSource();
      show(preview, false);
      if (video) show(placeholder, true);
      frame.classList.remove('is-playback');
      take = null;
      asset = null;
      setPlaybackEnabled(false);
      playButton.textContent = 'Play';
      timeText.textContent = '0:00 / 0:00';
      seek.value = '0';
      show(startButton, true);
      startButton.textContent = 'Start recording';
      startButton.disabled = false;
      show(retakeButton, false);
      show(useButton, false);
      useButton.disabled = true;
      setChoicesEnabled(true);
    }

    function teardown(exit) {
      doc.body.style.overflow = scrollingBefore;
      cancelPlaybackWait();
      teleprompter.destroy();
      for (const name of [...timers.keys()]) disarmTimer(name);
      stopRecorder();
      releaseDevices();
      releasePreviewSource();
      resizeObserver?.disconnect();
      globalThis.removeEventListener('resize', fitFrame);
      // The upload runs once the recorder is gone; its recording is the answer, as a take is.
      if (exit === 'upload') resolve(Promise.resolve().then(() => upload()).then((uploaded) => uploaded ?? null));
      else resolve(exit === 'save' ? asset : null);
    }

    dialog.setCleanup(() => send({ type: 'closed' }));
    startButton.addEventListener('click', () => { startRecording(); });
    stopButton.addEventListener('click', stopRecording);
    footerStop.addEventListener('click', stopRecording);
    retakeButton.addEventListener('click', () => send({ type: 'retake', cameraBlocked: cameraTakesUnavailable }));
    uploadButton?.addEventListener('click', () => send({ type: 'upload' }));
    useButton.addEventListener('click', () => {
      if (useButton.disabled || !asset) return;
      send({ type: 'use' });
    });
    playButton.addEventListener('click', async () => {
      if (machine.state !== 'preview') return;
      if (!preview.paused) {
        preview.pause();
        return;
      }
      try {
        await preview.play();
      } catch (error) {
        dialog.error(`Playback could not start: ${error?.message || error}`);
      }
    });
    restartButton.addEventListener('click', () => {
      if (machine.state === 'preview') preview.currentTime = 0;
    });
    seek.addEventListener('input', () => {
      if (machine.state !== 'preview') return;
      const total = Number.isFinite(preview.duration) && preview.duration > 0 ? preview.duration : (asset?.duration_seconds ?? 0);
      preview.currentTime = (Number(seek.value) / 1000) * total;
    });
    muteButton.addEventListener('click', () => {
      if (machine.state !== 'preview') return;
      preview.muted = !preview.muted;
      muteButton.textContent = preview.muted ? 'Unmute' : 'Mute';
    });
    preview.addEventListener('play', () => { if (machine.state === 'preview') playButton.textContent = 'Pause'; });
    preview.addEventListener('pause', () => { playButton.textContent = 'Play'; });
    preview.addEventListener('ended', () => { playButton.textContent = 'Play'; });
    preview.addEventListener('timeupdate', () => { if (machine.state === 'preview') refreshTime(); });
    preview.addEventListener('loadedmetadata', () => { if (machine.state === 'preview') { refreshTime(); fitFrame(); } });
    preview.addEventListener('error', () => {
      if (machine.state !== 'preview') return;
      send({ type: 'playbackFailed', message: `The saved take could not be loaded for playback (media error ${preview.error?.code ?? 0}).` });
    });
    if (typeof globalThis.ResizeObserver === 'function') {
      resizeObserver = new globalThis.ResizeObserver(() => fitFrame());
      resizeObserver.observe(main);
    }
    globalThis.addEventListener('resize', fitFrame);

    if (machine.state === 'cameraUnavailable') showCameraUnavailable();
    fillDevices();
  });
}
