// The guide of an AI video platform other than CapCut and HeyGen: quick-start steps, the
// guide's images, each scene's script, prompt and reference, the platform prompt, the full
// script, settings, assets and final checks, each with a copy button.

import { openExternalUrl } from '../api/desktop.js';
import { escapeHtml } from '../common/escape.js';
import { showStatus } from '../common/status.js';
import { renderCurrentRoute } from '../common/navigation.js';
import { copyTextWithFeedback } from '../common/copy-feedback.js';
import { loadLocalImages } from '../tessary/local-images.js';
import { openReferenceImageViewer } from '../tessary/reference-image-viewer.js';
import { downloadReferenceImage } from '../tessary/reference-image-download.js';
import { blueprintOfGuide } from '../guides/guide-record.js';
import { guideDestinationLabel, selectedGuideReferences } from '../guides/guide-lookups.js';
import { guidePlatformAddress } from './platform-address.js';
import { wireGuideHeader } from '../guides/guide-header-actions.js';
import { startGuideImagePreparation } from './guide-image-preparation.js';
import { openImagePreparation } from '../references/prepare-images.js';
import { regenerateSceneReference } from '../references/scene-reference-generation.js';
import { asText, clockTime, firstText, isObject, listOf, objectOr } from '../guides/guide-values.js';
import { errorMessage } from '../common/error-text.js';

function referenceNote(references) {
  if (references.length === 0) return '';
  return `Reference images supplied with this Production Guide: ${references.map((entry) => entry.label).join(', ')}. `
    + 'Treat these as visual anchors alongside the text prompt. Use only the selected Kelvaro Avatar when present. '
    + 'Do not render captions or on-screen text into the reference imagery; add text separately in the video platform.';
}

/** The texts the copy buttons of the AI-platform guide put on the clipboard. */
export function aiPlatformCopyTexts(guide) {
  const body = objectOr(guide && guide.guide);
  const steps = listOf(body.steps).filter(isObject);
  const settings = listOf(body.recommended_settings).filter((entry) => isObject(entry) && asText(entry.value).trim() !== '');
  const assets = listOf(body.assets_to_upload).filter(isObject);
  const prompt = [referenceNote(selectedGuideReferences(guide)), asText(body.platform_prompt)].filter((text) => text.trim() !== '').join('\n\n');
  return {
    steps: steps.map((step) => `${asText(step.step_number)}. ${asText(step.title)}\n${asText(step.instruction)}${firstText(step.copy_content) ? `\n${asText(step.copy_content)}` : ''}`).join('\n\n'),
    prompt,
    script: asText(body.full_script),
    settings: settings.map((entry) => `${asText(entry.label)}: ${asText(entry.value)}`).join('\n'),
    assets: assets.map((entry) => `${asText(entry.name)} (${entry.required ? 'Required' : 'Optional'}): ${asText(entry.instruction)}`).join('\n'),
    checks: listOf(body.final_checks).map((check, index) => `${index + 1}. ${asText(check)}`).join('\n'),
  };
}

function card(title, copyId, body, extraClass = '') {
  return `<section class="card guide-section ${extraClass}">
  <div class="section-heading-row"><h3 class="section-title">${escapeHtml(title)}</h3>${copyId ? `<button type="button" class="btn btn-compact" id="${copyId}">Copy</button>` : ''}</div>
  ${body}
</section>`;
}

function sceneCard(scene, index, references) {
  const s = objectOr(scene);
  const number = s.scene_number ?? index + 1;
  const script = asText(s.spoken_text).trim();
  const prompt = firstText(s.generation_prompt, asText(s.visual_direction).trim());
  const reference = listOf(references.scene_images).find((image) => isObject(image) && image.path && Number(image.scene_number) === Number(number));
  const image = reference
    ? `<div class="guide-scene-reference">
      <button type="button" class="guide-ref-preview" data-ai-ref-view="${index}"><img data-local-image="${escapeHtml(reference.path)}" alt="${escapeHtml(`Scene ${number} Reference`)}"></button>
      <button type="button" class="btn btn-compact" data-ai-ref-download="${index}">Download JPG</button>
      <button type="button" class="btn btn-compact" data-ai-ref-regenerate="${index}">Regenerate</button>
    </div>`
    : `<button type="button" class="btn btn-compact" data-ai-ref-regenerate="${index}">+ Create Scene Reference</button>`;
  return `<article class="guide-scene-card" data-ai-scene="${index}">
  <div class="guide-scene-head"><span class="pill">${escapeHtml(`${clockTime(s.start_seconds)} - ${clockTime(s.end_seconds)}`)}</span><span class="pill">${escapeHtml(firstText(s.scene_type) || `Scene ${number}`)}</span><strong>${escapeHtml(`Scene ${number}`)}</strong></div>
  <div class="guide-scene-block"><div class="section-heading-row"><h4>Script</h4>${script ? `<button type="button" class="btn btn-compact" data-ai-copy-script="${index}">Copy</button>` : ''}</div>
    <p class="guide-text">${escapeHtml(script || 'No spoken script for this scene.')}</p></div>
  <div class="guide-scene-block"><div class="section-heading-row"><h4>Scene Prompt</h4>${prompt ? `<button type="button" class="btn btn-compact" data-ai-copy-prompt="${index}">Copy</button>` : ''}</div>
    <p class="guide-text">${escapeHtml(prompt || 'Use the Blueprint scene direction for this shot.')}</p></div>
  ${image}
</article>`;
}

export function renderAiPlatformGuide(page, guide, document) {
  const body = objectOr(guide.guide);
  const label = guideDestinationLabel(guide);
  const address = guidePlatformAddress(guide);
  const texts = aiPlatformCopyTexts(guide);
  const references = selectedGuideReferences(guide);
  const refs = objectOr(guide.references);
  const record = blueprintOfGuide(guide);
  const scenes = listOf(objectOr(record && record.blueprint).scenes);
  const productUrl = asText(document.product_service_url);
  const steps = listOf(body.steps).filter(isObject);
  const settings = listOf(body.recommended_settings).filter((entry) => isObject(entry) && asText(entry.value).trim() !== '');
  const assets = listOf(body.assets_to_upload).filter(isObject);

  page.innerHTML = `<div class="production-guide-view ai-platform-guide">
  <div class="eyebrow">AI Platform Production Guide</div>
  <div class="page-header guide-top">
    <div>
      <div class="guide-title-row"><h1 class="page-title">${escapeHtml(document.title)}</h1><button type="button" class="btn btn-compact" id="guide-rename">Edit Name</button></div>
      <div class="chips"><span class="chip">${escapeHtml(label)}</span><span class="chip">${escapeHtml(firstText(body.estimated_setup_time) || '~2 minute setup')}</span></div>
      <p class="muted"><strong>Product / Service:</strong> ${escapeHtml(document.product_service_name)}${productUrl ? ` · <button type="button" class="link-button" id="guide-product-url">${escapeHtml(productUrl)}</button>` : ''}</p>
    </div>
    <div class="page-actions">
      ${address ? `<button type="button" class="btn btn-primary" id="guide-open-platform">${escapeHtml(`Open ${label}`)}</button>` : ''}
      <button type="button" class="btn" id="guide-manage-images">Manage Images</button>
      <button type="button" class="btn" id="guide-full-blueprint">Full Blueprint</button>
      <button type="button" class="btn" id="guide-list-back">Production Guides</button>
    </div>
  </div>
  <div id="guide-action-status" class="status hidden" role="status"></div>
  ${card('Quick Start', 'copy-platform-steps', `<p class="muted">${escapeHtml(firstText(body.quick_start_summary) || 'Follow these steps in order.')}</p>
    <ol class="guide-steps">${steps.map((step) => `<li class="guide-step"><span class="guide-step-number">${escapeHtml(asText(step.step_number))}</span><div><h4>${escapeHtml(asText(step.title))}</h4><p>${escapeHtml(asText(step.instruction))}</p>${firstText(step.copy_content) ? `<pre class="guide-snippet">${escapeHtml(asText(step.copy_content))}</pre>` : ''}</div></li>`).join('')}</ol>`)}
  ${card('Production Guide Images', '', `<p class="muted">${escapeHtml(`${references.length} selected references. Manage character identities, shared visuals and scene Generate/Upload/Skip choices.`)}</p>
    <button type="button" class="btn btn-primary" id="guide-generate-selected-images">Manage Images</button>`)}
  ${scenes.length > 0 ? card('Scenes: Script + Prompt + Reference Image', '', `<p class="muted">For each scene, paste the script and prompt, then upload the matching Scene Reference when the platform supports image references.</p>
    <div class="guide-scene-list">${scenes.map((scene, index) => sceneCard(scene, index, refs)).join('')}</div>`) : ''}
  ${card('Platform Prompt', 'copy-platform-prompt', `<pre class="guide-text">${escapeHtml(texts.prompt)}</pre>`)}
  ${card('Full Script', 'copy-platform-script', `<pre class="guide-text">${escapeHtml(texts.script)}</pre>`)}
  ${card('Recommended Settings', 'copy-platform-settings', `<div class="guide-rows">${settings.map((entry) => `<div class="guide-row"><span class="guide-row-label">${escapeHtml(asText(entry.label))}</span><span>${escapeHtml(asText(entry.value))}</span></div>`).join('')}</div>`)}
  ${assets.length > 0 ? card('Assets to Upload', 'copy-platform-assets', `<ul class="guide-assets">${assets.map((entry) => `<li><strong>${escapeHtml(asText(entry.name))}</strong> ${entry.required ? '<span class="badge required">Required</span>' : '<span class="badge optional">Optional</span>'}<p>${escapeHtml(asText(entry.instruction))}</p></li>`).join('')}</ul>`) : ''}
  ${card('Final Checks', 'copy-platform-checks', `<ol class="guide-checks">${listOf(body.final_checks).map((check) => `<li>${escapeHtml(asText(check))}</li>`).join('')}</ol>`)}
</div>`;

  const root = page.firstElementChild;
  wireGuideHeader(root, guide, renderCurrentRoute);
  const copies = { 'copy-platform-steps': texts.steps, 'copy-platform-prompt': texts.prompt, 'copy-platform-script': texts.script, 'copy-platform-settings': texts.settings, 'copy-platform-assets': texts.assets, 'copy-platform-checks': texts.checks };
  for (const [id, text] of Object.entries(copies)) {
    const button = root.querySelector(`#${id}`);
    button?.addEventListener('click', () => copyTextWithFeedback(text, button));
  }
  root.querySelector('#guide-product-url')?.addEventListener('click', () => {
    openExternalUrl(productUrl).catch(() => {});
  });
  root.querySelector('#guide-open-platform')?.addEventListener('click', async () => {
    try {
      await openExternalUrl(address);
    } catch (error) {
      showStatus('#guide-action-status', errorMessage(error), 'error', root);
    }
  });
  root.querySelector('#guide-manage-images').addEventListener('click', () => startGuideImagePreparation(guide, null, true));
  const manage = root.querySelector('#guide-generate-selected-images');
  manage.addEventListener('click', async () => {
    manage.disabled = true;
    manage.textContent = 'Generating Images…';
    try {
      await openImagePreparation(guide, record);
    } catch (error) {
      showStatus('#guide-action-status', errorMessage(error), 'error', root);
      globalThis.alert(`Reference image generation failed: ${errorMessage(error)}`);
    } finally {
      manage.disabled = false;
      manage.textContent = 'Manage Images';
    }
  });
  scenes.forEach((scene, index) => {
    const s = objectOr(scene);
    root.querySelector(`[data-ai-ref-regenerate="${index}"]`)?.addEventListener('click', async () => {
      if (!record) return;
      try {
        await regenerateSceneReference(guide, record, index);
        renderCurrentRoute();
      } catch (error) {
        showStatus('#guide-action-status', errorMessage(error), 'error', root);
      }
    });
    const number = s.scene_number ?? index + 1;
    const scriptButton = root.querySelector(`[data-ai-copy-script="${index}"]`);
    scriptButton?.addEventListener('click', () => copyTextWithFeedback(asText(s.spoken_text).trim(), scriptButton));
    const promptButton = root.querySelector(`[data-ai-copy-prompt="${index}"]`);
    promptButton?.addEventListener('click', () => copyTextWithFeedback(firstText(s.generation_prompt, asText(s.visual_direction).trim()), promptButton));
    const reference = listOf(refs.scene_images).find((image) => isObject(image) && image.path && Number(image.scene_number) === Number(number));
    if (!reference) return;
    root.querySelector(`[data-ai-ref-view="${index}"]`)?.addEventListener('click', () => openReferenceImageViewer(reference.path, `Scene ${number} Reference`));
    root.querySelector(`[data-ai-ref-download="${index}"]`)?.addEventListener('click', () => downloadReferenceImage(reference.path, `scene_${String(number).padStart(2, '0')}.jpg`));
  });
  loadLocalImages(root);
}

