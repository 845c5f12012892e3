// The one thing to do next in a recorded CapCut guide, picked from the workspace model by
// fixed rules in order (the first that applies wins), and the card that shows it. Recomputed
// on every render; keeps no state.

import { escapeHtml } from '../common/escape.js';
import { isVoiceoverDelivery } from './delivery.js';
import { asList, asObject, num, speechSelection } from './shared-scene.js';
import { speechPassages, unitsNeedingRecording } from './speech-passages.js';

const RUNNING_JOB = ['queued', 'processing', 'running', 'prepared', 'settlement_pending', 'refund_pending'];
const ENDED_JOB = ['failed', 'needs_recording'];

const sameNumber = (a, b) => num(a) === num(b);
const hasVideo = (asset) => Boolean(asset && asset.has_video === true);

// The take of a unit, by the precedence the preparation uses (unit, section, scene, whole
// recording), so the card and the preparation agree on what is recorded.
const selectionOf = (inputs, unit) => asObject(speechSelection(inputs, unit.speaker_id, unit.scene_number, unit.section_id, unit.key));

function unreviewedTake(model, inputs) {
  const reviewed = asObject(asObject(inputs.ui).reviewed_assets);
  for (const scene of asList(model.scenes)) {
    for (const voice of asList(scene.voices)) {
      for (const unit of asList(voice.units)) {
        const id = selectionOf(inputs, unit).asset_uuid;
        if (id && !reviewed[id]) return { scene: scene.number, asset: id };
      }
    }
    if (hasVideo(scene.asset) && !reviewed[scene.asset.asset_uuid]) return { scene: scene.number, asset: scene.asset.asset_uuid };
  }
  return null;
}

const direction = (scene) => scene.filming?.action || scene.visual || '';

function missingSpeechStep(model, scene, missing) {
  const source = asList(model.units).length > 0 ? model.units : asList(scene.voices).flatMap((voice) => asList(voice.units));
  const missingKeys = new Set(missing.map((unit) => unit.key));
  const passages = speechPassages(source).filter((passage) => passage.units.some((unit) => missingKeys.has(unit.key)));
  const camera = passages.find((passage) => passage.units.some((unit) => !isVoiceoverDelivery(unit)));
  const voiceover = !camera && missing.every((unit) => isVoiceoverDelivery(unit));
  const shared = passages.some((passage) => passage.scenes.length > 1);
  const number = camera ? camera.units.find((unit) => !isVoiceoverDelivery(unit)).scene_number : scene.number;
  let title;
  if (shared) {
    const numbers = [];
    for (const passage of passages) for (const n of passage.scenes) if (!numbers.some((m) => sameNumber(m, n))) numbers.push(n);
    title = `${voiceover ? 'Record voiceover' : 'Record speaking passage'} · Scenes ${numbers.join(', ')}`;
  } else {
    title = `${voiceover ? 'Record voiceover for scene ' : 'Record scene '}${number}`;
  }
  let body = 'Use the script and direction below. Preview the take before accepting it.';
  if (shared) body = 'Record this complete passage once. Its audio continues across the linked visual cuts.';
  else if (voiceover) body = 'Read this narration separately from the scene video.';
  let label = 'Record this scene';
  if (shared) label = 'Record complete passage';
  else if (voiceover) label = 'Record scene voiceover';
  const script = passages.length > 0 ? passages.map((passage) => passage.text).join(' ') : missing.map((unit) => unit.text).join(' ');
  return { kind: voiceover ? 'voiceover' : 'record', scene: number, title, body, script, direction: direction(scene), label };
}

// Where the camera cannot record, a step to record on camera becomes the upload of a video in
// place of the take, under the scene's own upload text; the texts that say what to record stay.
function uploadInstead(step, model) {
  if (step.kind !== 'record') return step;
  const scene = asList(model.scenes).find((entry) => sameNumber(entry.number, step.scene));
  return { ...step, kind: 'upload', label: `Upload existing ${scene?.role === 'graphic' ? 'visual' : 'video'}` };
}

function recordingStep(model, inputs, cameraRecording) {
  const pick = (step) => (cameraRecording ? step : uploadInstead(step, model));
  for (const scene of asList(model.scenes)) {
    const missing = unitsNeedingRecording(asList(scene.voices).flatMap((voice) => asList(voice.units)), inputs);
    if (missing.length > 0) return pick(missingSpeechStep(model, scene, missing));
    if (scene.footage === 'record' && !hasVideo(scene.asset) && !scene.recordingUploaded
      && !scene.actual?.visual_filename && !hasVideo(scene.fullRecording)) {
      return pick({
        kind: 'record',
        scene: scene.number,
        title: `Record scene ${scene.number}`,
        body: 'Record the action described below. No separate speech is needed for this shot.',
        direction: direction(scene),
        label: 'Record this scene',
      });
    }
  }
  return null;
}

/** `cameraRecording` false: this run has found that the camera cannot record (the recorder
 * learns it from a camera take that came out empty). */
export function nextGuidedStep(model, { cameraRecording = true } = {}) {
  const inputs = asObject(model?.inputs);
  const scenes = asList(model?.scenes);
  const job = model?.job ?? null;
  const generation = asObject(inputs.reference_generation);
  const background = asObject(inputs.background_preparation);
  if (scenes.some((scene) => scene.productRequired) && asObject(inputs.product_approval).status !== 'approved') {
    return {
      kind: 'product',
      title: 'Approve the product image we found',
      body: 'Confirm the product before we use it in your scene images.',
      label: 'Review product image',
    };
  }
  const needsView = scenes.find((scene) => scene.productRequired && !(asList(scene.productImageIds).length > 0)
    && !scene.reference && !scene.asset);
  if (needsView) {
    return {
      kind: 'product',
      scene: needsView.number,
      title: `Scene ${needsView.number} needs a product view`,
      body: needsView.productImageNeed || 'We will suggest a matching image. Approve it or upload the required view.',
      label: 'Review suggested image',
    };
  }
  const take = unreviewedTake(model, inputs);
  if (take) {
    return {
      kind: 'review',
      scene: take.scene,
      asset: take.asset,
      title: 'Review your recording',
      body: 'Play the saved file, then use this take or replace it. The file stays saved.',
      label: 'Preview recording',
      secondary: 'Use this take',
    };
  }
  const recording = recordingStep(model, inputs, cameraRecording);
  if (recording) return recording;
  if (generation.running || generation.checking) {
    return {
      kind: 'waiting',
      title: 'Your scene images are preparing',
      body: generation.message || generation.phase || 'You can review your scenes while this finishes.',
      label: 'Preparing images…',
      disabled: true,
    };
  }
  if (job && RUNNING_JOB.includes(job.status)) {
    return {
      kind: 'waiting',
      title: 'Your recordings are processing',
      body: 'We are matching the recordings to your scenes. This page will update when preparation finishes.',
      label: 'Processing…',
      disabled: true,
    };
  }
  if (generation.error) {
    return { kind: 'images', title: 'Scene images need attention', body: generation.error, label: 'Retry missing scene images' };
  }
  if (inputs.last_error || (job && ENDED_JOB.includes(job.status))) {
    return {
      kind: 'retry',
      title: 'Your recordings need attention',
      body: inputs.last_error || job?.error_message || 'Check the recording messages, then retry the background update.',
      label: 'Retry background update',
    };
  }
  if (background.status === 'paused') {
    return {
      kind: 'authorization',
      title: 'Your recordings are saved',
      body: background.message || 'The existing processing credit confirmation is required before continuing.',
      label: 'Review processing cost',
    };
  }
  if (inputs.processing_pending || job?.status !== 'completed') {
    return {
      kind: 'waiting',
      title: 'Your recordings update automatically',
      body: background.message || 'We will match the speech to scenes and prepare the CapCut project when the required recordings are ready.',
      label: 'Background update queued…',
      disabled: true,
    };
  }
  return {
    kind: 'finish',
    title: 'Your project is ready for CapCut',
    body: 'Review the prepared scenes, close CapCut, then send your project. Any remaining visual placeholders are clearly listed.',
    label: 'Review and send to CapCut',
  };
}

export function renderNextStepCard(step) {
  const s = asObject(step);
  const script = s.script
    ? `<div class="gp-script"><p class="gp-script-label">Say this</p><p>${escapeHtml(s.script)}</p></div>`
    : '';
  const filming = s.direction
    ? `<details class="gp-direction"><summary>Filming direction</summary><p>${escapeHtml(s.direction)}</p></details>`
    : '';
  const secondary = s.secondary
    ? `<button type="button" class="btn" data-guided-accept>${escapeHtml(s.secondary)}</button>`
    : '';
  return `<section class="gp-task">
  <p class="gp-eyebrow">YOUR NEXT STEP</p>
  <h2>${escapeHtml(s.title)}</h2>
  <p class="gp-body">${escapeHtml(s.body)}</p>
  ${script}${filming}
  <div class="gp-actions"><button type="button" class="btn btn-primary" data-guided-action${s.disabled ? ' disabled' : ''}>${escapeHtml(s.label)}</button>${secondary}</div>
</section>`;
}
