import test from 'node:test';
import assert from 'node:assert/strict';
import { parseCreditError, creditErrorHtml, statusMarkup, BUY_CREDITS_BUTTON } from '../../src/common/status.js';

test('the credit marker gives the trimmed message after it and drops the text before it', () => {
  const cases = [
    { input: 'KV_INSUFFICIENT_CREDITS::Insufficient AI credits.', expected: 'Insufficient AI credits.' },
    { input: 'Error: KV_INSUFFICIENT_CREDITS:: Insufficient AI credits. Current balance: 3 ', expected: 'Insufficient AI credits. Current balance: 3' },
    { input: 'Analysis failed: Error:   KV_INSUFFICIENT_CREDITS::Insufficient AI credits.', expected: 'Insufficient AI credits.' },
    { input: 'Insufficient AI credits.', expected: null },
    { input: 'KV_INSUFFICIENT_CREDITS:', expected: null },
    { input: null, expected: null },
  ];
  for (const { input, expected } of cases) assert.equal(parseCreditError(input), expected, `input ${input}`);
});

test('credit errors become the message with a Buy Credits link; other texts are escaped', () => {
  assert.equal(
    creditErrorHtml('Error: KV_INSUFFICIENT_CREDITS::<b>Low</b>'),
    `&lt;b&gt;Low&lt;/b&gt; ${BUY_CREDITS_BUTTON}`,
  );
  assert.equal(creditErrorHtml('Video not found <x>'), 'Video not found &lt;x&gt;');
});

test('a plan shortage gets the link only as an error status', () => {
  const shortage = 'This plan needs about 120 credits. You have 20.';
  const cases = [
    { text: shortage, kind: 'error', expected: `${shortage} ${BUY_CREDITS_BUTTON}` },
    { text: shortage, kind: '', expected: null },
    { text: shortage, kind: 'success', expected: null },
    { text: 'This plan needs about many credits', kind: 'error', expected: null },
    { text: 'The selected work needs about 300 credits. Your balance is 20.', kind: 'error', expected: `The selected work needs about 300 credits. Your balance is 20. ${BUY_CREDITS_BUTTON}` },
    { text: 'KV_INSUFFICIENT_CREDITS::Insufficient AI credits.', kind: '', expected: `Insufficient AI credits. ${BUY_CREDITS_BUTTON}` },
    { text: 'Refreshing…', kind: '', expected: null },
  ];
  for (const { text, kind, expected } of cases) assert.equal(statusMarkup(text, kind), expected, `${kind}: ${text}`);
});
