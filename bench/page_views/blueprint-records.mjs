// Blueprint records for the page benchmarks: a 40-scene Blueprint of about 150 KB and small ones
// to fill a list.
const text = (n, words) => Array.from({ length: words }, (_, i) => `word${(n * 7 + i) % 97}`).join(' ');
function scene(n) {
  return {
    scene_number: n, scene_type: `Scene type ${n}`, start_seconds: n * 1.5, end_seconds: n * 1.5 + 1.5, purpose: text(n, 20),
    visible_character_ids: ['host'], audio_segment_ids: [`seg-${n}`], asset_roles: ['product_image'], image_brief: text(n + 1, 40),
    image_prompt: text(n + 2, 60), generation_prompt: text(n + 3, 80), spoken_text: text(n + 4, 25), on_screen_text: text(n + 5, 6),
    visible_subjects: ['mug', 'hand'], environment: text(n + 6, 12), composition: text(n + 7, 12), framing: 'medium', lighting: text(n + 8, 10),
    visual_direction: text(n + 9, 30), camera_direction: text(n + 10, 20), editing_direction: text(n + 11, 20), audio_direction: text(n + 12, 15),
    persuasion_role: text(n + 13, 10), reference_note: text(n + 14, 10),
  };
}
const body = (title, scenes) => ({
  title, target_duration_seconds: 60, selected_format: { format_name: 'UGC', adaptation_reason: text(1, 30) },
  creative_direction: { tone: text(2, 20), pacing: text(3, 20) }, opening_hook: { line: text(4, 20) }, full_script: text(5, 400),
  cast: [{ character_id: 'host', role: 'Presenter', presence_type: 'on_camera' }],
  audio_timeline: Array.from({ length: scenes }, (_, i) => ({ start_seconds: i * 1.5, end_seconds: i * 1.5 + 1.5, speaker_id: 'host', delivery_mode: 'on_camera', text: text(i, 25), scene_number: i + 1 })),
  scenes: Array.from({ length: scenes }, (_, i) => scene(i + 1)), cta: { line: text(6, 10) },
  persuasion_plan: [{ mechanism: 'Proof', application: text(7, 20) }], asset_requirements: [text(8, 10)], production_checklist: [text(9, 10)],
  adaptation_notes: [text(10, 10)], uncertainties: [text(11, 10)],
});
export const blueprintRecord = (i, scenes) => ({
  blueprint_id: `bp-${i}`, created_at: new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString(), source_type: 'single_tessary',
  source_video_ids: [`v-${i % 50}`], source_video_names: [`Video ${i % 50}`], product_service_name: 'Mug', format_name: 'UGC', job_uuid: `job-${i}`,
  blueprint: body(`Blueprint ${i}`, scenes),
});
