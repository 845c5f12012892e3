import test from 'node:test';
import assert from 'node:assert/strict';
import { renderAssignedAudio, assignedSpeechAudio } from '../../src/workspace/assigned-audio.js';
import { renderBuildDetail } from '../../src/workspace/build-detail.js';
import { renderFilmingDirections } from '../../src/workspace/filming-directions.js';
import { renderImageRequirements } from '../../src/workspace/image-requirements.js';
import { renderSceneCard } from '../../src/workspace/scene-card.js';
import { renderScenePreview } from '../../src/workspace/scene-preview.js';
import { renderSelfShootCard } from '../../src/workspace/self-shoot-card.js';
import { renderVideoGenerationSteps } from '../../src/workspace/video-generation-steps.js';
import { aiModel, sceneOf, selfShootModel } from './scene-card-fixtures.js';
import { hookLabels, visibleText, withAttr } from './markup-query.js';

const NARRATION = { asset_uuid: 'narration', filename: 'narration.m4a', has_audio: true, has_video: false, duration_seconds: 20 };
const TAKE = { asset_uuid: 'take', filename: 'take.mp4', has_audio: true, has_video: true, duration_seconds: 9 };
const SILENT = { asset_uuid: 'silent', filename: 'silent.mp4', has_audio: false, has_video: true, duration_seconds: 9 };

const unitKey = (model, speaker, scene) => model.units.find((unit) => unit.speaker_id === speaker && unit.scene_number === scene).key;
const headings = (html) => [...html.matchAll(/<h4>([^<]*)<\/h4>/g)].map((match) => match[1]);

test('the self-shoot card gives each kind of shot its tasks', () => {
  const model = selfShootModel();
  const cases = [
    // [scene, shot type, task headings, record buttons, extra texts, absent texts]
    [1, 'camera', ['Record your speaking video'], ['Record video'],
      ['Shot type: Speak on camera · 4.0s', 'What to say', 'Hello there. This bottle keeps', 'Shared speech · Scenes 1–2', 'What to do Look into the lens'],
      ['Voiceover', 'Shared speaking take']],
    [2, 'creator_voiceover', ['1. Film the action', '2. Voiceover', 'Shared speaking take'], ['Record footage'],
      ['Show yourself + voiceover · 4.0s', 'Made from steel.', 'This bottle keeps water cold all day.',
        'Use the speaking take from Scene 1. It continues over this shot.', 'Record shared speaking take'],
      ['✓ Recording saved']],
    [3, 'broll_voiceover', ['Voiceover', 'B-roll'], [],
      ['B-roll + voiceover · 4.0s', 'Try it today.', 'View B-roll creation instructions →', 'Add the supporting visuals after recording your voiceover.'],
      ['Film the action', '✓ Footage added']],
    [4, 'visuals_only', ['Add the visual'], [], ['Visuals only · 2.0s', 'Add visual', 'Logo on white. No speaking is needed.'],
      ['What to say', 'Upload existing']],
  ];
  for (const [number, type, tasks, recordLabels, texts, absent] of cases) {
    const scene = sceneOf(model, number);
    const html = renderSelfShootCard(scene, model);
    const card = withAttr(html, 'data-sw-scene', number)[0];
    assert.deepEqual([card.tag, card.attrs.class, card.attrs['data-role'], card.attrs['data-shot-type']],
      ['article', 'sw-scene-card ss-card', scene.role, type], `scene ${number}`);
    assert.deepEqual(headings(html), tasks, `scene ${number}`);
    assert.deepEqual(hookLabels(html, 'data-sw-record-video'), recordLabels, `scene ${number}`);
    const text = visibleText(html);
    for (const expected of texts) assert.ok(text.includes(expected), `scene ${number}: ${expected}`);
    for (const missing of absent) assert.ok(!text.includes(missing), `scene ${number} shows ${missing}`);
    assert.equal(withAttr(html, 'data-scene-progress-controls', number)[0].attrs['aria-label'], `Scene ${number} content checklist`);
    assert.equal(withAttr(html, 'data-sw-scene-issues', number).length, 1);
    const task = withAttr(html, 'data-sw-next-task', number);
    assert.equal(task.length, 1);
    assert.ok(/<div class="ss-state" hidden><div class="sw-next-task/.test(html), 'the next task block is kept hidden');
  }
  assert.deepEqual(hookLabels(renderSelfShootCard(sceneOf(model, 2), model), 'data-sw-shared-speaking', 1), ['Record shared speaking take']);
  assert.deepEqual(hookLabels(renderSelfShootCard(sceneOf(model, 3), model), 'data-sw-record-voiceover', 3), ['Record voiceover']);
});

test('a camera scene that also carries voiceover titles it "Also: Voiceover"', () => {
  // The host's second sentence is delivered on camera in scene 2 as well.
  const model = selfShootModel({ version: 1, audio_config: { delivery: { p2b: 'on_camera' } } });
  const html = renderSelfShootCard(sceneOf(model, 2), model);
  assert.equal(withAttr(html, 'data-shot-type')[0].attrs['data-shot-type'], 'camera');
  assert.deepEqual(headings(html), ['Record your speaking video', 'Also: Voiceover']);
});

test('saved recordings turn the self-shoot tasks into previews and replacements', () => {
  const model = selfShootModel();
  const ws = model.inputs;
  ws.assets = { narration: NARRATION, take: TAKE };
  ws.unit_sources = {
    [unitKey(model, 'narrator', 2)]: { asset_uuid: 'narration', range_start: 0, range_end: 2.5, source: 'recorded_audio' },
    [unitKey(model, 'narrator', 3)]: { asset_uuid: 'narration', range_start: 2.5, range_end: 4, source: 'recorded_audio' },
    [unitKey(model, 'host', 1)]: { asset_uuid: 'take', full: true },
    [model.units.find((unit) => unit.key.startsWith('p2:')).key]: { asset_uuid: 'take', full: true },
    [model.units.find((unit) => unit.key.startsWith('p2b:')).key]: { asset_uuid: 'take', full: true },
  };
  // Scene 3's B-roll was uploaded.
  const broll = { ...sceneOf(model, 3), asset: TAKE };
  const scene2 = sceneOf(model, 2);

  const voiced = renderSelfShootCard(broll, model);
  assert.deepEqual(hookLabels(voiced, 'data-sw-record-voiceover'), ['Record replacement']);
  assert.ok(visibleText(voiced).includes('Replace voiceover'));
  assert.ok(visibleText(voiced).includes('✓ Footage added'));
  assert.deepEqual(withAttr(voiced, 'data-sw-preview-assigned').map((el) => [el.attrs['data-sw-preview-assigned'], el.attrs['data-start'], el.attrs['data-end']]),
    [['narration', '2.5', '4']]);

  const shared = renderSelfShootCard(scene2, model);
  assert.ok(visibleText(shared).includes('✓ Recording saved'));
  assert.deepEqual(hookLabels(shared, 'data-sw-shared-speaking'), []);

  const filmed = renderSelfShootCard({ ...sceneOf(model, 1), asset: TAKE }, model);
  assert.deepEqual(hookLabels(filmed, 'data-sw-play-visual', 1), ['▶ Preview video']);
  assert.ok(/<details class="ss-replace"><summary>Replace<\/summary><button[^>]*data-sw-record-video="1"[^>]*>Record video<\/button><button[^>]*data-sw-upload-visual="1"[^>]*>Upload existing video<\/button><\/details>/.test(filmed));
  assert.ok(visibleText(filmed).includes('take.mp4'));
  const detail = renderBuildDetail({ ...sceneOf(model, 1), asset: TAKE }, model);
  assert.deepEqual(hookLabels(detail, 'data-sw-record-video', 1), ['Record video', 'Record footage', 'Record another take']);
});

test('the saved file name falls back from the asset to the prepared clip to the thumbnail asset', () => {
  const model = selfShootModel();
  model.inputs.assets = { take: TAKE };
  const base = sceneOf(model, 1);
  const cases = [
    [{ asset: { ...TAKE, filename: 'mine.mp4' } }, 'mine.mp4'],
    [{ actual: { visual_filename: 'S001.mp4' } }, 'S001.mp4'],
    [{ asset: { has_video: true }, thumbnailAsset: 'take' }, 'take.mp4'],
    [{ asset: { has_video: true } }, 'Video saved'],
  ];
  for (const [fields, name] of cases) {
    const html = renderSelfShootCard({ ...base, ...fields }, model);
    assert.equal(withAttr(html, 'class', 'ss-saved-file')[0].text, name, JSON.stringify(fields));
  }
});

test('the self-shoot card shows the example, product and generation lines by the scene state', () => {
  const model = selfShootModel();
  const base = sceneOf(model, 3);
  const example = renderSelfShootCard({ ...base, originalSource: { path: '/v.mp4', start: 1, end: 2 } }, model);
  const button = withAttr(example, 'data-sw-example', 3)[0];
  assert.deepEqual([button.text, 'disabled' in button.attrs], ['Preparing original scene…', true]);
  assert.equal(withAttr(example, 'data-sw-example-status', 3)[0].attrs.role, 'status');
  assert.ok(!visibleText(example).includes('Original scene example unavailable on this device.'));

  const product = renderSelfShootCard({ ...base, productRequired: true, productImageIds: [] }, model);
  assert.ok(visibleText(product).includes('A product photo is needed for the reference image.'));
  assert.deepEqual(hookLabels(product, 'data-sw-product-reference-add', 3), ['Review product image']);

  const graphic = sceneOf(model, 4);
  assert.ok(!renderSelfShootCard(graphic, model).includes('Preparing the scene reference'));
  model.inputs.reference_generation = { running: true, numbers: [4], states: { 4: 'Generating' } };
  assert.ok(visibleText(renderSelfShootCard(graphic, model)).includes('Preparing the scene reference. You can keep recording.'));
});

test('in the AI-footage modes the self-shoot renderer gives the scene card', () => {
  const model = aiModel();
  const scene = sceneOf(model, 1);
  assert.equal(renderSelfShootCard(scene, model), renderSceneCard(scene, model));
  assert.ok(renderSceneCard(scene, model).includes('class="sw-scene-card kv-scene needs-attention"'));
});

test('assigned speech audio shows one row per recording and range', () => {
  const model = selfShootModel();
  const ws = model.inputs;
  ws.assets = { narration: NARRATION, take: TAKE, silent: SILENT };
  const first = unitKey(model, 'host', 1);
  const second = model.units.find((unit) => unit.key.startsWith('p2:')).key;
  const range = (start, end) => ({ asset_uuid: 'narration', range_start: start, range_end: end, source: 'recorded_audio' });
  const cases = [
    // [unit sources, pending, expected rows [kind, file, timing, start, end]]
    [{ [first]: range(0, 1.5), [second]: range(0, 1.5) }, false, [['On-camera speech', 'narration.m4a', '0.00–1.50s', '0', '1.5']]],
    [{ [first]: range(0, 1.5), [second]: range(1.5, 3.25) }, false,
      [['On-camera speech', 'narration.m4a', '0.00–1.50s', '0', '1.5'], ['On-camera speech', 'narration.m4a', '1.50–3.25s', '1.5', '3.25']]],
    [{ [first]: { asset_uuid: 'take', full: true }, [second]: { asset_uuid: 'take' } }, false, [['On-camera speech', 'take.mp4', 'Full recording', '', '']]],
    [{ [first]: { asset_uuid: 'take', full: true } }, true, [['On-camera speech', 'take.mp4', 'Saved · scene timing pending', '', '']]],
    [{ [first]: { asset_uuid: 'silent' }, [second]: { asset_uuid: 'missing' } }, false, []],
  ];
  const scene = sceneOf(model, 1);
  for (const [sources, pending, rows] of cases) {
    ws.unit_sources = sources;
    ws.processing_pending = pending;
    const html = renderAssignedAudio(scene, model);
    const shown = withAttr(html, 'class', 'sw-assigned-row').map((_, index) => {
      const kind = withAttr(html, 'class', 'sw-assigned-kind')[index].text;
      const file = withAttr(html, 'class', 'sw-assigned-file')[index];
      const timing = withAttr(html, 'class', 'sw-assigned-range')[index].text;
      const preview = withAttr(html, 'data-sw-preview-assigned')[index].attrs;
      assert.equal(file.attrs.title, file.text);
      return [kind, file.text, timing, preview['data-start'], preview['data-end']];
    });
    assert.deepEqual(shown, rows, JSON.stringify(sources));
    assert.equal(html === '', rows.length === 0);
    if (rows.length > 0) assert.deepEqual(hookLabels(html, 'data-sw-adjust-audio', 1), rows.map(() => 'Adjust timing'));
  }
  ws.unit_sources = { [first]: range(0, 1.5) };
  assert.equal(assignedSpeechAudio(scene, ws)[0].voiceover, false);
  assert.equal(renderAssignedAudio(scene, model, 'voiceover'), '', 'on-camera rows are filtered out');
});

test('the scene card fits its visual actions to the scene state', () => {
  // The preview's reference badge, told apart from the checklist chip of the same name.
  const BADGE = '[reference badge]';
  const cases = [
    // [name, guide extra, scene number, scene fields, primary visual buttons, texts, absent]
    ['b-roll without speech', {}, 2, {}, [], ['No spoken audio in this scene.', 'Needs reference image', 'Ready to prepare this scene'], [BADGE]],
    ['b-roll with a reference', { references: { scene_images: [{ scene_number: 2, path: '/r/2.jpg' }] } }, 2, {}, [],
      [BADGE, 'Reference ready · add finished video', 'Scene image ready'], []],
    ['b-roll with a reference and an uploaded video',
      { references: { scene_images: [{ scene_number: 2, path: '/r/2.jpg' }] }, scene_workspace: { version: 1, visuals: { 2: { kind: 'upload', asset_uuid: 'take' } }, assets: { take: TAKE } } },
      2, {}, ['▶ Preview'], ['Video added', 'Scene video added'], [BADGE]],
    ['product image missing', {}, 2, { productRequired: true, productImageIds: [] }, ['Review product image'], ['Add a product image'], []],
    ['generation running', { scene_workspace: { version: 1, reference_generation: { running: true, numbers: [2], states: { 2: 'Generating' } } } },
      2, {}, [], ['Preparing scene reference…', 'Preparing scene image…'], []],
    ['graphic with a reference', { references: { scene_images: [{ scene_number: 3, path: '/r/3.jpg' }] } }, 3, {}, ['Use graphic'], ['Graphic ready · add to timeline'], []],
    ['graphic attached', { references: { scene_images: [{ scene_number: 3, path: '/r/3.jpg' }] },
      scene_workspace: { version: 1, visuals: { 3: { kind: 'upload', asset_uuid: 'logo' } }, assets: { logo: { asset_uuid: 'logo', has_image: true, path: '/m/logo.png' } } } },
    3, {}, [], ['Image added', 'Graphic added'], ['Use graphic']],
  ];
  for (const [name, extra, number, fields, primaries, texts, absent] of cases) {
    const model = aiModel(extra);
    const scene = { ...sceneOf(model, number), ...fields };
    const html = renderSceneCard(scene, model);
    const visual = html.slice(html.indexOf('sw-visual-column'), html.indexOf('sw-script-column'));
    assert.deepEqual(withAttr(visual, 'class', 'btn btn-primary').map((el) => el.text), primaries, name);
    const text = visibleText(html) + (html.includes('class="sw-reference-badge"') ? BADGE : '');
    for (const expected of texts) assert.ok(text.includes(expected), `${name}: ${expected}`);
    for (const missing of absent) assert.ok(!text.includes(missing), `${name} shows ${missing}`);
    const upload = withAttr(html, 'data-sw-upload-visual', number)[0];
    assert.equal(upload.attrs['aria-label'], number === 3 ? 'Upload graphic' : 'Upload scene video', name);
    assert.equal(upload.attrs.title, upload.attrs['aria-label']);
    assert.deepEqual(hookLabels(html, 'data-sw-scene-audio'), [], `${name}: a scene without speech has no audio button`);
  }
});

test('the scene card lists the scene speech and the audio button follows the assignments', () => {
  const model = aiModel();
  const scene = sceneOf(model, 1);
  const html = renderSceneCard(scene, model);
  assert.ok(visibleText(html).includes('Creator footage · 3.0 seconds Scene 1 · Intro'));
  assert.ok(visibleText(html).includes('Audio: On-camera speech Meet the bottle.'));
  assert.deepEqual(hookLabels(html, 'data-sw-scene-audio', 1), ['Add audio']);
  assert.equal(withAttr(html, 'data-sw-edit-script', 1)[0].attrs['aria-label'], 'Edit script');
  model.inputs.assets = { take: TAKE };
  model.inputs.unit_sources = { [model.units[0].key]: { asset_uuid: 'take' } };
  assert.deepEqual(hookLabels(renderSceneCard(scene, model), 'data-sw-scene-audio', 1), ['Replace / record audio']);

  // A voice-only passage shared over two scenes reads as voiceover with its shared note.
  const passage = { text: 'Shared words.', scenes: [1, 2], duration: 7.25, units: [{ scene_number: 1, delivery_mode: 'voice over' }, { scene_number: 2, delivery_mode: 'on camera' }] };
  const shared = renderSceneCard({ ...scene, speechPassages: [passage] }, model);
  assert.ok(visibleText(shared).includes('Audio: Voiceover Shared words. Continues across Scenes 1, 2 · 7.3 seconds of shared speech.'));
});

test('the scene preview shows the thumbnail, else the role, and the reference badge only before a visual', () => {
  const scene = { number: 4, roleLabel: 'B-roll' };
  const cases = [
    [{}, null, '<div class="sw-empty-preview"><span>B-roll</span><strong>04</strong></div>', false],
    [{ thumbnail: '/t.jpg' }, { 'data-local-image': '/t.jpg', 'data-cc-thumbnail': '', 'data-cc-time': '0', alt: 'Scene 4 visual' }, null, false],
    [{ thumbnailAsset: 'take', thumbnailTime: 1.25 }, { 'data-local-image': '', 'data-cc-thumbnail': 'take', 'data-cc-time': '1.25', alt: 'Scene 4 visual' }, null, false],
    [{ reference: { path: '/r.jpg' } }, null, null, true],
    [{ reference: { path: '/r.jpg' }, asset: TAKE }, null, null, false],
    [{ reference: { path: '/r.jpg' }, actual: { placeholder: false, visual_filename: 'S004.mp4' } }, null, null, false],
    [{ reference: { path: '/r.jpg' }, actual: { placeholder: 'S004_GENERATE.mp4' } }, null, null, true],
  ];
  for (const [fields, image, empty, badge] of cases) {
    const html = renderScenePreview({ ...scene, ...fields });
    const img = withAttr(html, 'alt')[0];
    assert.deepEqual(img ? img.attrs : null, image, JSON.stringify(fields));
    if (empty) assert.ok(html.includes(empty));
    assert.ok(html.includes('<span class="sw-scene-number">Scene 4</span>'));
    assert.equal(html.includes('>Reference image<'), badge, JSON.stringify(fields));
  }
});

test('the filming directions list only filled rows, delivery only with a spoken script', () => {
  const filming = {
    framing: 'Waist up', setting: 'Kitchen', lighting: 'Window', action: 'Pour water', delivery: 'Warm',
    movement: '', props: 'The bottle', wardrobe: '', continuity: 'Same shirt', editing: 'Cut on the pour',
  };
  const rows = (html) => [...html.matchAll(/<dt>([^<]*)<\/dt>/g)].map((match) => match[1]);
  const spoken = renderFilmingDirections({ number: 2, filming, recordScript: 'Hi.', visual: 'Pour water' });
  assert.deepEqual(rows(spoken), ['Framing', 'Setting', 'Lighting', 'Delivery', 'Props / product', 'Continuity']);
  assert.ok(visibleText(spoken).includes('Scene / editing reference Cut on the pour'));
  assert.equal(withAttr(spoken, 'data-sw-filming', 2).length, 1);
  const silent = renderFilmingDirections({ number: 2, filming: { ...filming, editing: 'Pour water' }, recordScript: '', visual: 'Other' });
  assert.deepEqual(rows(silent), ['Framing', 'Setting', 'Lighting', 'Props / product', 'Continuity']);
  assert.ok(!silent.includes('Scene / editing reference'), 'editing equal to the action is not repeated');
  const original = renderFilmingDirections({ number: 2, filming, original: '/frames/f2.jpg' });
  assert.deepEqual(withAttr(original, 'data-local-image')[0].attrs.alt, 'Original scene 2 composition example');
  assert.ok(visibleText(original).includes('Original scene · composition example'));
  assert.ok(visibleText(original).includes('Use your own product and setting.'));
});

test('the video generation steps name the project files and the original reference by state', () => {
  const cases = [
    // [name, provider, scene fields, step texts (prefixes), original block texts, original hooks]
    ['nothing to take along', 'capcut', {}, ['Prepare or upload the scene reference image first, or follow the prompt without one.',
      'Paste the video prompt below', 'Replace S002_GENERATE.mp4 with the finished clip.'], ['The original video is unavailable on this device.'], []],
    ['reference and source shot', 'capcut', { reference: { path: '/r.jpg' }, projectReferenceFilename: 'S002_REFERENCE.jpg', originalSource: { path: '/v.mp4' } },
      ['Use reference image S002_REFERENCE.jpg . Click the filename', 'Download S002_ORIGINAL_REFERENCE.mp4 for a clip of the original video.',
        'Paste the video prompt below', 'Replace S002_GENERATE.mp4'],
      ['This scene’s original clip will be included automatically in CapCut’s Media library as a guide for motion and pacing.'],
      [['data-sw-add-original', 'Prepare reference clip now'], ['data-sw-remove-original', 'Exclude reference clip']]],
    ['excluded source shot', 'capcut', { originalSource: { path: '/v.mp4' }, originalExcluded: true, actual: { placeholder: 'S002_GEN_B.mp4' } },
      ['Prepare or upload', 'Download S002_ORIGINAL_REFERENCE.mp4', 'Paste the video prompt below', 'Replace S002_GEN_B.mp4'],
      ['Original reference excluded. Include it again if needed.'], [['data-sw-add-original', 'Include original scene clip']]],
    ['prepared original clip', 'capcut', { reference: { path: '/r.jpg' }, originalClip: { path: '/c/clip.mp4', filename: 'S002_ORIGINAL_REFERENCE.mp4' } },
      ['Use reference image S002_REFERENCE.jpg', 'Download S002_ORIGINAL_REFERENCE.mp4', 'Paste', 'Replace'],
      ['Video reference: S002_ORIGINAL_REFERENCE.mp4', 'Included in the project’s Media library when you send a new project. It is not added to the finished timeline.'],
      [['data-sw-play-original', 'Open reference video'], ['data-sw-remove-original', 'Remove reference clip']]],
    ['another platform', 'heygen', { originalSource: { path: '/v.mp4' } }, ['Prepare or upload', 'Download', 'Paste', 'Replace'], null, []],
  ];
  for (const [name, provider, fields, steps, original, hooks] of cases) {
    const model = { ...aiModel(), provider };
    const scene = { ...sceneOf(model, 2), ...fields };
    const html = renderVideoGenerationSteps(scene, model);
    const items = [...html.matchAll(/<li>(.*?)<\/li>/g)].map((match) => visibleText(match[1]));
    assert.equal(items.length, steps.length, name);
    steps.forEach((step, index) => assert.ok(items[index].startsWith(step), `${name}: ${items[index]}`));
    assert.ok(visibleText(html).startsWith('3.0 seconds · Scene 2 Generate B-roll in any AI video tool'), name);
    assert.deepEqual(hookLabels(html, 'data-sw-copy-prompt', 2), ['Copy video prompt']);
    const block = html.indexOf('sw-original-reference');
    assert.equal(block >= 0, original !== null, name);
    if (original) {
      const text = visibleText(html.slice(block));
      for (const expected of original) assert.ok(text.includes(expected), `${name}: ${expected}`);
      const shown = ['data-sw-add-original', 'data-sw-remove-original', 'data-sw-play-original']
        .flatMap((hook) => hookLabels(html.slice(block), hook).map((label) => [hook, label]));
      assert.deepEqual(shown.sort(), [...hooks].sort(), name);
    }
  }
});

test('image requirements show the badge, the product block and the reference choice', () => {
  const model = aiModel();
  const cases = [
    // [name, scene, fields, badge class, badge text, product heading, reference button]
    ['creator scene', 1, {}, null],
    ['b-roll needing a reference', 2, {}, ['is-required', 'Scene Reference Required', null, 'Generate Image']],
    ['b-roll with a reference', 2, { reference: { path: '/r.jpg' } }, ['is-ready', 'Image Ready', null, 'Regenerate Image']],
    ['product missing', 1, { productRequired: true, productImageIds: [] }, ['is-required', 'Product Image Required', 'Add a product image', null]],
    ['product chosen', 1, { productRequired: true, productImageIds: ['p1'] }, ['is-ready', 'Visual Ready', 'Product image selected', null]],
  ];
  for (const [name, number, fields, expected] of cases) {
    const html = renderImageRequirements({ ...sceneOf(model, number), ...fields }, model);
    if (!expected) {
      assert.equal(html, '', name);
      continue;
    }
    const [cls, label, product, generate] = expected;
    assert.equal(withAttr(html, 'data-sw-image-requirements', number)[0].attrs['aria-label'], 'Scene image requirements');
    const badge = withAttr(html, 'data-sw-image-label', number)[0];
    assert.deepEqual([badge.attrs.class, badge.text], [`sw-image-badge ${cls}`, label], name);
    assert.equal(withAttr(html, 'class', 'sw-product-heading')[0]?.text ?? null, product, name);
    assert.deepEqual(hookLabels(html, 'data-sw-reference-generate', number), generate ? [generate] : [], name);
    if (generate) {
      assert.deepEqual(hookLabels(html, 'data-sw-select-image', number), ['Select Image']);
      assert.equal(withAttr(html, 'data-sw-image-note', number)[0].text, '');
    }
    if (product) {
      const chosen = product === 'Product image selected';
      assert.equal(withAttr(html, 'data-sw-product-status', number)[0].text, chosen ? 'Product image selected' : 'Checking saved images for a suitable match…');
      const add = withAttr(html, 'data-sw-product-reference-add', number)[0];
      assert.deepEqual([add.text, add.attrs.class], chosen ? ['Change Product Image', 'btn'] : ['Select Product Image', 'btn btn-primary']);
      assert.deepEqual(hookLabels(html, 'data-sw-product-upload', number), ['Upload product image']);
      assert.equal(withAttr(html, 'data-sw-product-previews', number)[0].text, '');
      assert.ok(visibleText(html).includes('Use a real photo or screenshot showing the product detail described in this scene.'));
    }
  }
});

test('the build detail holds the card, the More panel and the scene moves', () => {
  const self = selfShootModel();
  const ai = aiModel({ references: { scene_images: [{ scene_number: 2, path: '/r/2.jpg' }] } });
  const cases = [
    // [name, model, scene, More-panel record/upload labels, saved media label, preview shown, generation steps, b-roll prompt]
    ['filmed creator', self, 1, ['Record footage'], 'Use saved video', false, false, false],
    ['self-shoot graphic', self, 4, [], 'Use saved graphic', false, false, false],
    ['generated b-roll with a reference', ai, 2, [], 'Use saved video', true, true, true],
    ['AI graphic', ai, 3, [], 'Use saved graphic', false, false, false],
  ];
  for (const [name, model, number, more, saved, preview, generation, prompt] of cases) {
    const scene = sceneOf(model, number);
    const html = renderBuildDetail(scene, model);
    const root = withAttr(html, 'data-sw-detail', number)[0];
    assert.deepEqual([root.tag, root.attrs.class, root.attrs['data-scene-role']], ['section', 'sw-timeline-detail sw-build-detail', scene.role], name);
    const moreAt = html.indexOf('data-sw-more=');
    assert.ok(html.indexOf('data-sw-scene=') < moreAt, `${name}: the card comes first`);
    const panel = html.slice(moreAt, html.indexOf('</details><nav'));
    const shot = panel.slice(panel.indexOf('data-sw-shot-details'), panel.indexOf('sw-more-grid'));
    assert.deepEqual(hookLabels(shot, 'data-sw-record-video', number), more, name);
    assert.equal(hookLabels(shot, 'data-sw-upload-visual', number).length, more.length, name);
    assert.equal(shot.includes('data-sw-video-generation'), generation, name);
    assert.equal(shot.includes('data-sw-filming'), !generation, name);
    assert.deepEqual(hookLabels(panel, 'data-sw-existing', number), [saved], name);
    assert.equal(panel.includes('sw-scene-preview'), preview, name);
    assert.equal(panel.includes('data-sw-broll-reference'), prompt, name);
    assert.equal(withAttr(panel, 'data-sw-reference-tools', number).length, 1);
    assert.ok(visibleText(panel).includes('Existing recordings and prepared references are reused. Captions follow your recording.'));
    assert.ok(html.endsWith('<nav class="sw-scene-nav" aria-label="Move between scenes">'
      + `<button type="button" class="btn" data-sw-scene-previous="${number}">Previous Scene</button>`
      + `<button type="button" class="btn" data-sw-scene-next="${number}">Next Scene</button></nav></section>`), name);
  }
  const withPrompt = renderBuildDetail({ ...sceneOf(ai, 2), imagePrompt: '' }, ai);
  assert.ok(visibleText(withPrompt).includes('Reference image prompt Open this scene to load its reference-image prompt.'));
  assert.deepEqual(hookLabels(withPrompt, 'data-sw-download-reference', 2).filter((label) => label === 'Download Image'), ['Download Image']);
});
