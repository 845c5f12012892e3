import test from 'node:test';
import assert from 'node:assert/strict';
import {
  setupRecord, contextRecord, blueprintJobSource, presenterFits, presenterTraits, blueprintHasNoProduct,
} from '../../src/blueprints/blueprint-records.js';
import { blueprintDocument, sceneCopyText, fieldSectionText, listSectionText, selectedFormatText } from '../../src/blueprints/blueprint-document.js';
import { finishBlueprintJob } from '../../src/blueprints/blueprint-jobs.js';
import { sortBlueprints } from '../../src/blueprints/blueprints-list.js';
import { setupRefusal } from '../../src/blueprints/blueprint-setup.js';
import { resetPageState } from '../../src/common/state.js';
import { installFakeBridge } from './fake-bridge.js';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const video = { video_id: 'v1', display_name: '', original_filename: 'clip.mp4', duration_seconds: 30, tessary: { primary_format: { format_name: 'UGC Demo' }, shot_map: ['old'], hook: 'h' } };
const setupOf = (extra) => ({
  sourceType: 'single_tessary', videos: [video], comparisonId: null,
  products: [{ id: 4, name: 'Mug', type: 'product', images: [] }, { id: 5, name: 'Plumbing', type: 'service', images: [] }],
  formats: [{ id: 9, name: 'Talking head' }], selectedProductId: 4, selectedFormatId: null, avatarMode: 'auto', avatarDescription: '', ...extra,
});
const body = { title: 'B', selected_format: { format_name: 'From result' } };

test('the three ways of saving a finished job fill the record columns', () => {
  const cases = [
    {
      name: 'after setup with a product and the recommended format',
      record: setupRecord(setupOf(), 'job-1', body),
      expected: { source_type: 'single_tessary', source_video_ids: ['v1'], source_video_names: ['clip.mp4'], comparison_id: null, product_service_id: 4, product_service_mode: 'selected', product_service_name: 'Mug', format_id: null, format_name: 'From result', job_uuid: 'job-1', references: null },
    },
    {
      name: 'after setup with None and a chosen format',
      record: setupRecord(setupOf({ selectedProductId: 'none', selectedFormatId: 9 }), 'job-2', {}),
      expected: { product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: 9, format_name: 'Talking head' },
    },
    {
      name: 'after setup with a product that left the list',
      record: setupRecord(setupOf({ selectedProductId: 77 }), 'job-3', {}),
      expected: { product_service_name: 'Product/Service', format_name: 'Tessary recommended' },
    },
    {
      name: 'after resume, reusing the stored Blueprint of the job',
      record: contextRecord({
        context: { source_type: 'single_tessary', source_video: { video_id: 'v1', display_name: 'Clip' }, product_service_id: '4', product_name: 'Mug', format: { id: 9, name: 'Talking head' } },
        jobUuid: 'job-4', body, existing: { blueprint_id: 'kept', created_at: '2026-01-01T00:00:00Z', references: { a: 1 } },
      }),
      expected: { blueprint_id: 'kept', created_at: '2026-01-01T00:00:00Z', source_video_ids: ['v1'], source_video_names: ['Clip'], product_service_id: 4, product_service_mode: 'selected', format_id: 9, format_name: 'Talking head', references: { a: 1 } },
    },
    {
      name: 'after resume without a product or a format',
      record: contextRecord({ context: { source_videos: [{ video_id: '' , original_filename: 'a.mp4' }, { video_id: 'v2' }] }, jobUuid: 'job-5', body }),
      expected: { source_video_ids: ['v2'], source_video_names: ['a.mp4', 'Saved source'], product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: null, format_name: 'Tessary recommended', references: null },
    },
    {
      name: 'from the pending list, which falls back to the result format',
      record: contextRecord({ context: {}, jobUuid: 'job-6', body, job: { created_at: '2026-02-02 10:00:00' }, fromList: true }),
      expected: { created_at: '2026-02-02 10:00:00', format_name: 'From result', product_service_name: 'None' },
    },
  ];
  for (const { name, record, expected } of cases) {
    for (const [key, value] of Object.entries(expected)) assert.deepEqual(record[key], value, `${name}: ${key}`);
    assert.deepEqual(Object.keys(record), ['blueprint_id', 'created_at', 'source_type', 'source_video_ids', 'source_video_names', 'comparison_id', 'product_service_id', 'product_service_mode', 'product_service_name', 'format_id', 'format_name', 'job_uuid', 'blueprint', 'references'], name);
    if (!expected.blueprint_id) assert.match(record.blueprint_id, UUID, name);
    if (!expected.created_at) assert.ok(!Number.isNaN(Date.parse(record.created_at)), name);
  }
});

test('the job source carries the presenter choice and the production scene list', () => {
  const custom = blueprintJobSource(setupOf({ avatarMode: 'custom', avatarDescription: 'Chef in her 40s' }), () => ['scene list']);
  assert.deepEqual(Object.keys(custom), ['product_service_mode', 'avatar_selection', 'video', 'tessary']);
  assert.deepEqual(custom.avatar_selection, { mode: 'custom', custom_description: 'Chef in her 40s', tessary_presenter_reference: null });
  assert.deepEqual(custom.video, { video_id: 'v1', display_name: 'clip.mp4', duration_seconds: 30, analysis_job_uuid: null });
  assert.deepEqual(custom.tessary, { primary_format: { format_name: 'UGC Demo' }, shot_map: ['scene list'], hook: 'h' });
  assert.equal(video.tessary.shot_map[0], 'old', 'the stored Tessary is not changed');
  const inspired = blueprintJobSource(setupOf({ selectedProductId: 'none', avatarMode: 'tessary_inspired', videos: [{ ...video, tessary: { avatar_details: { age_range: '30s', wardrobe: '', style_notes: 'calm' } } }] }), () => []);
  assert.equal(inspired.product_service_mode, 'none');
  assert.equal(inspired.avatar_selection.tessary_presenter_reference, 'Age Range: 30s · Style Notes: calm');
  assert.equal(presenterTraits([{ tessary: { avatar_details: 'A chef' } }, { tessary: { avatar_details: { tone: 'warm' } } }]), 'A chef | Tone: warm');
  assert.equal(presenterFits([video]), true);
  assert.equal(presenterFits([{ tessary: { primary_format: { format_name: 'Listicle' } } }]), false);
  assert.equal(presenterFits([{ tessary: { visual_analysis: { people_shown: true } } }]), true);
  assert.equal(blueprintHasNoProduct({ blueprint: { product_service_mode: 'none' } }), true);
});

test('setup refuses a product without a photo and a blank presenter description', () => {
  const cases = [
    [setupOf(), 'This Product needs a Product Image before a Blueprint can be created. Add one in Products & Services, then refresh this screen. Services do not require a Product Image.'],
    [setupOf({ selectedProductId: 5 }), null],
    [setupOf({ selectedProductId: 'none', avatarMode: 'custom', avatarDescription: '  ' }), 'Describe the presenter or choose another Avatar / Presenter option.'],
    [setupOf({ selectedProductId: 'none', avatarMode: 'custom', avatarDescription: 'A chef' }), null],
  ];
  for (const [setup, expected] of cases) assert.equal(setupRefusal(setup), expected);
});

test('two followers of one completed job leave one record', async () => {
  resetPageState();
  const stored = [];
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  const bridge = installFakeBridge({
    list_local_blueprints: () => stored.slice(),
    async blueprint_job_result() { await gate; return { blueprint: { title: 'Done' } }; },
    save_local_blueprint: ({ blueprint }) => { stored.unshift(blueprint); return { ok: true }; },
  });
  const make = (body) => setupRecord(setupOf(), 'job-7', body);
  const first = finishBlueprintJob('job-7', make);
  const second = finishBlueprintJob('job-7', make);
  release();
  const [a, b] = await Promise.all([first, second]);
  assert.equal(a, b);
  assert.equal(stored.length, 1);
  assert.equal(bridge.calls.filter((call) => call.cmd === 'blueprint_job_result').length, 1);
  // A follower that starts later reads the stored record instead of saving a second one.
  const other = 'job-8';
  stored.unshift({ ...stored[0], blueprint_id: 'earlier', job_uuid: other });
  const found = await finishBlueprintJob(other, make);
  assert.equal(found.blueprint_id, 'earlier');
  assert.equal(stored.length, 2);
});

test('Blueprints sort by stored time; a missing time is the oldest; ties keep list order', () => {
  const list = [
    { blueprint_id: 'a', created_at: '2026-03-01 10:00:00' },
    { blueprint_id: 'b' },
    { blueprint_id: 'c', created_at: '2026-03-01T10:00:00Z' },
    { blueprint_id: 'd', created_at: '2026-04-01T00:00:00+02:00' },
  ];
  assert.deepEqual(sortBlueprints(list, 'newest').map((item) => item.blueprint_id), ['d', 'a', 'c', 'b']);
  assert.deepEqual(sortBlueprints(list, 'oldest').map((item) => item.blueprint_id), ['b', 'a', 'c', 'd']);
});

test('the Blueprint document and its copy texts', () => {
  const record = {
    blueprint_id: 'bp', created_at: 't', source_type: 'single_tessary', product_service_name: 'Mug', format_name: 'F',
    blueprint: {
      title: '', full_script: 'Hi.', scenes: [{ scene_number: 1, spoken_text: 'Hi.', start_seconds: 0, end_seconds: 2.5 }],
      creative_direction: { tone: 'warm', hooks: ['a', 'b'], palette: { primary: 'red', empty: '' }, none: null },
      selected_format: { format_name: 'UGC', adaptation_reason: 'Fits' }, extra: 1,
    },
  };
  const doc = blueprintDocument(record);
  assert.deepEqual(Object.keys(doc), ['blueprint_id', 'title', 'created_at', 'source_type', 'source_video_names', 'product_service_name', 'format_name', 'target_duration_seconds', 'selected_format', 'creative_direction', 'cast', 'audio_timeline', 'recording_sections', 'review_notes', 'asset_plan', 'avatar_plan', 'opening_hook', 'full_script', 'scenes', 'cta', 'persuasion_plan', 'asset_requirements', 'production_checklist', 'adaptation_notes', 'screenshot_reference_recommendations', 'uncertainties']);
  assert.equal(doc.title, 'Video Blueprint');
  assert.deepEqual(doc.source_video_names, []);
  assert.equal(doc.target_duration_seconds, null);
  assert.equal(doc.cta, null);
  assert.deepEqual(doc.scenes[0].asset_reference_names, []);
  assert.equal(doc.recording_sections.length, 1);
  assert.equal(doc.recording_sections[0].script, 'Hi.');
  assert.equal(fieldSectionText('Creative Direction', record.blueprint.creative_direction), 'Creative Direction\nTone: warm\nHooks: a, b\nPalette — Primary: red');
  assert.equal(listSectionText('Uncertainties', ['x', { y: 1 }]), 'Uncertainties\n- x\n- {"y":1}');
  assert.equal(selectedFormatText(record), 'Selected Format\nUGC\nFits');
  assert.equal(sceneCopyText({ scene_type: 'Hook', start_seconds: 0, end_seconds: 2.5, purpose: 'Grab', spoken_text: 'Hi.', visual_direction: 'V', generation_prompt: 'P' }),
    'Hook (0:00.0–0:02.5)\nPurpose: Grab\nSpoken: Hi.\nVisual: V\nCamera: \nEditing: \nAudio: \nGeneration prompt: P');
});
