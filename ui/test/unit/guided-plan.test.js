import test from 'node:test';
import assert from 'node:assert/strict';
import { requestPlanQuote } from '../../src/library/plan-quote.js';
import { guidedBlueprintRecord, guidedGuideRecord, nextVersionNumber, guidedBlueprintSource } from '../../src/blueprints/guided-records.js';
import { startRefusal, sourceComplete, productComplete, durationRefusal, rememberedEditor, planOptions } from '../../src/guided/plan-form.js';
import { installFakeBridge } from './fake-bridge.js';
import { memoryStorage } from './fake-bridge.js';

test('the plan quote sends its settings and refuses invalid or uncovered plans', async () => {
  const bridge = installFakeBridge({ quote_video_plan: { ok: true, covered: true, required_credits: 12 } });
  const quote = await requestPlanQuote('abc', 'capcut', { presenter: 'self', master: 1, scenes: true }, { sceneCount: 5 });
  assert.equal(quote.required_credits, 12);
  assert.deepEqual(bridge.calls[0].args, { durationSeconds: 0, platformKey: 'capcut', presenter: 'self', masterVisual: true, sceneReferences: true, sceneCount: 5, includeAnalysis: true, includeBlueprint: true, reuseAvatar: false, includeGuide: true, avatarOptionCount: 0 });
  await requestPlanQuote(30, 'self_shoot', { presenter: 'no_avatar' }, { includeAnalysis: false });
  assert.equal(bridge.calls[1].args.sceneCount, 0, 'no scene count without scene references');
  const refusals = [
    [{ ok: false, message: 'Unknown platform.' }, 'Unknown platform.'],
    [{ ok: false }, 'Preparation settings could not be validated. Reopen preparation; this is not a credit shortage.'],
    [{ ok: true, covered: false, required_credits: '50', balance_credits: 10, shortfall_credits: 40 }, 'The selected work needs about 50 credits. Your balance is 10; the shortfall is 40. Reused, uploaded, and skipped images do not incur image-generation charges.'],
    [{ ok: true }, 'The selected work needs about 0 credits. Your balance is 0; the shortfall is 0. Reused, uploaded, and skipped images do not incur image-generation charges.'],
  ];
  for (const [answer, message] of refusals) {
    bridge.handlers.quote_video_plan = answer;
    await assert.rejects(requestPlanQuote(10, 'capcut', {}), { message }, JSON.stringify(answer));
  }
});

test('Start refuses in order: no source, several addresses, a pending product address, no product', () => {
  const base = { url: '', localPath: null, existingVideoId: '', productId: 'none', productUrl: '', importedProductUrl: '', importedProductId: '' };
  const cases = [
    [{ ...base, productId: '' }, 'Paste one source video URL or upload one video.'],
    [{ ...base, url: 'https://a.example/1 https://a.example/2', productUrl: 'https://shop.example/x' }, 'Create Production Guide accepts one URL at a time. Use Import Videos for bulk URLs.'],
    [{ ...base, url: 'https://a.example/1', productUrl: 'https://shop.example/x', productId: '' }, 'Use Import and review to save the Product / Service URL first, or clear it to use the selected product.'],
    [{ ...base, localPath: '/v.mp4', productUrl: 'https://shop.example/x', importedProductUrl: 'https://shop.example/x', importedProductId: '7', productId: '8' }, 'Use Import and review to save the Product / Service URL first, or clear it to use the selected product.'],
    [{ ...base, existingVideoId: 'v1', productId: '' }, 'Select a Product / Service or None.'],
    [{ ...base, existingVideoId: 'v1', productUrl: 'https://shop.example/x', importedProductUrl: 'https://shop.example/x', importedProductId: '7', productId: '7' }, null],
  ];
  for (const [draft, expected] of cases) assert.equal(startRefusal(draft), expected, JSON.stringify(draft));
  assert.equal(sourceComplete({ ...base, sourceMethod: 'url', url: ' https://a.example/1 ' }), true);
  assert.equal(sourceComplete({ ...base, sourceMethod: 'upload' }), false);
  assert.equal(productComplete({ ...base, productMethod: 'existing', productId: '' }), false);
  const durations = [[180, null], [180.5, 'Create Production Guide requires a video with a known duration of 180 seconds or less.'], [0, 'Create Production Guide requires a video with a known duration of 180 seconds or less.'], [NaN, 'Create Production Guide requires a video with a known duration of 180 seconds or less.']];
  for (const [seconds, expected] of durations) assert.equal(durationRefusal(seconds), expected, String(seconds));
});

test('the remembered destination is read per account and anything unknown is CapCut', () => {
  const storage = memoryStorage();
  const state = { bootstrap: { account: { id: 'AB7', email: 'a@x' } }, auth: null };
  assert.equal(rememberedEditor(state, storage), 'capcut');
  storage.setItem('kv_reverse_preferences_v1:ab7', '{"editor":"self_shoot"}');
  assert.equal(rememberedEditor(state, storage), 'self_shoot');
  storage.setItem('kv_reverse_preferences_v1:ab7', '{"editor":"heygen"}');
  assert.equal(rememberedEditor(state, storage), 'capcut');
  storage.setItem('kv_reverse_preferences_v1:local', '{"editor":"self_shoot"}');
  assert.equal(rememberedEditor({ bootstrap: null, auth: null }, storage), 'self_shoot');
  assert.deepEqual(planOptions('self_shoot'), { footage_mode: 'record_myself', presenter: 'self', master: false, scenes: false });
});

test('the run saves its Blueprint and guide records as the plan says', () => {
  const video = { video_id: 'v1', display_name: '', original_filename: 'ref.mp4', duration_seconds: 40, tessary: { shot_map: [1], a: 1 } };
  const blueprint = guidedBlueprintRecord({ video, productId: 7, product: { name: 'Mug' }, format: null, jobUuid: 'bj', body: { title: 'T', selected_format: { format_name: 'R' } } });
  assert.deepEqual({ ...blueprint, blueprint_id: 'x', created_at: 'y' }, {
    blueprint_id: 'x', created_at: 'y', source_type: 'single_tessary', source_video_ids: ['v1'], source_video_names: ['ref.mp4'], comparison_id: null,
    product_service_id: 7, product_service_mode: 'selected', product_service_name: 'Mug', format_id: null, format_name: 'R', job_uuid: 'bj',
    blueprint: { title: 'T', selected_format: { format_name: 'R' } }, references: null,
  });
  const none = guidedBlueprintRecord({ video, productId: 'none', product: null, format: { id: '3', name: 'UGC' }, jobUuid: 'bj', body: {} });
  assert.deepEqual([none.product_service_id, none.product_service_mode, none.product_service_name, none.format_id, none.format_name], [null, 'none', 'None', 3, 'UGC']);
  assert.deepEqual(guidedBlueprintSource({ video, productId: 'none', options: { footage_mode: 'record_myself' } }, () => ['list']).tessary, { shot_map: ['list'], a: 1 });

  const options = { scenes: false };
  const other = guidedGuideRecord({ platform: 'self_shoot', options, blueprint: none, result: { production_guide: { s: 1 } }, jobUuid: 'gj', guides: [] });
  assert.deepEqual([other.guide_type, other.platform_key, other.platform_name, other.blueprint_title, other.version_number, other.creation_entry_point], ['self_shoot', null, null, 'Production Guide', 1, null]);
  assert.deepEqual(other.guide, { s: 1 });
  assert.deepEqual(other.visual_preferences, { footage_mode: null, presenter: 'self', master_visual: false, scene_references: false, avatar_source: 'regenerate' });
  assert.deepEqual(other.references, { avatar_candidates: [], selected_avatar_job: null, selected_avatar_index: 0, master_visual: null, scene_images: [] });
  assert.match(other.production_guide_id, /^[0-9a-f-]{36}$/);
  const capcut = guidedGuideRecord({ platform: 'capcut', options: { scenes: true }, blueprint, result: { production_guide_id: 'g9' }, jobUuid: 'gj', guides: [] });
  assert.deepEqual([capcut.production_guide_id, capcut.guide_type, capcut.platform_key, capcut.platform_name, capcut.blueprint_title], ['g9', 'ai_platform', 'capcut', 'CapCut', 'T']);
  assert.deepEqual([capcut.visual_preparation_status, capcut.visual_preparation_stage, capcut.visual_preparation_error], ['complete', 'complete', null]);
  assert.equal(capcut._blueprint_record, blueprint);
});

test('version numbers count the guides of the same Blueprint, type and platform', () => {
  const guides = [
    { blueprint_id: 'b', guide_type: 'ai_platform', platform_key: 'capcut' },
    { blueprint_id: 'b', guide_type: 'ai_platform', platform_key: 'heygen' },
    { blueprint_id: 'b', guide_type: 'self_shoot' },
    { blueprint_id: 'c', guide_type: 'ai_platform', platform_key: 'capcut' },
  ];
  const cases = [['b', 'ai_platform', 'capcut', 2], ['b', 'self_shoot', null, 2], ['b', 'self_shoot', undefined, 2], ['b', 'ai_platform', 'arcads', 1], ['z', 'ai_platform', 'capcut', 1]];
  for (const [blueprintId, type, key, expected] of cases) assert.equal(nextVersionNumber(guides, blueprintId, type, key), expected, `${blueprintId} ${type} ${key}`);
});
