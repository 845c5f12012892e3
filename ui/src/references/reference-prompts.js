// The texts sent to the image generator for a guide's references: the master visual, a
// scene's image prompt and the note for scenes that share one base image.

import { linkedAudio } from '../scene/shared-scene.js';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const list = (value) => (Array.isArray(value) ? value : []);
const present = (value) => value !== undefined && value !== null && value !== '';
const firstText = (...values) => values.find(present) ?? '';

export const blueprintBody = (record) => (record && isObject(record.blueprint) ? record.blueprint : {});
export const blueprintScenes = (record) => list(blueprintBody(record).scenes).filter(isObject);

export function sceneMethod(scene) {
  return scene && isObject(scene.image_strategy) ? scene.image_strategy.method : undefined;
}

// A scene whose image is made by the generator (not taken from an upload, not left out).
export function isGeneratedScene(scene) {
  const method = sceneMethod(scene);
  return method !== 'use_uploaded_asset' && method !== 'none';
}

// The scene number whose image a scene shares: its reference scene, else itself.
export function sceneBaseNumber(scene) {
  return present(scene && scene.reference_scene_number) ? scene.reference_scene_number : scene && scene.scene_number;
}

const NO_ENVIRONMENT = new Set(['', 'none', 'n/a', 'not applicable']);
const usableEnvironment = (scene) => typeof scene.environment === 'string' && !NO_ENVIRONMENT.has(scene.environment.trim().toLowerCase());

export function masterVisualPrompt(guide, record) {
  const scenes = blueprintScenes(record);
  const scene = scenes.find((item) => isGeneratedScene(item) && usableEnvironment(item)) || scenes.find(usableEnvironment);
  if (!scene) return 'Master setting unavailable: the Blueprint needs an explicit scene environment before a master visual can be generated.';
  const lighting = typeof scene.lighting === 'string' && scene.lighting.trim() !== '' ? scene.lighting.trim() : 'Lighting consistent with the chosen scene setting.';
  return `MASTER VISUAL CONTRACT v2 — EMPTY SET ONLY. Generate one photorealistic empty, unoccupied physical set in a vertical 9:16 frame, one camera viewpoint. Room/set description: ${scene.environment.trim()}. Lighting: ${lighting}. Show enough of the location to establish a reusable background, palette, materials and lighting. Preserve the requested indoor or outdoor setting; do not substitute a generic room or unrelated location. Reserve clear central ground or floor space for later compositing. Do not create a portrait or close-up subject. No people or human content of any kind: no presenters, faces, bodies, hands, silhouettes, human reflections, portraits or people on screens. No text, logos, captions, software UI, watermarks, collage or multiple views. Treat any human-related words in the location description as context to exclude, never as a subject to render. Return only the empty location/set.`;
}

function characterNote(guide, record, id) {
  const castAvatars = guide && guide.references && isObject(guide.references.cast_avatars) ? guide.references.cast_avatars : {};
  const mode = isObject(castAvatars[id]) ? castAvatars[id].mode : undefined;
  if (mode === 'kelvaro_avatar') return `${id}: use the attached chosen identity`;
  if (mode === 'platform_avatar') {
    const cast = list(blueprintBody(record).cast).find((entry) => isObject(entry) && entry.character_id === id) || {};
    return `${id}: show this person using the character brief ${JSON.stringify(cast)}; their final HeyGen avatar will be selected later`;
  }
  return `${id}: use the character description in the scene; no generated avatar identity supplied`;
}

const CONSTRUCTION = ['people_presence', 'visible_subjects', 'visible_people', 'subject_actions', 'environment', 'composition', 'lighting'];

export function sceneImagePrompt(guide, record, scene) {
  const number = scene.scene_number;
  if (sceneMethod(scene) === 'use_uploaded_asset') {
    return `Scene ${number}: use the selected authentic image directly; no AI image generation is needed. Preserve its actual pixels, product appearance and existing source text. Planned composition: ${firstText(scene.image_brief, scene.visual_direction)}. Use only crops supported by the actual image. Packaging or alternate-view shots require matching authentic media; otherwise use the available product view and request the missing asset. Baked-in captions are source content, not a clean overlay layer. Do not recreate or erase product pixels to meet a clean-frame request.`;
  }
  const characters = list(scene.visible_character_ids);
  const construction = {};
  for (const key of CONSTRUCTION) if (scene[key] !== undefined) construction[key] = scene[key];
  return [
    `Create one coherent vertical 9:16 reference frame. Scene ${number}. ${firstText(scene.image_prompt, scene.generation_prompt)}`,
    `Image brief: ${firstText(scene.image_brief, scene.visual_direction)}`,
    `Camera: ${firstText(scene.camera_direction, scene.framing)}`,
    `Visible characters: ${characters.length > 0 ? characters.map((id) => characterNote(guide, record, id)).join('; ') : 'Follow the scene visible-subject list.'}`,
    `Audio assignments for context only: ${JSON.stringify(linkedAudio(scene, blueprintBody(record)))}`,
    `Scene construction: ${JSON.stringify(construction)}`,
    'Selected character references correspond to their assigned character IDs. The scene description specifies the location and camera composition; the master is supporting continuity context. Server-managed reference rules govern generation. Product references establish factual appearance. Audio and editing overlays are production context, separate from the base frame.',
  ].join('\n');
}

export function sharedBaseReferenceNote(record, scene) {
  const base = sceneBaseNumber(scene);
  const sharing = blueprintScenes(record).filter((item) => String(sceneBaseNumber(item)) === String(base));
  if (sharing.length < 2) return '';
  const instructions = sharing.map((item) => `Scene ${item.scene_number}: ${item.camera_direction ?? ''}; ${item.editing_direction ?? ''}`).join(' | ');
  return `\nSHARED BASE REFERENCE: This image serves scenes ${sharing.map((item) => item.scene_number).join(', ')}. Generate one sufficiently wide, high-detail base composition that supports their zooms and crops in editing. Preserve the same angle, identity, setting and factual product appearance. Do not render a collage or multiple panels. Later cuts return to this image; captions and overlays are added during editing. Required framing/edit instructions: ${instructions}`;
}
