import test from 'node:test';
import assert from 'node:assert/strict';
import { nextGuidedStep, renderNextStepCard } from '../../src/scene/next-step.js';
import { sceneSpeechUnits } from '../../src/scene/shared-scene.js';

// A host sentence over scenes 1 and 2, narration over scene 3 alone and over scenes 4 and 5,
// and a closing host line in scene 5.
const blueprint = {
  scenes: [1, 2, 3, 4, 5].map((n) => ({ scene_number: n, start_seconds: (n - 1) * 2, end_seconds: n * 2 })),
  audio_timeline: [
    { segment_id: 'p1', speaker_id: 'host', text: 'Hello there friends, this runs on.', start_seconds: 0, end_seconds: 4 },
    { segment_id: 'p2', speaker_id: 'narrator', text: 'Meanwhile we keep going.', start_seconds: 4, end_seconds: 6, delivery_mode: 'voiceover' },
    { segment_id: 'p3', speaker_id: 'narrator', text: 'Then it ends across two scenes.', start_seconds: 6, end_seconds: 10, delivery_mode: 'Voice-over' },
    { segment_id: 'p4', speaker_id: 'host', text: 'Thanks for watching.', start_seconds: 8, end_seconds: 10, scene_number: 5 },
  ],
};
const units = sceneSpeechUnits(blueprint, {});
const unitOf = (segment, scene) => units.find((unit) => unit.segment_id === segment && unit.scene_number === scene);

// Everything recorded, reviewed and prepared: the finish step. Each row changes one thing.
function readyModel() {
  const scenes = blueprint.scenes.map(({ scene_number: number }) => {
    const own = units.filter((unit) => unit.scene_number === number);
    const speakers = [...new Set(own.map((unit) => unit.speaker_id))];
    return {
      number,
      role: 'creator',
      footage: 'generate',
      visual: `Visual of scene ${number}`,
      filming: { action: `Action of scene ${number}` },
      voices: speakers.map((id) => ({ speaker: { id }, units: own.filter((unit) => unit.speaker_id === id) })),
    };
  });
  return {
    inputs: {
      speakers: { host: { full_asset: 'h1', scenes: {} }, narrator: { full_asset: 'n1', scenes: {} } },
      unit_sources: {},
      ui: { reviewed_assets: { h1: true, n1: true } },
    },
    units,
    job: { status: 'completed', result: {} },
    scenes,
  };
}

const PROCESSING = {
  kind: 'waiting',
  title: 'Your recordings are processing',
  body: 'We are matching the recordings to your scenes. This page will update when preparation finishes.',
  label: 'Processing…',
  disabled: true,
};

const rows = [
  {
    name: 'an unapproved product image comes before missing recordings',
    change: (m) => { m.scenes[1].productRequired = true; m.inputs.speakers = {}; },
    step: { kind: 'product', title: 'Approve the product image we found', body: 'Confirm the product before we use it in your scene images.', label: 'Review product image' },
  },
  {
    name: 'an approved product still needs the view a scene asks for',
    change: (m) => {
      m.inputs.product_approval = { status: 'approved' };
      m.scenes[0].productRequired = true;
      m.scenes[0].productImageIds = ['p'];
      m.scenes[2].productRequired = true;
      m.scenes[2].productImageNeed = 'Show the label up close.';
    },
    step: { kind: 'product', scene: 3, title: 'Scene 3 needs a product view', body: 'Show the label up close.', label: 'Review suggested image' },
  },
  {
    name: 'a scene needing a product view without a stated need gets the default text',
    change: (m) => { m.inputs.product_approval = { status: 'approved' }; m.scenes[3].productRequired = true; },
    step: { kind: 'product', scene: 4, title: 'Scene 4 needs a product view', body: 'We will suggest a matching image. Approve it or upload the required view.', label: 'Review suggested image' },
  },
  {
    name: 'an unreviewed take is reviewed before anything is recorded',
    change: (m) => { m.inputs.ui.reviewed_assets = { n1: true }; m.inputs.speakers.narrator = {}; },
    step: {
      kind: 'review', scene: 1, asset: 'h1', title: 'Review your recording',
      body: 'Play the saved file, then use this take or replace it. The file stays saved.', label: 'Preview recording', secondary: 'Use this take',
    },
  },
  {
    name: "a scene's unreviewed uploaded video is a take to review",
    change: (m) => { m.scenes[2].asset = { asset_uuid: 'v3', has_video: true }; },
    step: {
      kind: 'review', scene: 3, asset: 'v3', title: 'Review your recording',
      body: 'Play the saved file, then use this take or replace it. The file stays saved.', label: 'Preview recording', secondary: 'Use this take',
    },
  },
  {
    name: 'a missing on-camera passage over two scenes is recorded once',
    change: (m) => { delete m.inputs.speakers.host; },
    step: {
      kind: 'record', scene: 1, title: 'Record speaking passage · Scenes 1, 2',
      body: 'Record this complete passage once. Its audio continues across the linked visual cuts.',
      script: 'Hello there friends, this runs on.', direction: 'Action of scene 1', label: 'Record complete passage',
    },
  },
  {
    name: 'a missing unit of a passage that starts in the previous scene records from that scene',
    change: (m) => {
      delete m.inputs.speakers.host;
      m.inputs.unit_sources[unitOf('p1', 1).key] = { asset_uuid: 'h1' };
      m.inputs.unit_sources[unitOf('p4', 5).key] = { asset_uuid: 'h1' };
    },
    step: {
      kind: 'record', scene: 1, title: 'Record speaking passage · Scenes 1, 2',
      body: 'Record this complete passage once. Its audio continues across the linked visual cuts.',
      script: 'Hello there friends, this runs on.', direction: 'Action of scene 2', label: 'Record complete passage',
    },
  },
  {
    name: 'missing narration of one scene is a scene voiceover',
    change: (m) => { delete m.inputs.speakers.narrator; },
    step: {
      kind: 'voiceover', scene: 3, title: 'Record voiceover for scene 3', body: 'Read this narration separately from the scene video.',
      script: 'Meanwhile we keep going.', direction: 'Action of scene 3', label: 'Record scene voiceover',
    },
  },
  {
    name: 'missing narration over scenes 4 and 5 is one voiceover passage',
    change: (m) => { delete m.inputs.speakers.narrator; m.inputs.unit_sources[unitOf('p2', 3).key] = { asset_uuid: 'n1' }; },
    step: {
      kind: 'voiceover', scene: 4, title: 'Record voiceover · Scenes 4, 5',
      body: 'Record this complete passage once. Its audio continues across the linked visual cuts.',
      script: 'Then it ends across two scenes.', direction: 'Action of scene 4', label: 'Record complete passage',
    },
  },
  {
    name: 'speech marked for revision is recorded again although a take exists',
    change: (m) => { m.inputs.unit_sources[unitOf('p4', 5).key] = { placeholder: true, revision_required: true }; },
    step: {
      kind: 'record', scene: 5, title: 'Record scene 5', body: 'Use the script and direction below. Preview the take before accepting it.',
      script: 'Thanks for watching.', direction: 'Action of scene 5', label: 'Record this scene',
    },
  },
  {
    name: 'a scene to film without speech or video asks for its action',
    change: (m) => { m.scenes[1].footage = 'record'; delete m.scenes[1].filming; },
    step: {
      kind: 'record', scene: 2, title: 'Record scene 2', body: 'Record the action described below. No separate speech is needed for this shot.',
      direction: 'Visual of scene 2', label: 'Record this scene',
    },
  },
  {
    name: 'a scene to film is covered by the full recording with video',
    change: (m) => { m.scenes[1].footage = 'record'; m.scenes[1].fullRecording = { asset_uuid: 'f', has_video: true }; },
    step: 'finish',
  },
  {
    name: 'scene images being made make the user wait',
    change: (m) => { m.inputs.reference_generation = { checking: true, phase: 'Checking scenes' }; m.job = { status: 'failed' }; },
    step: { kind: 'waiting', title: 'Your scene images are preparing', body: 'Checking scenes', label: 'Preparing images…', disabled: true },
  },
  {
    name: 'a refund still pending shows processing',
    change: (m) => { m.job = { status: 'refund_pending' }; m.inputs.last_error = 'Old failure'; },
    step: PROCESSING,
  },
  {
    name: 'the running status stays a processing status',
    change: (m) => { m.job = { status: 'running' }; },
    step: PROCESSING,
  },
  {
    name: 'failed scene images are retried',
    change: (m) => { m.inputs.reference_generation = { error: 'Image service busy.' }; },
    step: { kind: 'images', title: 'Scene images need attention', body: 'Image service busy.', label: 'Retry missing scene images' },
  },
  {
    name: "a job needing a recording shows the job's message",
    change: (m) => { m.job = { status: 'needs_recording', error_message: 'Scene 2 speech is unclear.' }; },
    step: { kind: 'retry', title: 'Your recordings need attention', body: 'Scene 2 speech is unclear.', label: 'Retry background update' },
  },
  {
    name: "the workspace's last failure comes before the job's message",
    change: (m) => { m.job = { status: 'failed', error_message: 'Job text' }; m.inputs.last_error = 'Workspace text'; },
    step: { kind: 'retry', title: 'Your recordings need attention', body: 'Workspace text', label: 'Retry background update' },
  },
  {
    name: 'a paused background preparation asks about the cost',
    change: (m) => { m.job = null; m.inputs.background_preparation = { status: 'paused' }; },
    step: {
      kind: 'authorization', title: 'Your recordings are saved',
      body: 'The existing processing credit confirmation is required before continuing.', label: 'Review processing cost',
    },
  },
  {
    name: 'changed media wait for the background update with its message',
    change: (m) => { m.inputs.processing_pending = true; m.inputs.background_preparation = { status: 'queued', message: 'Waiting for two recordings.' }; },
    step: { kind: 'waiting', title: 'Your recordings update automatically', body: 'Waiting for two recordings.', label: 'Background update queued…', disabled: true },
  },
  {
    name: 'without a prepared job the update is queued',
    change: (m) => { m.job = null; },
    step: {
      kind: 'waiting', title: 'Your recordings update automatically',
      body: 'We will match the speech to scenes and prepare the CapCut project when the required recordings are ready.',
      label: 'Background update queued…', disabled: true,
    },
  },
  {
    name: 'a prepared project is sent to CapCut',
    change: () => {},
    step: 'finish',
  },
];

const FINISH = {
  kind: 'finish',
  title: 'Your project is ready for CapCut',
  body: 'Review the prepared scenes, close CapCut, then send your project. Any remaining visual placeholders are clearly listed.',
  label: 'Review and send to CapCut',
};

test('the next step follows its rules in order', () => {
  for (const row of rows) {
    const model = readyModel();
    row.change(model);
    assert.deepEqual(nextGuidedStep(model), row.step === 'finish' ? FINISH : row.step, row.name);
  }
});

test('after a take is marked reviewed the next missing recording comes next', () => {
  const model = readyModel();
  model.inputs.ui.reviewed_assets = { n1: true };
  delete model.inputs.speakers.narrator;
  assert.equal(nextGuidedStep(model).kind, 'review');
  model.inputs.ui.reviewed_assets.h1 = true;
  assert.equal(nextGuidedStep(model).title, 'Record voiceover for scene 3');
});

test("where the camera cannot record, a scene to film is the scene's own upload; speech to read stays recorded", () => {
  const cases = [
    {
      name: 'a passage over two scenes uploads for its first scene',
      change: (m) => { delete m.inputs.speakers.host; },
      step: { kind: 'upload', scene: 1, title: 'Record speaking passage · Scenes 1, 2', label: 'Upload existing video' },
    },
    {
      name: 'the rest of a passage uploads for the scene where it starts',
      change: (m) => {
        delete m.inputs.speakers.host;
        m.inputs.unit_sources[unitOf('p1', 1).key] = { asset_uuid: 'h1' };
        m.inputs.unit_sources[unitOf('p4', 5).key] = { asset_uuid: 'h1' };
      },
      step: { kind: 'upload', scene: 1, title: 'Record speaking passage · Scenes 1, 2', label: 'Upload existing video' },
    },
    {
      name: 'a scene to film without speech',
      change: (m) => { m.scenes[1].footage = 'record'; },
      step: { kind: 'upload', scene: 2, title: 'Record scene 2', label: 'Upload existing video' },
    },
    {
      name: 'a graphic uploads its visual',
      change: (m) => { m.inputs.unit_sources[unitOf('p4', 5).key] = { revision_required: true }; m.scenes[4].role = 'graphic'; },
      step: { kind: 'upload', scene: 5, title: 'Record scene 5', label: 'Upload existing visual' },
    },
    {
      name: 'narration is still recorded with the microphone',
      change: (m) => { delete m.inputs.speakers.narrator; },
      step: { kind: 'voiceover', scene: 3, title: 'Record voiceover for scene 3', label: 'Record scene voiceover' },
    },
  ];
  for (const c of cases) {
    const model = readyModel();
    c.change(model);
    const working = nextGuidedStep(model);
    const step = nextGuidedStep(model, { cameraRecording: false });
    assert.deepEqual({ kind: step.kind, scene: step.scene, title: step.title, label: step.label }, c.step, c.name);
    // Only the action changes: the scene and the texts that say what to record stay.
    assert.deepEqual({ ...step, kind: working.kind, label: working.label }, working, c.name);
  }
});

test('without model units the scene\'s own units make the passages', () => {
  const model = readyModel();
  model.units = [];
  delete model.inputs.speakers.narrator;
  model.inputs.unit_sources[unitOf('p2', 3).key] = { asset_uuid: 'n1' };
  // Only scene 4's half of the passage is known, so it reads as one scene's narration.
  assert.equal(nextGuidedStep(model).title, 'Record voiceover for scene 4');
});

test('the card escapes every text and shows only the parts the step has', () => {
  const html = renderNextStepCard({
    title: '<b>Record</b>', body: 'A & B', script: '"Say" <it>', direction: "Don't <move>", label: '<go>', secondary: 'Use <this>',
  });
  assert.ok(html.includes('&lt;b&gt;Record&lt;/b&gt;') && html.includes('A &amp; B') && html.includes('&quot;Say&quot; &lt;it&gt;'));
  assert.ok(html.includes('Don&#39;t &lt;move&gt;') && html.includes('&lt;go&gt;') && html.includes('Use &lt;this&gt;'));
  assert.ok(!/<(b|it|move|go|this)>/.test(html));
  const plain = renderNextStepCard({ title: 'T', body: 'B', label: 'Wait', disabled: true });
  assert.ok(!plain.includes('gp-script') && !plain.includes('Filming direction') && !plain.includes('data-guided-accept'));
  assert.match(plain, /data-guided-action disabled>Wait</);
});
