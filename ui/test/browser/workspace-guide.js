// A small recorded CapCut guide for the workspace page tests: a host on camera in scene 1, a
// product B-roll in scene 2 and a graphic in scene 3.

export const BLUEPRINT = {
  blueprint: {
    aspect_ratio: '16:9',
    cast: [{ character_id: 'host', presence_type: 'visible_person' }],
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 4, visual_subject_type: 'person', visual_direction: 'Host at a desk' },
      { scene_number: 2, start_seconds: 4, end_seconds: 8, source_medium: 'product', image_strategy: { method: 'generate' } },
      { scene_number: 3, start_seconds: 8, end_seconds: 10, source_medium: 'graphic', visual_subject_type: 'graphic' },
    ],
    audio_timeline: [{ segment_id: 'p1', speaker_id: 'host', text: 'Hello there. This product works well.', start_seconds: 0, end_seconds: 6 }],
  },
};

export const guideRecord = (extra = {}) => ({
  production_guide_id: 'g1',
  platform_key: 'capcut',
  name: 'Desk <b>tour</b>',
  guide: {},
  visual_preferences: { footage_mode: 'record_myself' },
  capcut: { job: { job_uuid: 'j1', status: 'completed', result: {} }, images_ready: true },
  local_media_job: { job_uuid: 'j0' },
  ...extra,
});
