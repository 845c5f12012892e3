import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, waitFor } from './harness.js';
import { loadModules } from './modules.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const HOSTILE = '<img src=x onerror="window.__pwned=1">';

// The service's side of one review: every action answers the whole review.
function reviewService({ jobStatus = 'awaiting_script', confirmed = null, impact = null, claims, sources } = {}) {
  const state = {
    jobStatus,
    review: {
      draft: {
        turns: [
          { id: 't1', speaker_id: 'host_one', text: 'Our serum is fast. Really fast results.' },
          { id: 't2', speaker_id: 'guest', text: `Try it ${HOSTILE} today.` },
        ],
        cta_spoken_text: 'Try it today.',
      },
      revision: 1,
      state_revision: 5,
      claims: claims || [
        { id: 'c1', turn_id: 't1', quote: 'fast', occurrence: 1, status: 'new', reason: `Speed ${HOSTILE}`, priority: 'high', suggested_source_ids: ['s1'], source_ids: [] },
        { id: 'c2', turn_id: 't2', quote: HOSTILE, status: 'user_verified', reason: '', source_ids: ['s1'] },
      ],
      sources: sources || [
        { id: 's1', label: `Lab ${HOSTILE}`, url: 'javascript:window.__pwned=1', excerpt: HOSTILE, brand_approved: true },
        { id: 's2', label: 'Site', url: 'https://lab.example/report', excerpt: 'ok' },
      ],
      history: [{ version: 1, kind: 'generated', at: '2026-12-01T10:00:00Z', draft: null }],
      confirmed,
      confirmed_version: confirmed ? 1 : null,
      production_version: null,
    },
    impact,
    saves: [],
    actions: [],
  };
  state.review.history[0].draft = JSON.parse(JSON.stringify(state.review.draft));
  state.handler = ({ jobUuid, action, payload }) => {
    state.actions.push({ jobUuid, action, payload });
    const review = state.review;
    if (action === 'save') {
      state.saves.push(payload.draft.turns.map((turn) => turn.text));
      review.revision += 1;
      review.draft = { ...payload.draft, cta_spoken_text: 'Service CTA' };
      review.history = [...review.history, { version: review.revision, kind: 'save', at: 'now', draft: payload.draft }];
    }
    if (action === 'confirm') {
      review.confirmed = JSON.parse(JSON.stringify(review.draft));
      review.confirmed_version = review.revision;
      if (state.jobStatus === 'awaiting_script') state.jobStatus = 'queued';
    }
    const answer = { review: JSON.parse(JSON.stringify(review)), job_status: state.jobStatus };
    if (action === 'confirm' && state.impact) answer.impact = state.impact;
    if (action === 'apply') answer.applied = { blueprint: { title: 'New', full_script: 'New script', scenes: [{ scene_number: 2, spoken_text: 'Fresh words.' }] }, affected_scenes: [2] };
    return answer;
  };
  return state;
}

async function openReview(service, { record = null, extra = {}, viewport } = {}) {
  const native = new NativeDouble({ restore_session: { authenticated: false }, script_review_request: service.handler, ...extra });
  const opened = await harness.open({ native, viewport });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, ['src/blueprints/script-review.js']);
  await opened.page.evaluate((rec) => {
    window.__result = 'open';
    window.__kv.openScriptReview('job-1', rec).then((value) => { window.__result = value; }, (error) => { window.__result = `rejected: ${error}`; });
  }, record);
  await opened.page.waitForSelector('.sr-overlay .sr-dialog[role="dialog"][aria-modal="true"]');
  return opened;
}

const result = (page) => page.evaluate(() => window.__result);
const saveState = (page) => page.textContent('[data-sr-save-state]');

test('edits save 650 ms after the last input, and closing saves what was typed before it closes', async () => {
  const service = reviewService();
  const { page, context } = await openReview(service);
  try {
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Save and close');
    assert.equal(await page.textContent('.sr-passage-label >> nth=0'), 'host one · Passage 1');
    // The page's clock stands still while typing, so a slow machine cannot stretch the gaps
    // between keys past the debounce.
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60000);
    await page.focus('#sr-text-0');
    await page.keyboard.press('End');
    await page.keyboard.type(' Wow');
    assert.equal(await saveState(page), 'Unsaved edits');
    await page.clock.runFor(649);
    assert.equal(service.saves.length, 0, 'no save before 650 ms');
    await page.clock.runFor(1);
    await waitFor(() => service.saves.length === 1, 'debounced save');
    assert.equal(service.saves[0][0], 'Our serum is fast. Really fast results. Wow');
    await waitFor(() => saveState(page).then((t) => t === 'Saved'), 'saved');
    const save = service.actions.find((item) => item.action === 'save');
    assert.equal(save.payload.expected_revision, 1);
    assert.equal(save.payload.expected_state_revision, 5);
    assert.equal(save.jobUuid, 'job-1');

    await page.focus('#sr-text-1');
    await page.keyboard.type('X');
    await page.click('[data-sr-close]');
    await waitFor(() => result(page).then((value) => value === false), 'closed with false');
    assert.equal(service.saves.length, 2);
    assert.equal(service.saves[1][1], `XTry it ${HOSTILE} today.`);
    assert.equal(await page.locator('.sr-overlay').count(), 0);
  } finally {
    await context.close();
  }
});

test('a failed save keeps the dialog open with the error; Escape retries and closes', async () => {
  const service = reviewService();
  let fail = true;
  const handler = service.handler;
  service.handler = (args) => {
    if (args.action === 'save' && fail) throw 'This draft changed elsewhere. Reload the review.';
    return handler(args);
  };
  const { page, context } = await openReview(service);
  try {
    await page.fill('#sr-text-0', 'Changed words.');
    await page.keyboard.press('Escape');
    await waitFor(() => page.isVisible('[data-sr-error]'), 'error shown');
    assert.equal(await page.textContent('[data-sr-error]'), 'This draft changed elsewhere. Reload the review.');
    assert.equal(await saveState(page), 'Not saved');
    assert.equal(await result(page), 'open');
    fail = false;
    await page.keyboard.press('Escape');
    await waitFor(() => result(page).then((value) => value === false), 'closed');
    assert.deepEqual(service.saves.at(-1), ['Changed words.', `Try it ${HOSTILE} today.`]);
  } finally {
    await context.close();
  }
});

test('claims are highlighted at their occurrence, reviewed safely, and vanish when rewritten', async () => {
  const service = reviewService();
  const { page, context } = await openReview(service);
  try {
    const marks = await page.$$eval('.sr-mark', (items) => items.map((mark) => ({ text: mark.textContent, label: mark.getAttribute('aria-label'), classes: mark.className })));
    assert.deepEqual(marks, [
      { text: 'fast', label: 'Review claim (optional): fast', classes: 'sr-mark is-pending' },
      { text: HOSTILE, label: `Review claim (optional): ${HOSTILE}`, classes: 'sr-mark is-checked' },
    ]);
    const before = await page.evaluate(() => document.querySelector('[data-claim-id="c1"]').previousSibling.textContent);
    assert.equal(before, 'Our serum is fast. Really ', 'the second "fast" is marked');

    await page.focus('[data-claim-id="c1"]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.sr-claim');
    const panel = await page.evaluate(() => ({
      status: document.querySelector('.sr-claim-status').textContent,
      reason: document.querySelector('.sr-claim blockquote + p').textContent,
      links: [...document.querySelectorAll('.sr-claim a')].map((a) => [a.getAttribute('href'), a.target, a.rel]),
      verifyDisabled: document.querySelector('[data-sr-verify]').disabled,
      label: document.querySelector('[data-sr-source="s1"]').parentElement.textContent.trim(),
    }));
    assert.deepEqual(panel, {
      status: 'Not verified',
      reason: `Speed ${HOSTILE} Prioritize this claim when reviewing.`,
      links: [['https://lab.example/report', '_blank', 'noopener noreferrer']],
      verifyDisabled: true,
      label: `Lab ${HOSTILE} · Brand approval supplied by user`,
    });
    await page.check('[data-sr-source="s2"]');
    await page.click('[data-sr-verify]');
    await waitFor(() => service.actions.some((item) => item.action === 'verify_claim'), 'verify sent');
    assert.deepEqual(service.actions.find((item) => item.action === 'verify_claim').payload, { claim_id: 'c1', source_ids: ['s2'], expected_revision: 1, expected_state_revision: 5 });

    await page.click('[data-sr-remove]');
    assert.equal(await page.inputValue('#sr-text-0'), 'Our serum is fast. Really results.');
    assert.equal(await page.locator('[data-claim-id="c1"]').count(), 0);
    assert.equal(await page.textContent('[data-sr-claims]'), 'No flagged claims for this passage.');

    // Restoring the generated version brings the claim back.
    await page.selectOption('[data-sr-history]', '1');
    await page.click('[data-sr-restore]');
    await waitFor(() => page.locator('[data-claim-id="c1"]').count().then((n) => n === 1), 'claim back');
    assert.equal(await page.inputValue('#sr-text-0'), 'Our serum is fast. Really fast results.');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  } finally {
    await context.close();
  }
});

test('the highlight layer lies exactly over the text box, wrapped and scrolled alike', async () => {
  const long = 'Our serum is fast. '.repeat(30) + 'Really fast results.';
  const service = reviewService();
  service.review.draft.turns[0].text = long;
  for (const width of [1280, 820]) {
    const { page, context } = await openReview(service, { viewport: { width, height: 800 } });
    try {
      await page.evaluate(() => { const box = document.querySelector('#sr-text-0'); box.scrollTop = 40; box.dispatchEvent(new Event('scroll')); });
      const geometry = await page.evaluate(() => {
        const box = document.querySelector('#sr-text-0');
        const layer = box.nextElementSibling;
        const inner = layer.firstElementChild;
        const boxStyle = getComputedStyle(box);
        const b = box.getBoundingClientRect();
        const l = layer.getBoundingClientRect();
        return {
          rect: [b.left - l.left, b.top - l.top, b.width - l.width, b.height - l.height],
          scroll: [box.scrollTop, layer.scrollTop],
          heights: [box.scrollHeight, layer.scrollHeight],
          textWidth: [box.getBoundingClientRect().width - parseFloat(boxStyle.borderLeftWidth) - parseFloat(boxStyle.borderRightWidth) - parseFloat(boxStyle.paddingLeft) - parseFloat(boxStyle.paddingRight) - (box.offsetWidth - box.clientWidth - parseFloat(boxStyle.borderLeftWidth) - parseFloat(boxStyle.borderRightWidth)), inner.getBoundingClientRect().width],
          font: [boxStyle.font, getComputedStyle(layer).font],
        };
      });
      assert.ok(geometry.rect.every((value) => Math.abs(value) < 0.05), `rect at ${width}: ${geometry.rect}`);
      assert.equal(geometry.scroll[0], geometry.scroll[1], `scroll at ${width}`);
      assert.equal(geometry.heights[0], geometry.heights[1], `wrapped height at ${width}`);
      assert.ok(Math.abs(geometry.textWidth[0] - geometry.textWidth[1]) < 0.5, `text width at ${width}: ${geometry.textWidth}`);
      assert.equal(geometry.font[0], geometry.font[1]);
    } finally {
      await context.close();
    }
  }
});

test('focus stays inside; an unchanged confirmed script sends nothing; an applied revision asks first', async () => {
  const service = reviewService({ jobStatus: 'completed', impact: { affected_scenes: [2] } });
  service.review.confirmed = JSON.parse(JSON.stringify(service.review.draft));
  service.review.confirmed_version = 1;
  const record = { blueprint_id: 'bp1', job_uuid: 'job-1', blueprint: { title: 'Old', scenes: [] } };
  const guides = [{ production_guide_id: 'g1', blueprint_id: 'bp1', guide: { scene_plan: [{ scene_number: '2' }, { scene_number: 3 }] }, capcut: { job: { status: 'failed' } } }];
  const { page, native, context } = await openReview(service, {
    record,
    extra: {
      list_local_production_guides: () => guides,
      save_local_blueprint: { ok: true },
      save_local_production_guide: { ok: true },
      list_local_blueprints: [],
    },
  });
  try {
    for (let index = 0; index < 30; index += 1) {
      await page.keyboard.press(index % 7 === 0 ? 'Shift+Tab' : 'Tab');
      assert.equal(await page.evaluate(() => Boolean(document.activeElement.closest('.sr-dialog'))), true, `tab ${index}`);
    }
    assert.equal(await page.textContent('[data-sr-confirm]'), 'Confirm revised script');
    assert.equal(await page.textContent('[data-sr-version]'), 'Draft 1 · Confirmed 1');
    await page.click('[data-sr-confirm]');
    await waitFor(() => saveState(page).then((t) => t === 'No wording changes to confirm'), 'nothing to confirm');
    assert.equal(service.actions.some((item) => item.action === 'confirm'), false);
    assert.equal(await page.isVisible('[data-sr-apply]'), false);

    await page.fill('#sr-text-0', 'New words for scene two.');
    await page.click('[data-sr-confirm]');
    await waitFor(() => page.isVisible('[data-sr-apply]'), 'impact shown');
    assert.equal(await page.textContent('[data-sr-apply]'), 'Review 1 affected scenes');
    assert.deepEqual(service.actions.map((item) => item.action), ['get', 'save', 'confirm'], 'the edit is saved before confirming');

    let question = null;
    page.once('dialog', (dialog) => { question = dialog.message(); dialog.dismiss(); });
    await page.click('[data-sr-apply]');
    await waitFor(() => question !== null, 'asked');
    assert.equal(question, 'Apply this confirmed revision to scenes 2? Their speech and instructions need review. Existing recordings and unaffected scenes will be preserved.');
    assert.equal(service.actions.some((item) => item.action === 'apply'), false);

    guides[0].capcut.job.status = 'processing';
    page.once('dialog', (dialog) => dialog.accept());
    await page.click('[data-sr-apply]');
    await waitFor(() => page.isVisible('[data-sr-error]'), 'refused');
    assert.equal(await page.textContent('[data-sr-error]'), 'Your draft is saved. Wait for current image or recording preparation to finish before applying the revision.');
    assert.equal(service.actions.some((item) => item.action === 'apply'), false);

    guides[0].capcut.job.status = 'completed';
    page.once('dialog', (dialog) => dialog.accept());
    await page.click('[data-sr-apply]');
    await waitFor(() => result(page).then((value) => value === true), 'applied');
    const [saved] = native.callsOf('save_local_blueprint');
    assert.equal(saved.blueprint.blueprint.title, 'New');
    const [guide] = native.callsOf('save_local_production_guide').map((args) => args.guide);
    assert.equal(guide._blueprint_record.blueprint.title, 'New');
    assert.equal(guide.guide.full_script, 'New script');
    assert.deepEqual(guide.guide.scene_plan, [{ scene_number: '2', spoken_text: 'Fresh words.', script_needs_review: true }, { scene_number: 3 }]);
    assert.equal(guide.capcut.job, null);
    assert.deepEqual(guide.capcut.script_revision_previous_preparation, { status: 'completed' });
    assert.equal(guide.local_media_job, null);
  } finally {
    await context.close();
  }
});
