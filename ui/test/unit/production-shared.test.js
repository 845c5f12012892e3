import test from 'node:test';
import assert from 'node:assert/strict';
import { classifyActionError } from '../../src/common/action-error.js';
import { savePdfWithReport } from '../../src/common/pdf-save.js';
import { guideFileBaseName, saveProductionGuide, applyGuideChangeInOrder } from '../../src/guides/guide-record.js';
import { PageState, resetPageState } from '../../src/common/state.js';
import { installFakeBridge } from './fake-bridge.js';

test('action errors are classified by the first matching rule', () => {
  const cases = [
    { error: 'Error: Insufficient AI credits.', title: 'Credits need attention', detail: 'Insufficient AI credits.' },
    { error: new Error('Job already being prepared'), title: 'Preparation is in progress' },
    { error: 'Insufficient balance', title: 'Credits need attention' },
    { error: 'Payment required', title: 'Credits need attention' },
    { error: 'No finished graphics saved', title: 'No compatible media saved', instruction: 'Upload a finished graphic or generate one for this scene.' },
    { error: 'No finished videos here', title: 'No compatible media saved', instruction: 'Use Add finished video to upload a filmed or generated clip.' },
    { error: 'Speech did not match the script', title: 'Recording needs review' },
    { error: 'The recording does not contain the script', title: 'Recording needs review' },
    { error: 'This recording has no audio.', title: 'This file cannot supply the required media' },
    { error: 'network failed: not found', title: 'Connection interrupted' },
    { error: 'The request timed out', title: 'Connection interrupted' },
    { error: 'Missing file on disk', title: 'Media could not be opened' },
    { error: 'Video not found', title: 'Media could not be opened' },
    { error: 'Select a product image first', title: 'A required reference needs attention', instruction: 'Select a product image first' },
    { error: 'x'.repeat(50), title: 'Action could not finish', instruction: `${'x'.repeat(50)} Try again; if it continues, share the Details below.` },
    { error: 'y'.repeat(300), title: 'Action could not finish', instruction: 'Try again. If it still fails, open Details and share the message.' },
    { error: null, title: 'Action could not finish', detail: 'The action could not finish.' },
  ];
  for (const { error, title, instruction, detail } of cases) {
    const result = classifyActionError(error);
    assert.equal(result.title, title, String(error));
    if (instruction) assert.equal(result.instruction, instruction, String(error));
    if (detail) assert.equal(result.detail, detail, String(error));
  }
});

test('export file-name bases drop forbidden characters and keep 90 characters', () => {
  const cases = [
    ['A/B: test?', 'A B test'],
    ['', 'Production Guide'],
    [null, 'Production Guide'],
    ['  <*>  ', 'Production Guide'],
    ['Tab\there  and\nline', 'Tab here and line'],
    ['z'.repeat(120), 'z'.repeat(90)],
  ];
  for (const [input, expected] of cases) assert.equal(guideFileBaseName(input), expected, String(input));
});

test('the PDF flow reports each phase and answers cancel, save or failure', async () => {
  const run = async (choosePath, render) => {
    const reports = [];
    const answer = await savePdfWithReport({ choosePath, render, report: (item) => reports.push(item) });
    return { answer, phases: reports.map((item) => item.phase), last: reports[reports.length - 1] };
  };
  const cancelled = await run(async () => null, async () => assert.fail('no render'));
  assert.deepEqual(cancelled.answer, { cancelled: true });
  assert.deepEqual(cancelled.phases, ['choosing', 'cancelled']);
  assert.equal(cancelled.last.message, 'PDF save cancelled.');

  const saved = await run(async () => '/d/a.pdf', async (path) => ({ ok: true, path }));
  assert.deepEqual(saved.answer, { ok: true, path: '/d/a.pdf' });
  assert.deepEqual(saved.phases, ['choosing', 'rendering', 'saved']);
  assert.equal(saved.last.message, 'PDF saved to /d/a.pdf');

  const unconfirmed = await run(async () => '/d/a.pdf', async () => ({ ok: true }));
  assert.equal(unconfirmed.answer.ok, false);
  assert.equal(unconfirmed.last.message, 'The PDF exporter did not confirm that the file was saved.');

  const refused = await run(async () => '/d/a.pdf', async () => { throw 'Disk full'; });
  assert.deepEqual(refused.phases, ['choosing', 'rendering', 'error']);
  assert.equal(refused.last.message, 'Disk full');
  assert.equal(refused.answer.error, 'Disk full');
});

test('a guide save drops the working flags, runs in order and refreshes the list', async () => {
  resetPageState();
  const stored = [];
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  const bridge = installFakeBridge({
    async save_local_production_guide({ guide }) {
      if (stored.length === 0) await gate;
      stored.push(guide);
      return { ok: true };
    },
    list_local_production_guides: () => stored.slice(-1),
  });
  const guide = { production_guide_id: 'g1', name: 'one', _mediaBusy: true, _autoStages: [1], _mediaLoaded: true, _autoPreparing: true, _blueprint_record: { blueprint_id: 'b' } };
  const first = saveProductionGuide(guide);
  guide.name = 'two';
  const second = saveProductionGuide(guide);
  release();
  assert.equal(await first, guide);
  await second;
  assert.deepEqual(stored.map((item) => item.name), ['two', 'two']);
  assert.deepEqual(Object.keys(stored[0]).sort(), ['_blueprint_record', 'name', 'production_guide_id']);
  assert.deepEqual(PageState.productionGuides, [stored[1]]);
  assert.ok(guide._mediaBusy, 'the in-memory guide keeps its flags');

  // A failed save reaches the caller; the next change still runs.
  bridge.handlers.save_local_production_guide = () => { throw 'Disk full'; };
  await assert.rejects(applyGuideChangeInOrder(guide, (item) => { item.name = 'three'; }), (error) => error === 'Disk full');
  bridge.handlers.save_local_production_guide = ({ guide: item }) => { stored.push(item); return { ok: true }; };
  bridge.handlers.list_local_production_guides = () => { throw 'unreadable'; };
  await applyGuideChangeInOrder(guide, (item) => { item.name = 'four'; });
  assert.equal(stored[stored.length - 1].name, 'four');
  assert.deepEqual(PageState.productionGuides, [stored[1]], 'a failed refresh keeps the list');
});
