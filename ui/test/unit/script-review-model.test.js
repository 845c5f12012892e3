// The script review's state apart from its page: which claim is in view, skipping, edits and
// the save decisions, restoring a version, confirming and applying.

import test from 'node:test';
import assert from 'node:assert/strict';
import { ScriptReviewModel } from '../../src/blueprints/script-review-model.js';

// A "get" answer as the service double gives it: two passages, three claims, one saved version.
function answer(fields = {}) {
  const draft = {
    turns: [
      { id: 't1', speaker_id: 'host_one', text: 'Our mug keeps coffee hot for hours and is dishwasher safe.' },
      { id: 't2', speaker_id: 'guest_voice', text: 'It never leaks.' },
    ],
    cta_spoken_text: 'Try it today.',
  };
  const review = {
    draft, revision: 2, state_revision: 2,
    claims: [
      { id: 'c1', turn_id: 't1', quote: 'keeps coffee hot for hours', status: 'new', source_ids: [] },
      { id: 'c2', turn_id: 't1', quote: 'dishwasher safe', status: 'new', source_ids: [] },
      { id: 'c3', turn_id: 't2', quote: 'never leaks', status: 'new', source_ids: [] },
    ],
    sources: [], confirmed: null, confirmed_version: null, production_version: null,
    history: [{ version: 1, kind: 'save', at: '2026-12-01T10:00:00Z', draft: { turns: [{ id: 't1', speaker_id: 'host_one', text: 'First wording.' }] } }],
  };
  return { review, job_status: 'awaiting_script', ...fields };
}

const t1 = (model) => model.turnById('t1');

test('the claim in view follows the caret, the selection, the skipped claims and the edits', () => {
  const cases = [
    { name: 'the caret inside a claim picks it', act: (m) => m.activate(t1(m), 50), selected: 'c2', active: 't1' },
    { name: 'without a caret the first claim not skipped', act: (m) => m.activate(t1(m)), selected: 'c1', active: 't1' },
    { name: 'a caret outside every claim keeps the selection of this passage', act: (m) => { m.pick('t1', 'c2'); m.activate(t1(m), 0); }, selected: 'c2', active: 't1' },
    { name: 'a skipped claim is passed over', act: (m) => { m.skipped.add('c1'); m.activate(t1(m)); }, selected: 'c2', active: 't1' },
    { name: 'all skipped: the first claim still shows', act: (m) => { m.skipped.add('c1'); m.skipped.add('c2'); m.activate(t1(m)); }, selected: 'c1', active: 't1' },
    { name: 'skip moves to the next claim, in another passage too', act: (m) => { m.activate(t1(m)); m.skip('c1'); m.skip('c2'); }, selected: 'c3', active: 't2' },
    { name: 'skip of the last claim leaves none selected', act: (m) => { m.activate(m.turnById('t2')); m.skip('c3'); m.skip('c1'); m.skip('c2'); }, selected: null, active: 't1' },
    { name: 'closing the claim review clears both', act: (m) => { m.activate(t1(m)); m.closeClaim(); }, selected: null, active: null },
    {
      name: 'a selected claim edited away gives way in the panel',
      act: (m) => { m.pick('t1', 'c1'); m.edit(t1(m), 'Our mug is dishwasher safe.'); m.panel(); },
      selected: 'c2', active: 't1',
    },
  ];
  for (const row of cases) {
    const model = new ScriptReviewModel(answer());
    row.act(model);
    assert.equal(model.selectedId, row.selected, row.name);
    assert.equal(model.activeTurnId, row.active, row.name);
  }
});

test('the panel shows the passage in view with its located claims', () => {
  const model = new ScriptReviewModel(answer());
  assert.equal(model.panel(), null);
  model.activate(t1(model), 20);
  const view = model.panel();
  assert.equal(view.turn.id, 't1');
  assert.deepEqual(view.located.map((item) => item.claim.id), ['c1', 'c2']);
  assert.equal(view.selected.claim.id, 'c1');
});

test('saves send only real changes, and a failed save keeps the edits for the next', () => {
  const model = new ScriptReviewModel(answer());
  assert.deepEqual(model.beginSave(), { kind: 'none' });
  assert.equal(model.edit(t1(model), t1(model).text), false, 'the same wording is no edit');
  assert.equal(model.edit(t1(model), 'New words.'), true);
  const next = model.beginSave();
  assert.equal(next.kind, 'save');
  assert.equal(next.draft.turns[0].text, 'New words.');
  t1(model).text = 'Newer words.';
  assert.equal(next.draft.turns[0].text, 'New words.', 'the copy sent is the draft as it stood');
  assert.equal(model.edited, false);
  model.saveFailed();
  assert.equal(model.edited, true);

  const back = new ScriptReviewModel(answer());
  back.edit(t1(back), 'Other.');
  back.edit(t1(back), 'Our mug keeps coffee hot for hours and is dishwasher safe.');
  assert.deepEqual(back.beginSave(), { kind: 'same' }, 'typed back to the saved wording');
});

test('an answered save takes the call to action unless the user edited meanwhile', () => {
  const model = new ScriptReviewModel(answer());
  model.take({ review: { ...answer().review, draft: { ...answer().review.draft, cta_spoken_text: 'Order now.' } } });
  assert.equal(model.saved(), 'Saved');
  assert.equal(model.draft.cta_spoken_text, 'Order now.');
  model.take({ review: { ...answer().review, draft: { ...answer().review.draft, cta_spoken_text: 'Later.' } } });
  model.edit(t1(model), 'Typed meanwhile.');
  assert.equal(model.saved(), 'Unsaved edits');
  assert.equal(model.draft.cta_spoken_text, 'Order now.');
});

test('removing a claim cuts its words from the passage once', () => {
  const model = new ScriptReviewModel(answer());
  const claim = model.claims()[1];
  assert.equal(model.removeClaim(t1(model), claim), true);
  assert.equal(t1(model).text.includes('dishwasher safe'), false);
  assert.equal(model.edited, true);
  assert.equal(model.removeClaim(t1(model), claim), false);
});

test('restoring needs a chosen saved version and marks the draft edited', () => {
  const model = new ScriptReviewModel(answer());
  for (const value of ['', '7']) assert.throws(() => model.restore(value), { message: 'Select a saved version first.' }, value);
  model.restore('1');
  assert.deepEqual(model.draft.turns.map((turn) => turn.text), ['First wording.']);
  assert.equal(model.edited, true);
});

test('confirming and applying read the last answer', () => {
  const cases = [
    { name: 'awaiting a script always confirms', last: answer(), unchanged: false },
    { name: 'a confirmed script with the same wording needs nothing', last: answer({ job_status: 'complete' }), confirmedSame: true, unchanged: true },
    { name: 'a confirmed script with other wording confirms', last: answer({ job_status: 'complete' }), unchanged: false },
  ];
  for (const row of cases) {
    const model = new ScriptReviewModel(row.last);
    if (row.confirmedSame) model.review.confirmed = JSON.parse(JSON.stringify(model.draft));
    else model.review.confirmed = { turns: [] };
    assert.equal(model.unchangedSinceConfirmed(), row.unchanged, row.name);
  }
  assert.deepEqual(new ScriptReviewModel(answer({ impact: { affected_scenes: [2, 3] } })).applyImpact(), [2, 3]);
  assert.throws(() => new ScriptReviewModel(answer({ impact: { error: 'The Blueprint changed since.' } })).applyImpact(), { message: 'The Blueprint changed since.' });
});

test('a first answer without a draft starts from no passages', () => {
  for (const first of [null, {}, { review: { draft: { turns: 'x' } } }]) {
    assert.deepEqual(new ScriptReviewModel(first).draft.turns, [], JSON.stringify(first));
  }
});
