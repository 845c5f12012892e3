import test from 'node:test';
import assert from 'node:assert/strict';
import { prepareWorkspaceMedia, STATUS_LIMIT, workspacePrepareHook } from '../../src/capcut/capcut-prep-workspace.js';
import { capcutPollers, prepareCapcutProject, pollCapcutPreparation, sendCapcutProject } from '../../src/capcut/capcut-prep-guide.js';
import { checkSavedPreparation, offersStatusCheck, sendFromWorkspace } from '../../src/capcut/capcut-prep-handoff.js';
import { PageState, preparingGuides, resetPageState } from '../../src/common/state.js';
import { drive, flush } from './mock-clock.js';
import { installFakeBridge, reject } from './fake-bridge.js';

// Node has no confirmation dialog: each case puts its own answerer in the page's place.
function setConfirm(t, answerer) {
  const previous = globalThis.confirm;
  globalThis.confirm = answerer;
  t.after(() => { globalThis.confirm = previous; });
}

const textOf = (error) => (error && typeof error === 'object' && 'message' in error ? error.message : String(error));

const blueprintRecord = {
  script_version: 2,
  blueprint: {
    scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 3 }],
    audio_timeline: [{ segment_id: 'p1', speaker_id: 'host', text: 'Hello there friend.', start_seconds: 0, end_seconds: 3 }],
  },
};

const TAKE = { asset_uuid: 'take', has_audio: true, has_video: true, path: '/media/take.mp4' };
const SELECTION = { ids: ['take', 'gone'], speechIds: ['take'] };

function guide(platform = 'capcut') {
  return {
    production_guide_id: 'g1',
    platform_key: platform,
    ...(platform === 'capcut' ? { capcut: { storage_mode: 'local', assets: [] } } : {}),
    scene_workspace: {
      version: 1,
      speakers: { host: { full_asset: 'take', scenes: {} } },
      assets: { take: TAKE },
    },
  };
}

const QUOTE = {
  ok: true, quote: { required_credits: 4, quantity: 2 }, duration_seconds: 75, assets: [{ asset_uuid: 'take' }],
  new_asset_count: 1, cached_asset_count: 2, billing_version: 2, storage_mode: 'local',
};
const job = (status, extra = {}) => ({ job_uuid: 'job-1', production_guide_id: 'g1', status, result: { missing: [] }, ...extra });

const mockedClocks = new WeakSet();

// The native side: a quote, an authorisation, a start and status answers the case overrides.
function native(t, overrides = {}) {
  const bridge = installFakeBridge({
    save_local_production_guide: { ok: true },
    list_local_production_guides: [],
    capcut_prep_request: ({ quoteOnly }) => (quoteOnly ? QUOTE : { ok: true, job: job('completed') }),
    capcut_authorize_prep: { request_uuid: 'auth-1' },
    capcut_cancel_prep: { ok: true },
    capcut_prep_status: { ok: true, job: job('completed') },
    ...overrides,
  });
  if (!mockedClocks.has(t)) t.mock.timers.enable({ apis: ['setTimeout'] });
  mockedClocks.add(t);
  preparingGuides.clear();
  capcutPollers.clear();
  resetPageState();
  const questions = [];
  let answer = true;
  setConfirm(t, (text) => { questions.push(text); return answer; });
  const statuses = [];
  return {
    bridge, questions, statuses,
    decline: () => { answer = false; },
    status: (text) => statuses.push(text),
    calls: (cmd) => bridge.calls.filter((call) => call.cmd === cmd).map((call) => call.args),
  };
}

test('the workspace asks before a transcription charge and records the completed job', async (t) => {
  const env = native(t);
  const g = guide();
  // As the controller hands it to the page: a hook of the selection, the status function bound.
  const outcome = await drive(t, workspacePrepareHook(g, blueprintRecord, env.status)(SELECTION));
  assert.equal(outcome.value, true);
  assert.deepEqual(env.questions, ['New audio transcription: 4 credits for 1 new recording(s), 2 started minute(s). 2 saved transcript(s) reused at no extra charge. Local clips and timeline updates are free. Continue?']);
  assert.deepEqual(env.calls('capcut_authorize_prep'), [{ durationSeconds: 75, assets: [{ asset_uuid: 'take' }] }]);
  assert.deepEqual(env.calls('capcut_prep_request'), [
    { productionGuideId: 'g1', assetUuids: ['take', 'gone'], requestUuid: null, quoteOnly: true },
    { productionGuideId: 'g1', assetUuids: ['take', 'gone'], requestUuid: 'auth-1', quoteOnly: false },
  ]);
  assert.equal(env.calls('capcut_cancel_prep').length, 0);
  // The listener lives around the start only.
  const order = env.bridge.commands().filter((cmd) => ['capcut_authorize_prep', 'listen', 'capcut_prep_request', 'unlisten'].includes(cmd));
  assert.deepEqual(order, ['capcut_prep_request', 'capcut_authorize_prep', 'listen', 'capcut_prep_request', 'unlisten']);
  assert.equal(g.capcut.job.status, 'completed');
  assert.equal(g.capcut.images_ready, true);
  assert.deepEqual(g.capcut.assets, [TAKE]);
  assert.equal(g.scene_workspace.active, true);
  assert.equal(g.scene_workspace.processing_pending, false);
  assert.equal(env.statuses.at(-1), 'Local clips prepared. Audio and visuals are arranged in scene order.');
  assert.equal(preparingGuides.size, 0);
});

test('saved transcripts start the job without a question or an authorisation', async (t) => {
  const env = native(t, {
    capcut_prep_request: ({ quoteOnly }) => (quoteOnly
      ? { ...QUOTE, quote: { required_credits: 0, quantity: 0 }, duration_seconds: 0, new_asset_count: 0 }
      : { ok: true, job: job('completed', { result: { missing: [], has_audio_placeholders: true } }) }),
  });
  const g = guide('self_shoot');
  const outcome = await drive(t, prepareWorkspaceMedia(g, blueprintRecord, SELECTION, { status: env.status }));
  assert.equal(outcome.value, true);
  assert.deepEqual(env.questions, []);
  assert.equal(env.calls('capcut_authorize_prep').length, 0);
  assert.equal(env.calls('capcut_prep_request')[1].requestUuid, null);
  assert.equal(g.local_media_job.status, 'completed');
  assert.equal(g.capcut, undefined);
  assert.equal(env.statuses.at(-1), 'Clips prepared. Some audio sections use placeholders; review them in Timeline.');
});

test('a declined charge or changed inputs start nothing and leave no authorisation behind', async (t) => {
  const changeMedia = (g) => { g.scene_workspace.visuals = { 1: { kind: 'recording', asset_uuid: 'other' } }; };
  const cases = [
    { name: 'declined', decline: true, notice: 'Processing was not started. Your uploads are saved.', authorizations: 0, cancels: [] },
    { name: 'changed during the quote', changeOnQuote: true, notice: 'New recordings were added. Updating the queued preparation.', authorizations: 0, cancels: [] },
    { name: 'changed during the question', changeOnQuestion: true, notice: 'New recordings are queued. The unused processing authorization was canceled.', authorizations: 1, cancels: [{ requestUuid: 'auth-1' }] },
    { name: 'changed during the authorisation', changeOnAuthorize: true, notice: 'New recordings are queued. The unused processing authorization was canceled.', authorizations: 1, cancels: [{ requestUuid: 'auth-1' }] },
  ];
  for (const c of cases) {
    const g = guide();
    const env = native(t, {
      capcut_prep_request: ({ quoteOnly }) => {
        if (quoteOnly && c.changeOnQuote) changeMedia(g);
        return quoteOnly ? QUOTE : { ok: true, job: job('completed') };
      },
      capcut_authorize_prep: () => {
        if (c.changeOnAuthorize) changeMedia(g);
        return { request_uuid: 'auth-1' };
      },
    });
    if (c.decline) env.decline();
    if (c.changeOnQuestion) {
      setConfirm(t, () => { changeMedia(g); return true; });
    }
    const outcome = await drive(t, prepareWorkspaceMedia(g, blueprintRecord, SELECTION, { status: env.status }));
    assert.equal(outcome.value, false, c.name);
    assert.equal(g.scene_workspace.last_notice, c.notice, c.name);
    assert.equal(env.calls('capcut_authorize_prep').length, c.authorizations, c.name);
    assert.deepEqual(env.calls('capcut_cancel_prep'), c.cancels, c.name);
    assert.equal(env.calls('capcut_prep_request').length, 1, `${c.name}: no start`);
    assert.equal(env.bridge.commands().includes('listen'), false, c.name);
    assert.equal(g.capcut.job, undefined, c.name);
    assert.equal(preparingGuides.size, 0, c.name);
  }
});

test('failures of the workspace preparation carry the text to show and give the authorisation back once', async (t) => {
  const five = [1, 2, 3, 4, 5].map((n) => ({ scene_number: n, script: `Line ${n}.`, reason: 'Speech not found.' }));
  const cases = [
    {
      name: 'quote unreachable',
      overrides: { capcut_prep_request: reject('Could not reach the service.') },
      error: 'Your upload is saved, but the processing price could not be checked. Check your connection, then retry the background update. No processing was authorized. Could not reach the service.',
      cancels: [],
    },
    {
      name: 'start refused',
      overrides: { capcut_prep_request: ({ quoteOnly }) => { if (quoteOnly) return QUOTE; throw 'Choose distinct recordings'; } },
      error: 'Choose distinct recordings',
      cancels: [{ requestUuid: 'auth-1' }],
    },
    {
      name: 'five unmatched passages',
      overrides: { capcut_prep_request: ({ quoteOnly }) => (quoteOnly ? QUOTE : { ok: true, job: job('needs_recording', { result: { missing: five } }) }) },
      error: 'Scene 1: Speech not found. Expected: Line 1.\nScene 2: Speech not found. Expected: Line 2.\nScene 3: Speech not found. Expected: Line 3. Processing charge refunded.',
      cancels: [],
    },
    {
      name: 'failed with a message',
      overrides: { capcut_prep_request: ({ quoteOnly }) => (quoteOnly ? QUOTE : { ok: true, job: job('failed', { error_message: 'Transcription failed.' }) }) },
      error: 'Transcription failed.',
      cancels: [],
    },
  ];
  for (const c of cases) {
    const env = native(t, c.overrides);
    const g = guide();
    const outcome = await drive(t, prepareWorkspaceMedia(g, blueprintRecord, SELECTION, { status: env.status }));
    assert.equal(textOf(outcome.error), c.error, c.name);
    assert.deepEqual(env.calls('capcut_cancel_prep'), c.cancels, c.name);
    assert.equal(preparingGuides.size, 0, c.name);
    if (env.bridge.commands().includes('listen')) assert.ok(env.bridge.commands().includes('unlisten'), c.name);
  }
});

test('a job still settling is followed at most 90 times, 2 s apart, and stays recorded', async (t) => {
  const env = native(t, {
    capcut_prep_request: ({ quoteOnly }) => (quoteOnly ? QUOTE : { ok: true, job: job('settlement_pending') }),
    capcut_prep_status: () => ({ ok: true, job: job('settlement_pending') }),
  });
  const g = guide();
  const run = prepareWorkspaceMedia(g, blueprintRecord, SELECTION, { status: env.status });
  await flush();
  t.mock.timers.tick(1999);
  await flush();
  assert.equal(env.calls('capcut_prep_status').length, 0);
  const outcome = await drive(t, run);
  assert.equal(env.calls('capcut_prep_status').length, STATUS_LIMIT);
  assert.deepEqual(env.calls('capcut_prep_status')[0], { jobUuid: 'job-1' });
  assert.equal(textOf(outcome.error), 'Processing has not completed. Reopen this guide to check its saved status.');
  assert.equal(env.statuses.at(-1), 'Your media is saved. Confirming processing and billing status…');
  assert.equal(g.capcut.job.status, 'settlement_pending');
  assert.equal(offersStatusCheck(g, preparingGuides.has('g1')), true);
});

test('media changed while the job ran keep its answer out of the record and leave the update pending', async (t) => {
  let g;
  const env = native(t, {
    capcut_prep_request: ({ quoteOnly }) => {
      if (!quoteOnly) g.scene_workspace.visuals = { 1: { kind: 'recording', asset_uuid: 'other' } };
      return quoteOnly ? QUOTE : { ok: true, job: job('completed') };
    },
  });
  g = guide();
  g.capcut.job = job('failed');
  const outcome = await drive(t, prepareWorkspaceMedia(g, blueprintRecord, SELECTION, { status: env.status }));
  assert.equal(outcome.value, true);
  assert.equal(g.capcut.job.status, 'failed');
  assert.equal(g.scene_workspace.processing_pending, true);
});

test('workspace progress shows only this guide\'s events, and a second preparation is refused', async (t) => {
  let release;
  const env = native(t, {
    capcut_prep_request: ({ quoteOnly }) => (quoteOnly ? QUOTE : new Promise((resolve) => { release = resolve; })),
  });
  const g = guide();
  const run = prepareWorkspaceMedia(g, blueprintRecord, SELECTION, { status: env.status });
  await flush();
  const emit = env.bridge.handlers['event:capcut-local-progress'];
  emit({ event: 'capcut-local-progress', payload: { production_guide_id: 'other', message: 'Not ours' } });
  emit({ event: 'capcut-local-progress', payload: { production_guide_id: 'g1', message: 'Transcribing extracted audio.' } });
  assert.equal(env.statuses.at(-1), 'Transcribing extracted audio.');
  assert.equal(env.statuses.includes('Not ours'), false);

  const second = await drive(t, prepareWorkspaceMedia(g, blueprintRecord, SELECTION, { status: env.status }));
  assert.equal(textOf(second.error), 'Local preparation is already running.');
  await assert.rejects(prepareCapcutProject(g, {}, null), { message: 'This project is already being prepared locally.' });

  release({ ok: true, job: job('completed') });
  assert.equal((await drive(t, run)).value, true);
  assert.equal(preparingGuides.size, 0);

  const revised = guide();
  revised.scene_workspace.script_revision_scenes = [2, 5];
  const refused = await drive(t, prepareWorkspaceMedia(revised, blueprintRecord, SELECTION, { status: env.status }));
  assert.equal(textOf(refused.error), 'Update the revised speech for scenes 2, 5 before processing.');
  assert.equal(preparingGuides.size, 0);
});

// The guide view's status line and buttons, as the view draws them.
function fakeDocument() {
  const elements = {};
  for (const id of ['capcut-status', 'capcut-upload', 'capcut-send']) elements[id] = { id, textContent: '', disabled: false };
  return { elements, getElementById: (id) => elements[id] ?? null };
}

test('the guide view prepares with a confirmed quote, shows progress and follows the job every 2 s', async (t) => {
  const statuses = ['processing', 'prepared', 'completed'];
  const env = native(t, {
    capcut_prep_request: ({ quoteOnly }) => (quoteOnly ? QUOTE : { ok: true, job: job('processing') }),
    capcut_prep_status: () => ({ ok: true, job: job(statuses.shift()) }),
  });
  PageState.route = 'production_guide_view';
  PageState.productionGuideId = 'g1';
  const doc = fakeDocument();
  const g = guide();
  g.scene_workspace.active = false;
  g.capcut.assets = [TAKE, { asset_uuid: 'second' }];
  let renders = 0;
  const images = [];
  const view = { rerender: () => { renders += 1; }, referenceImages: async (target) => { images.push(target); target.capcut.images_ready = true; } };

  let emitted = false;
  env.bridge.handlers.capcut_authorize_prep = () => {
    // Progress arrives while the job runs: this guide's shows, another's is ignored.
    env.bridge.handlers['event:capcut-local-progress']({ payload: { production_guide_id: 'g1', message: 'Extracting audio locally for transcription…' } });
    env.bridge.handlers['event:capcut-local-progress']({ payload: { production_guide_id: 'g2', message: 'Other guide' } });
    emitted = true;
    return { request_uuid: 'auth-1' };
  };
  const outcome = await drive(t, prepareCapcutProject(g, view, doc));
  assert.equal(outcome.error, undefined);
  assert.ok(emitted);
  assert.deepEqual(env.questions, ['Video Prep: 4 credits for 2 started source minute(s). Reference-image generation uses your existing image prices. Continue?']);
  assert.equal(doc.elements['capcut-upload'].disabled, true);
  assert.equal(doc.elements['capcut-send'].disabled, true);
  assert.equal(g.capcut.progress, 'Extracting audio locally for transcription…');
  assert.deepEqual(env.calls('capcut_prep_request').map((args) => args.assetUuids), [['take', 'second'], ['take', 'second']]);
  assert.equal(preparingGuides.size, 0);
  assert.ok(env.bridge.commands().includes('unlisten'));

  // Following: the first request at once, then one every 2,000 ms until the job settles.
  assert.equal(env.calls('capcut_prep_status').length, 1);
  t.mock.timers.tick(1999);
  await flush();
  assert.equal(env.calls('capcut_prep_status').length, 1);
  t.mock.timers.tick(1);
  await flush();
  assert.equal(env.calls('capcut_prep_status').length, 2);
  PageState.route = 'production_guides';
  const before = renders;
  t.mock.timers.tick(2000);
  await flush();
  assert.equal(env.calls('capcut_prep_status').length, 3);
  assert.equal(renders, before, 'no redraw once the user left the guide');
  assert.equal(g.capcut.job.status, 'completed');
  assert.equal(capcutPollers.size, 0);
  assert.deepEqual(images, [g]);
  t.mock.timers.tick(10000);
  await flush();
  assert.equal(env.calls('capcut_prep_status').length, 3);
});

test('the guide view charges nothing for a declined quote or a reused job, and cancels an unused authorisation once', async (t) => {
  {
    const env = native(t);
    env.decline();
    const g = guide();
    await prepareCapcutProject(g, {}, fakeDocument());
    assert.deepEqual(env.bridge.commands().filter((cmd) => cmd.startsWith('capcut_')), ['capcut_prep_request']);
    assert.equal(env.bridge.commands().includes('listen'), false);
    assert.equal(g.capcut.job, undefined);
  }
  {
    const env = native(t, { capcut_prep_request: { ok: true, reused: true, job: job('needs_recording') } });
    const g = guide();
    await prepareCapcutProject(g, {}, fakeDocument());
    assert.deepEqual(env.questions, []);
    assert.equal(g.capcut.job.status, 'needs_recording');
    assert.equal(env.calls('capcut_prep_status').length, 0, 'an ended job is not followed');
  }
  {
    const env = native(t, {
      capcut_prep_request: ({ quoteOnly }) => {
        if (quoteOnly) return QUOTE;
        throw 'New transcription requires Video Prep authorization.';
      },
      capcut_cancel_prep: reject('offline'),
    });
    const g = guide();
    await assert.rejects(prepareCapcutProject(g, {}, fakeDocument()), (error) => error === 'New transcription requires Video Prep authorization.');
    assert.deepEqual(env.calls('capcut_cancel_prep'), [{ requestUuid: 'auth-1' }]);
    assert.ok(env.bridge.commands().includes('unlisten'));
    assert.equal(preparingGuides.size, 0);
  }
});

test('one follower per guide; a failed status request stops following and keeps its text', async (t) => {
  const env = native(t, { capcut_prep_status: reject('Local job missing') });
  PageState.route = 'production_guide_view';
  PageState.productionGuideId = 'g1';
  const g = guide();
  g.capcut.job = job('processing');
  let renders = 0;
  const view = { rerender: () => { renders += 1; } };
  const first = pollCapcutPreparation(g, view);
  pollCapcutPreparation(g, view);
  await first;
  await flush();
  assert.equal(env.calls('capcut_prep_status').length, 1);
  assert.equal(g.capcut.error, 'Local job missing');
  assert.equal(g.capcut.job.status, 'processing');
  assert.equal(capcutPollers.size, 0);
  assert.equal(renders, 1);
});

test('sending stores the installed project; the workspace send prepares first and names unavailable clips', async (t) => {
  const env = native(t, { capcut_send_project: { project_name: 'Kelvaro 1A2B', path: '/capcut/Kelvaro 1A2B' } });
  const g = guide();
  g.capcut.job = job('completed');
  assert.deepEqual(await sendCapcutProject(g), { path: '/capcut/Kelvaro 1A2B', project_name: 'Kelvaro 1A2B' });
  assert.deepEqual(env.calls('capcut_send_project'), [{ jobUuid: 'job-1', productionGuideId: 'g1' }]);

  const doc = fakeDocument();
  const button = { disabled: false };
  const selections = [];
  let renders = 0;
  const scenes = [{ number: 2, role: 'broll', footage: 'generate', originalSource: null }];
  const sent = await sendFromWorkspace(g, blueprintRecord, {
    button,
    prepare: async (selection) => { selections.push(selection); return true; },
    scenes,
    status: env.status,
    rerender: () => { renders += 1; doc.elements['capcut-status'].textContent = 'Project sent. Open CapCut and look for Kelvaro 1A2B.'; },
    doc,
  });
  assert.equal(sent, true);
  assert.deepEqual(selections, [{ ids: ['take'], speechIds: ['take'] }]);
  assert.equal(g.scene_workspace.active, true);
  assert.equal(renders, 1);
  assert.equal(doc.elements['capcut-status'].textContent, 'Project sent. Open CapCut and look for Kelvaro 1A2B. Original reference clips were unavailable for scenes 2.');
  assert.equal(env.calls('capcut_send_project').length, 2);

  // Nothing started: the button comes back and nothing is sent.
  const paused = await sendFromWorkspace(g, blueprintRecord, { button, prepare: async () => false, status: env.status, doc });
  assert.equal(paused, false);
  assert.equal(button.disabled, false);
  assert.equal(env.calls('capcut_send_project').length, 2);

  // A job that did not complete, and a refusal of the native side, show in the workspace status.
  g.capcut.job = job('refund_pending');
  await sendFromWorkspace(g, blueprintRecord, { button, prepare: async () => true, status: env.status, doc });
  assert.equal(env.statuses.at(-1), 'Preparation is not complete. Check its status before sending.');
  g.capcut.job = job('completed');
  env.bridge.handlers.capcut_send_project = reject('Close CapCut completely, then click Send to CapCut again.');
  await sendFromWorkspace(g, blueprintRecord, { button, prepare: async () => true, status: env.status, doc });
  assert.equal(env.statuses.at(-1), 'Close CapCut completely, then click Send to CapCut again.');
  assert.equal(button.disabled, false);
});

test('the saved-status check records the answered job or shows why it could not', async (t) => {
  const env = native(t, { capcut_prep_status: { ok: true, job: job('completed') } });
  const g = guide('self_shoot');
  g.local_media_job = job('refund_pending');
  assert.equal(offersStatusCheck(g, false), true);
  assert.equal(offersStatusCheck(g, true), false);
  const button = { disabled: false };
  let renders = 0;
  assert.equal(await checkSavedPreparation(g, { button, status: env.status, rerender: () => { renders += 1; } }), true);
  assert.equal(g.local_media_job.status, 'completed');
  assert.equal(offersStatusCheck(g, false), false);
  assert.equal(renders, 1);
  env.bridge.handlers.capcut_prep_status = reject('Local processing lock failed');
  assert.equal(await checkSavedPreparation(g, { button, status: env.status }), false);
  assert.equal(env.statuses.at(-1), 'Local processing lock failed');
  assert.equal(button.disabled, false);
});
