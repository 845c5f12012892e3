import test from 'node:test';
import assert from 'node:assert/strict';
import { PageState, resetPageState } from '../../src/common/state.js';
import {
  buildGuideDocument, guideScenePlan, guideScriptRows, sceneTimeRange,
} from '../../src/guides/guide-document.js';
import { recordMyselfGuideData, RECORD_MYSELF_CHECKS } from '../../src/guides/record-myself-data.js';
import { guideExportImages, referenceExportPath } from '../../src/guides/guide-exports.js';
import { guideDestinationLabel, guideDisplayName, selectedGuideReferences } from '../../src/guides/guide-lookups.js';
import { guidePresenterMode } from '../../src/guides/guide-lookups.js';
import { heygenGuideData, withAttachedFileMap } from '../../src/heygen/heygen-guide-data.js';
import { groupProductionGuides } from '../../src/production/guides-list.js';

const blueprintRecord = (scenes, extra = {}) => ({
  blueprint_id: 'b1',
  blueprint: {
    scenes,
    creative_direction: { core_concept: 'Show the mug', tone: 'Warm', visual_language: 'Soft daylight', audio_direction: 'Quiet room' },
    avatar_plan: { setting: 'Kitchen', wardrobe: 'Apron', used: false },
    cast: [{ character_id: 'host', presence_type: 'visible_person' }, { character_id: 'vo', name: 'Narrator', presence_type: 'voice_only' }],
    selected_format: { format_name: 'UGC demo' },
    ...extra,
  },
});

test('scene times: seconds in clock form, time texts with one spaced dash, else the position', () => {
  const cases = [
    [{ start_seconds: 65.25, end_seconds: 70 }, 0, '01:05.3 - 01:10.0'],
    [{ start_seconds: -2, end_seconds: 59.97 }, 0, '00:00.0 - 01:00.0'],
    [{ start_seconds: 3, end_seconds: '7' }, 1, 'Scene 2'],
    [{ time: ' 0:03–0:07 ' }, 0, '0:03 - 0:07'],
    [{ timing: '0:03 — 0:07 - 0:09' }, 0, '0:03 - 0:07 - 0:09'],
    [{}, 3, 'Scene 4'],
    [null, 0, 'Scene 1'],
  ];
  for (const [scene, position, expected] of cases) assert.equal(sceneTimeRange(scene, position), expected, JSON.stringify(scene));
});

test('script rows run to the longer list and fall back from the flow to the Blueprint scenes', () => {
  resetPageState();
  const scenes = ['Hook', 'Demo', 'Proof', 'CTA'].map((type, i) => ({
    scene_type: type, start_seconds: i * 2, end_seconds: i * 2 + 2, spoken_text: `Line ${i + 1}`,
    editing_overlays: i === 0 ? [{ kind: 'caption', content: 'Hot', instructions: 'Top third' }] : [],
  }));
  PageState.blueprints = [blueprintRecord(scenes)];
  const guide = { blueprint_id: 'b1', guide_type: 'ai_platform', guide: { scene_flow: [{ scene_label: 'Open', what_to_say: 'Hello', on_screen_text: '', edit_notes: 'Cut fast', time: '0:00-0:01' }] } };
  const rows = guideScriptRows(guide);
  assert.deepEqual(rows.map((row) => row.type), ['Open', 'Demo', 'Proof', 'CTA']);
  assert.deepEqual(rows.map((row) => row.script), ['Hello', 'Line 2', 'Line 3', 'Line 4']);
  // The flow's empty on-screen text stands; the flow's time text does not beat the seconds.
  assert.equal(rows[0].on_screen_text, '');
  assert.equal(rows[0].timeframe, '00:00.0 - 00:02.0');
  assert.equal(rows[0].transition_notes, 'Cut fast\nExact caption: Hot. Top third');
  const document = buildGuideDocument(guide);
  assert.equal(document.full_script, 'Hello\n\nLine 2\n\nLine 3\n\nLine 4');
  assert.equal(document.title, 'Production Guide');
  assert.equal(document.product_service_name, 'Product / Service');
  assert.equal(document.guide_type, 'AI Platform');
  assert.deepEqual(document.creative_direction, { core_concept: 'Show the mug', preparation: '', tone: 'Warm', pacing: '', visual_language: 'Soft daylight', audio_direction: 'Quiet room' });
  assert.equal(document.speaker_plan.use_avatar, 'No');
  assert.deepEqual(document.assets_to_upload.map((asset) => asset.name), ['production-guide.pdf']);
});

test('scene plan: shared stored images take the smaller scene number; choices and export names follow the references', () => {
  resetPageState();
  const guide = {
    blueprint_id: 'gone', guide_type: 'ai_platform',
    _blueprint_record: blueprintRecord([{ scene_type: 'A' }, { scene_type: 'B' }, { scene_type: 'C' }]),
    guide: { scene_plan: [] },
    references: {
      scene_images: [{ scene_number: 2, path: '/s/shared.png' }, { scene_number: 3, path: '/s/shared.png' }, { scene_number: 1, path: '/s/one.jpg' }],
      scene_choices: { 1: 'skip', 2: 'generate' },
    },
  };
  const plan = guideScenePlan(guide);
  assert.deepEqual(plan.map((scene) => scene.reference_scene_number), [1, 2, 2]);
  assert.deepEqual(plan.map((scene) => scene.image_choice), ['skip', 'generate', 'skip']);
  assert.deepEqual(plan.map((scene) => scene.reference_filename), ['', 'scenes/scene-02/reference.png', 'scenes/scene-03/reference.png']);
  assert.deepEqual(plan.map((scene) => scene.title), ['A', 'B', 'C']);
});

test('Record Myself data: fallbacks through the guide, the Blueprint and the overlaid directions', () => {
  resetPageState();
  PageState.blueprints = [blueprintRecord([{ scene_type: 'Hook', start_seconds: 65.25, end_seconds: 70, spoken_text: 'Hi' }])];
  const bare = { blueprint_id: 'b1', guide_type: 'self_shoot', guide: { final_checks: ['Ignored'] } };
  const data = recordMyselfGuideData(bare);
  assert.equal(data.summary, 'Prepare, record the scenes, use the full script, then complete the quick edit checklist.');
  assert.equal(data.goal, 'Show the mug');
  assert.deepEqual(data.overview, { target_audience: '', target_duration: '', aspect_ratio: '9:16 portrait', format: 'UGC demo', tone: 'Warm' });
  assert.deepEqual(data.pre, { background: 'Kitchen', clothing: 'Apron', lighting: '', audio: 'Quiet room', props_and_product: '' });
  assert.deepEqual(data.preparation, { location: 'Kitchen', props_and_product: '', equipment: '', people: 'host' });
  assert.deepEqual(data.checks, [...RECORD_MYSELF_CHECKS]);
  assert.equal(data.scenes[0].time, '01:05.3 - 01:10.0');
  assert.equal(data.scenes[0].scene_label, 'Hook');
  assert.equal(data.full_script, 'Hi');

  const full = {
    ...bare,
    guide: {
      video_goal: 'Sell mugs', overall_creative_direction: { tone: 'Bold' },
      pre_record: { lighting: 'Ring light', audio: 'Lav mic' },
      scene_flow: [{ scene_label: 'Open', what_to_say: 'Hey', b_roll_needed: 'yes' }],
    },
  };
  const overlaid = recordMyselfGuideData(full);
  assert.equal(overlaid.overview.tone, 'Bold');
  assert.equal(overlaid.preparation.equipment, 'Ring light Lav mic');
  assert.equal(overlaid.scenes[0].b_roll_needed, false, 'only true is true');
  assert.equal(overlaid.scenes[0].time, '01:05.3 - 01:10.0', 'the Blueprint scene gives the time');
  const document = buildGuideDocument(full);
  assert.equal(document.guide_type, 'Record Myself');
  assert.equal(document.creative_direction.core_concept, 'Sell mugs');
  assert.equal(document.creative_direction.preparation, 'Location: Kitchen\nProps And Product: \nEquipment: Ring light Lav mic\nPeople: host');

  PageState.blueprints = [];
  const alone = recordMyselfGuideData({ guide_type: 'self_shoot', guide: {} });
  assert.equal(alone.preparation.people, 'No additional visible people specified; follow the scene plan.');
  assert.deepEqual(alone.scenes, []);
});

test('lookups: labels, names, presenter modes and the selected references in their order', () => {
  const labels = [
    [{ guide_type: 'self_shoot', platform_name: 'X' }, 'Record Myself'], [{ platform_name: 'Custom', platform_key: 'heygen' }, 'Custom'],
    [{ platform_key: 'invideo' }, 'InVideo AI'], [{ platform_key: 'other' }, 'AI Platform'], [{ platform_key: 'toString' }, 'AI Platform'],
  ];
  for (const [guide, label] of labels) assert.equal(guideDestinationLabel(guide), label);
  assert.equal(guideDisplayName({ name: '', blueprint_title: '  ' }), 'Production Guide');
  assert.equal(guideDisplayName({ name: ' Mine ' }), 'Mine');
  assert.equal(guidePresenterMode({ guide_type: 'self_shoot' }), 'self');
  assert.equal(guidePresenterMode({ guide_type: 'ai_platform' }), 'no_avatar');

  const guide = {
    creation_entry_point: 'create_production_guide',
    references: {
      cast_avatars: { host: { mode: 'kelvaro_avatar', selected: { path: '/a/host.webp' } }, guest: { mode: 'platform_avatar', selected: { path: '/a/g.jpg' } } },
      master_visual: { path: '/m/master.PNG' }, master_choice: 'generate',
      scene_images: [{ scene_number: 4, path: '/s/4.jpg' }, { scene_number: 2, path: '/s/2.jpg' }, { scene_number: 3, path: '/s/3.jpg' }, { scene_number: 5 }],
      scene_choices: { 3: 'skip' }, scene_stale: { 4: true },
    },
  };
  const selected = selectedGuideReferences(guide);
  assert.deepEqual(selected.map((entry) => entry.label), ['Avatar host', 'Master Visual Reference', 'Scene 2 Reference']);
  assert.deepEqual(selected.map(referenceExportPath), ['avatars/presenter_01.webp', 'master/master-visual-reference.png', 'scenes/scene-02/reference.jpg']);
  assert.deepEqual(guideExportImages([...selected, { kind: 'product', filename: 'mug.front.png', data_url: 'data:image/png;base64,AA' }]).at(-1),
    { data_url: 'data:image/png;base64,AA', label: 'mug.front', zip_path: 'mug.front.png' });
  // Another mode with no chosen image gives no avatar, and the older presenter only counts without characters.
  const legacy = { references: { avatar_candidates: [{ job_uuid: 'j', index: 1, path: '/a/1.jpg' }], selected_avatar_job: 'j', selected_avatar_index: 1 } };
  assert.deepEqual(selectedGuideReferences(legacy).map((entry) => [entry.label, entry.presenter_number]), [['Selected Avatar', 1]]);
  legacy.references.cast_avatars = { host: { mode: 'platform_avatar' } };
  assert.deepEqual(selectedGuideReferences(legacy), []);
});

test('HeyGen data: prompts per character and the attached-file map', () => {
  resetPageState();
  const guide = {
    guide_type: 'ai_platform', platform_key: 'heygen',
    guide: { character_prompts: [{ character_id: 'host', role: 'Lead', avatar_prompt: 'Tall', voice_prompt: '' }], platform_prompt: ' Go ' },
    references: { master_visual: { path: '/m.jpg' } },
  };
  const data = heygenGuideData(guide);
  assert.equal(data.avatar_prompt, 'host — Lead\nTall');
  assert.equal(data.platform_url, 'https://app.heygen.com/home/video-agent');
  const mapped = withAttachedFileMap(data, selectedGuideReferences(guide), [{ filename: 'mug.png', asset_role: 'product', scene_numbers: [1, 3] }]);
  assert.deepEqual(mapped.files.map((file) => file.name), ['production-guide.pdf', 'mug.png', 'master/master-visual-reference.jpg']);
  assert.ok(mapped.prompt.startsWith('Go\n\nEXACT ATTACHED-FILE MAP — USE THESE FILENAMES LITERALLY:\n- `production-guide.pdf`: '));
  assert.match(mapped.prompt, /- `mug.png`: Factual product source only for scenes 1, 3\. /);
});

test('guide groups: by Blueprint, type and platform; newest first or oldest first; ties keep their order', () => {
  const g = (id, blueprint, type, platform, created) => ({ production_guide_id: id, blueprint_id: blueprint, guide_type: type, platform_key: platform, created_at: created });
  const guides = [
    g('r1', 'b1', 'self_shoot', undefined, '2026-12-01 10:00:00'),
    g('c1', 'b1', 'ai_platform', 'capcut', '2026-12-03T10:00:00Z'),
    g('r2', 'b1', 'self_shoot', null, '2026-12-05T10:00:00Z'),
    g('a1', 'b1', 'ai_platform', undefined, '2026-12-02T10:00:00Z'),
    g('r3', 'b1', 'self_shoot', '', 'not a time'),
    g('x1', 'b2', 'ai_platform', 'capcut', '2026-12-03T10:00:00Z'),
  ];
  const newest = groupProductionGuides(guides, 'newest');
  assert.deepEqual(newest.map((group) => [group.latest.production_guide_id, group.guides.length]), [['r2', 3], ['c1', 1], ['x1', 1], ['a1', 1]]);
  assert.deepEqual(newest[0].guides.map((guide) => guide.production_guide_id), ['r2', 'r1', 'r3']);
  assert.deepEqual(groupProductionGuides(guides, 'oldest').map((group) => group.latest.production_guide_id), ['a1', 'c1', 'x1', 'r2']);
  assert.deepEqual(groupProductionGuides(null), []);
});
