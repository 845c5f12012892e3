// How to make a generated scene's clip in another tool: the files to take along (named as
// the prepared project names them), the prompt, and for CapCut the original video reference
// that goes into the project's media library.

import { escapeHtml } from '../common/escape.js';
import { attrs, button, oneDecimal, padded } from './card-parts.js';

const inlineButton = (label, hooks) => button(label, hooks, 'text', 'sw-inline-file');

function referenceStep(scene, code) {
  if (!scene.reference) return 'Prepare or upload the scene reference image first, or follow the prompt without one.';
  const name = scene.projectReferenceFilename || `${code}_REFERENCE.jpg`;
  return `Use reference image ${inlineButton(name, { 'data-sw-download-reference': scene.number })}. `
    + 'Click the filename to choose where to save it, then attach it to your generation tool.';
}

// A prepared scene names its placeholder file; a bare flag says only that it is one.
function placeholderName(scene, code) {
  const name = scene.actual?.placeholder;
  return typeof name === 'string' && name.trim() !== '' ? name : `${code}_GENERATE.mp4`;
}

function originalBlock(scene) {
  const n = scene.number;
  let body;
  if (scene.originalClip?.path) {
    body = `<p>Video reference: ${inlineButton(scene.originalClip.filename || `S${padded(n, 3)}_ORIGINAL_REFERENCE.mp4`, { 'data-sw-download-original': n })}</p>`
      + '<p>Included in the project’s Media library when you send a new project. It is not added to the finished timeline.</p>'
      + '<div class="sw-inline-actions">'
      + button('Open reference video', { 'data-sw-play-original': n }, 'small')
      + button('Remove reference clip', { 'data-sw-remove-original': n }, 'small')
      + '</div>';
  } else if (scene.originalSource) {
    const excluded = Boolean(scene.originalExcluded);
    body = `<p>${excluded ? 'Original reference excluded. Include it again if needed.'
      : 'This scene’s original clip will be included automatically in CapCut’s Media library as a guide for motion and pacing.'}</p>`
      + '<div class="sw-inline-actions">'
      + button(excluded ? 'Include original scene clip' : 'Prepare reference clip now', { 'data-sw-add-original': n }, 'small')
      + (excluded ? '' : button('Exclude reference clip', { 'data-sw-remove-original': n }, 'small'))
      + '</div>';
  } else {
    body = '<p>The original video is unavailable on this device.</p>';
  }
  return `<div class="sw-original-reference"><h5>Original video reference · inspiration only</h5>${body}</div>`;
}

export function renderVideoGenerationSteps(scene, model) {
  const n = scene.number;
  const code = `S${padded(n, 3)}`;
  const steps = [referenceStep(scene, code)];
  if (scene.originalClip?.path || scene.originalSource) {
    steps.push(`Download ${inlineButton(`${code}_ORIGINAL_REFERENCE.mp4`, { 'data-sw-download-original': n })} for a clip of the original video. `
      + 'Use it as a motion and pacing reference in your AI video tool if video references are supported. This reference clip has no audio.');
  }
  steps.push('Paste the video prompt below into your editor’s video-generation tool. Use the required duration and keep the prepared speech track.');
  steps.push(`Replace <strong>${escapeHtml(placeholderName(scene, code))}</strong> with the finished clip. `
    + 'This is the placeholder name in CapCut, not a reference video. Upload your finished video here, or replace the placeholder directly in CapCut.');
  return `<section class="sw-video-generation"${attrs({ 'data-sw-video-generation': n })}>`
    + `<p><strong>${oneDecimal(scene.duration)} seconds · Scene ${escapeHtml(n)}</strong></p>`
    + '<p>Generate B-roll in any AI video tool using the prompt below. Download the reference files here and upload them to your chosen tool. '
    + 'Upload the finished video to this scene before sending your project, or generate it directly in CapCut after sending.</p>'
    + `<ol class="sw-generation-steps">${steps.map((step) => `<li>${step}</li>`).join('')}</ol>`
    + '<label class="sw-field"><span class="sw-field-label">Video generation prompt</span>'
    + `<textarea class="input" rows="5" readonly>${escapeHtml(scene.prompt)}</textarea></label>`
    + `<div class="sw-inline-actions">${button('Copy video prompt', { 'data-sw-copy-prompt': n }, 'small')}</div>`
    + (model?.provider === 'capcut' ? originalBlock(scene) : '')
    + '</section>';
}
