import test from 'node:test';
import assert from 'node:assert/strict';
import {
  locateClaim, locatedClaims, highlightRanges, highlightMarkup, removeQuote, exportDraftText, historyOptions,
  versionLine, confirmLabel, applyLabel, applyQuestion, claimStatusText, actionPayload, sourceLink, speakerLabel,
} from '../../src/blueprints/claim-model.js';

test('a claim is found at its occurrence of the quote, or not at all', () => {
  const cases = [
    { text: 'fast and fast', quote: 'fast', occurrence: undefined, expected: 0 },
    { text: 'fast and fast', quote: 'fast', occurrence: 1, expected: 9 },
    { text: 'fast and fast', quote: 'fast', occurrence: 2, expected: -1 },
    { text: 'aaa', quote: 'aa', occurrence: 1, expected: 1 },
    { text: 'rewritten text', quote: 'fast', occurrence: 0, expected: -1 },
    { text: 'x', quote: '', occurrence: 0, expected: -1 },
    { text: 'fast', quote: 'fast', occurrence: 'junk', expected: 0 },
  ];
  for (const { text, quote, occurrence, expected } of cases) {
    assert.equal(locateClaim(text, quote, occurrence), expected, `${quote}#${occurrence} in ${text}`);
  }
});

test('highlights follow position order and skip a claim that overlaps the previous mark', () => {
  const claims = [
    { id: 'c3', turn_id: 't1', quote: 'clinically proven', occurrence: 0 },
    { id: 'c1', turn_id: 't1', quote: 'Our serum', occurrence: 0 },
    { id: 'c2', turn_id: 't1', quote: 'serum is clinically', occurrence: 0 },
    { id: 'c4', turn_id: 't2', quote: 'Our serum', occurrence: 0 },
    { id: 'c5', turn_id: 't1', quote: 'gone', occurrence: 0 },
  ];
  const located = locatedClaims(claims, 't1', 'Our serum is clinically proven.');
  assert.deepEqual(located.map((item) => [item.claim.id, item.start, item.end]), [['c1', 0, 9], ['c2', 4, 23], ['c3', 13, 30]]);
  assert.deepEqual(highlightRanges(located).map((item) => item.claim.id), ['c1', 'c3']);
});

test('the highlight layer escapes text and labels and marks checked, pending and selected claims', () => {
  const text = '<b>Hi</b> & "best" ever\n';
  const claims = [
    { id: 'a"1', turn_id: 't', quote: '"best"', status: 'user_verified' },
    { id: 'b', turn_id: 't', quote: '<b>', status: 'new' },
  ];
  const markup = highlightMarkup(text, highlightRanges(locatedClaims(claims, 't', text)), 'b');
  assert.equal(markup,
    '<span class="sr-mark is-pending is-selected" role="button" tabindex="0" data-claim-id="b" aria-pressed="true" aria-label="Review claim (optional): &lt;b&gt;">&lt;b&gt;</span>Hi&lt;/b&gt; &amp; '
    + '<span class="sr-mark is-checked" role="button" tabindex="0" data-claim-id="a&quot;1" aria-pressed="false" aria-label="Review claim (optional): &quot;best&quot;">&quot;best&quot;</span> ever\n ');
});

test('removing a quote leaves single spaces and no spaces at the ends', () => {
  const cases = [
    ['It is truly the best.', 'truly', 'It is the best.'],
    ['Buy it now truly', 'truly', 'Buy it now'],
    ['truly  great', 'truly', 'great'],
    ['a\nline truly kept', 'truly', 'a\nline kept'],
  ];
  for (const [text, quote, expected] of cases) assert.equal(removeQuote(text, text.indexOf(quote), quote.length), expected, text);
});

test('the export, history, footer and claim texts', () => {
  assert.equal(exportDraftText({ turns: [{ speaker_id: 'host_one', text: 'Hi.' }, { speaker_id: 'guest', text: 'Yo.' }] }), 'host_one:\nHi.\n\nguest:\nYo.');
  assert.equal(exportDraftText(null), '');
  assert.equal(speakerLabel('host_one_b'), 'host one b');
  assert.deepEqual(historyOptions([{ version: 2, kind: 'save', at: 'T2' }, { version: 10, kind: 'confirm', at: 'T10' }, { kind: 'x' }]), [
    { value: '10', label: 'Version 10 · confirm · T10' }, { value: '2', label: 'Version 2 · save · T2' },
  ]);
  const lines = [
    [{ revision: 3, confirmed_version: null }, 'Draft 3 · Not confirmed'],
    [{ revision: 4, confirmed_version: 2, production_version: 1 }, 'Draft 4 · Confirmed 2 · In production 1'],
  ];
  for (const [review, expected] of lines) assert.equal(versionLine(review), expected);
  assert.equal(confirmLabel('awaiting_script'), 'Confirm script and continue');
  assert.equal(confirmLabel('completed'), 'Confirm revised script');
  const applies = [
    [{ job_status: 'awaiting_script', impact: { affected_scenes: [1] } }, null],
    [{ job_status: 'completed' }, null],
    [{ job_status: 'completed', impact: { error: 'Scene count changed' } }, 'Revision needs attention'],
    [{ job_status: 'completed', impact: { affected_scenes: [2, 4] } }, 'Review 2 affected scenes'],
  ];
  for (const [answer, expected] of applies) assert.equal(applyLabel(answer), expected, JSON.stringify(answer));
  assert.equal(applyQuestion([]), 'Apply this confirmed revision to scenes (no wording changes)? Their speech and instructions need review. Existing recordings and unaffected scenes will be preserved.');
  assert.match(applyQuestion([2, 5]), /^Apply this confirmed revision to scenes 2, 5\?/);
  assert.deepEqual(['brand_approved', 'user_verified', 'kept', 'pending'].map((status) => claimStatusText({ status })),
    ['Brand approval recorded', 'User verified with a source', 'Kept · not verified', 'Not verified']);
});

test('actions carry the revisions they were made against; only web addresses become links', () => {
  assert.deepEqual(actionPayload('get', { revision: 3 }), {});
  assert.deepEqual(actionPayload('save', { revision: 3, state_revision: 7 }, { draft: 1 }), { draft: 1, expected_revision: 3, expected_state_revision: 7 });
  assert.deepEqual(actionPayload('confirm', { revision: 3 }), { expected_revision: 3, expected_state_revision: 3 });
  const links = [
    ['HTTPS://Example.com/a?b=1', 'https://example.com/a?b=1'],
    ['http://x.test', 'http://x.test/'],
    ['javascript:alert(1)', null],
    [' javascript:alert(1)', null],
    ['https-evil:foo', null],
    ['data:text/html,hi', null],
    ['not a url', null],
    [null, null],
  ];
  for (const [url, expected] of links) assert.equal(sourceLink(url), expected, String(url));
});
