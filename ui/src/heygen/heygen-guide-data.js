// The HeyGen guide data and its attached-file map: the prompts, overview and files a HeyGen
// guide hands to the platform, with the exact file names the platform must use.

import { guideSources } from '../guides/guide-sources.js';
import { guideScenePlan, guideFullScript, exactOnScreenText } from '../guides/guide-document.js';
import { guideAssetsToUpload, labelNumber, referenceExportPath } from '../guides/guide-exports.js';
import { asText, firstText, isObject, listOf, objectOr, overlay } from '../guides/guide-values.js';

function characterPrompts(G, key) {
  return listOf(G.character_prompts)
    .filter((entry) => isObject(entry) && firstText(entry[key]) !== '')
    .map((entry) => `${asText(entry.character_id)}${firstText(entry.role) ? ` — ${asText(entry.role)}` : ''}\n${asText(entry[key])}`)
    .join('\n\n');
}

export function heygenGuideData(guide) {
  const { G, B, C, S, O } = guideSources(guide);
  const presenterDirection = objectOr(G.presenter_direction);
  const hasCharacters = listOf(G.character_prompts).length > 0;
  const scenes = guideScenePlan(guide);
  return {
    avatar_prompt: hasCharacters ? characterPrompts(G, 'avatar_prompt') : asText(G.avatar_prompt),
    voice_prompt: (hasCharacters ? characterPrompts(G, 'voice_prompt') : '')
      || firstText(G.voice_prompt, presenterDirection.voice_direction, S.voice_direction),
    instructions: firstText(G.platform_instructions, G.heygen_instructions, G.platform_prompt),
    prompt: asText(G.platform_prompt),
    overview: {
      objective: firstText(O.objective, C.core_concept),
      target_audience: firstText(O.target_audience, B.target_audience),
      target_duration: firstText(O.target_duration, B.target_duration),
      aspect_ratio: firstText(O.aspect_ratio) || '9:16 portrait',
      format: firstText(O.format, objectOr(B.selected_format).format_name),
      tone: firstText(O.tone, C.tone),
      visual_style: firstText(O.visual_style, C.visual_language),
      continuity: firstText(O.continuity, S.continuity_notes),
    },
    presenter: overlay(S, presenterDirection),
    master_visual_direction: firstText(G.master_visual_direction, C.visual_language),
    scenes,
    full_script: (firstText(G.full_script) || guideFullScript(guide, scenes)).trim(),
    exact_on_screen_text: exactOnScreenText(guide, scenes),
    settings: listOf(G.recommended_settings),
    checks: listOf(G.final_checks),
    assets: guideAssetsToUpload(guide),
    estimated_setup_time: firstText(G.estimated_setup_time) || '15–25 minutes plus media preparation',
    quick_start_summary: firstText(G.quick_start_summary) || 'Complete the four steps below, then use the detailed guide when you need scene-level direction.',
    platform_url: firstText(G.platform_url) || 'https://app.heygen.com/home/video-agent',
  };
}

export function heygenAttachedFiles(references, productSources) {
  const refs = listOf(references);
  const files = [{
    name: 'production-guide.pdf',
    use: 'Controlling source for the complete production plan, exact scene order and timing, exact spoken content, audio, approved on-screen text, continuity, and CTA.',
  }];
  for (const reference of refs.filter((entry) => entry && entry.kind === 'avatar')) {
    files.push({ name: referenceExportPath(reference), use: `Identity and wardrobe for ${reference.character_id || 'presenter'} only, in scenes listing that character ID.` });
  }
  for (const source of listOf(productSources).filter(Boolean)) {
    files.push({
      name: asText(source.filename),
      use: `Factual ${asText(source.asset_role)} source only for scenes ${listOf(source.scene_numbers).join(', ')}. Preserve authentic appearance; apply exact logos as editing overlays.`,
    });
  }
  for (const reference of refs.filter((entry) => entry && entry.kind === 'master')) {
    files.push({ name: referenceExportPath(reference), use: 'Overall environment, lighting, framing, and visual style only.' });
  }
  const scenes = refs.filter((entry) => entry && entry.kind === 'scene').sort((a, b) => labelNumber(a) - labelNumber(b));
  for (const reference of scenes) {
    files.push({
      name: referenceExportPath(reference),
      use: `Composition and staging for Scene ${labelNumber(reference)} only; never product identity, presenter identity, voice, claims, script, or text.`,
    });
  }
  return files;
}

export function withAttachedFileMap(data, references, productSources) {
  const files = heygenAttachedFiles(references, productSources);
  const block = [
    '',
    'EXACT ATTACHED-FILE MAP — USE THESE FILENAMES LITERALLY:',
    ...files.map((file) => `- \`${file.name}\`: ${file.use}`),
    '',
    'Do not substitute one attached file for another. A scene-reference file applies only to its same-numbered scene. If a file is not listed above, do not assume it was supplied.',
  ].join('\n');
  const source = objectOr(data);
  return {
    // The block's first line is empty, so it stands apart from the text it follows.
    instructions: `${asText(source.instructions).trim()}\n${block}`,
    prompt: `${asText(source.prompt).trim()}\n${block}`,
    files,
  };
}
