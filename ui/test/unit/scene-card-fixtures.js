// Small guides for the scene build card tests: a self-shoot guide filmed by the user and a
// CapCut guide made with AI footage, each assembled into the workspace model the cards read.

import { buildSceneWorkspace } from '../../src/scene/scene-workspace.js';

const copy = (value) => JSON.parse(JSON.stringify(value));

// Scene 1: the host on camera; the host's second sentence starts there and ends as voiceover
// over scene 2 (a creator scene whose own speech is the narrator's voiceover, so it shares the
// host's take); scene 3 is product B-roll under the narrator; scene 4 is an end card without
// speech.
export const selfShootBlueprint = {
  blueprint: {
    aspect_ratio: '9:16',
    cast: [{ character_id: 'host', presence_type: 'visible_person', role: 'Host' }, { character_id: 'narrator', presence_type: 'voice_only', role: 'Narrator' }],
    scenes: [
      { scene_number: 1, title: 'Hook', start_seconds: 0, end_seconds: 4, visual_subject_type: 'person', visual_direction: 'Host at a desk', subject_actions: ['Look into the lens'] },
      { scene_number: 2, title: 'Walk in', start_seconds: 4, end_seconds: 8, visual_subject_type: 'person', visual_direction: 'Host walks into frame' },
      { scene_number: 3, title: 'Product', start_seconds: 8, end_seconds: 12, source_medium: 'product', image_strategy: { method: 'generate' }, visual_direction: 'Close-up of the bottle' },
      { scene_number: 4, title: 'End card', start_seconds: 12, end_seconds: 14, scene_type: 'end_card', visual_direction: 'Logo on white' },
    ],
    audio_timeline: [
      { segment_id: 'p1', speaker_id: 'host', text: 'Hello there.', start_seconds: 0, end_seconds: 2, scene_number: 1 },
      { segment_id: 'p2', speaker_id: 'host', text: 'This bottle keeps', start_seconds: 2, end_seconds: 4, scene_number: 1 },
      { segment_id: 'p2b', speaker_id: 'host', text: 'water cold all day.', start_seconds: 4, end_seconds: 6, scene_number: 2, delivery_mode: 'voiceover' },
      { segment_id: 'p3', speaker_id: 'narrator', text: 'Made from steel.', start_seconds: 6, end_seconds: 8, scene_number: 2 },
      { segment_id: 'p4', speaker_id: 'narrator', text: 'Try it today.', start_seconds: 8, end_seconds: 12, scene_number: 3 },
    ],
  },
};

export const selfShootGuide = (workspace) => ({
  production_guide_id: 'g-self',
  platform_key: 'self_shoot',
  name: 'Bottle video',
  guide: {},
  ...(workspace ? { scene_workspace: copy(workspace) } : {}),
});

// Scene 1: an avatar presenter; scene 2: generated B-roll; scene 3: a graphic.
export const aiBlueprint = {
  blueprint: {
    aspect_ratio: '16:9',
    cast: [{ character_id: 'host', presence_type: 'visible_person', role: 'Host', avatar_required: true }],
    scenes: [
      { scene_number: 1, title: 'Intro', start_seconds: 0, end_seconds: 3, visual_subject_type: 'person', visual_direction: 'Presenter smiles' },
      { scene_number: 2, title: 'Pour', start_seconds: 3, end_seconds: 6, source_medium: 'product', image_strategy: { method: 'generate' }, visual_direction: 'Water pours into the bottle', video_prompt: 'Slow pour, soft light' },
      { scene_number: 3, title: 'Logo', start_seconds: 6, end_seconds: 8, scene_type: 'title_card', visual_direction: 'Logo' },
    ],
    audio_timeline: [
      { segment_id: 'a1', speaker_id: 'host', text: 'Meet the bottle.', start_seconds: 0, end_seconds: 3, scene_number: 1, delivery_mode: 'on camera' },
    ],
  },
};

export const aiGuide = (extra = {}) => ({
  production_guide_id: 'g-ai',
  platform_key: 'capcut',
  name: 'AI bottle',
  guide: {},
  visual_preferences: { footage_mode: 'all_ai' },
  ...copy(extra),
});

export function selfShootModel(workspace) {
  return buildSceneWorkspace(selfShootGuide(workspace), copy(selfShootBlueprint), []);
}

export function aiModel(extra) {
  return buildSceneWorkspace(aiGuide(extra), copy(aiBlueprint), []);
}

export const sceneOf = (model, number) => model.scenes.find((scene) => scene.number === number);
