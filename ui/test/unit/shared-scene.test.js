// The shared scene fixture table in node, through the page's own import of the engine's
// modules; the engine's Deno suite and the real window run the same table.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as shared from '../../src/production/shared-scene.js';
import { answerAll, expectedAll } from '../../../tests/engine/shared-cases.mjs';

const table = JSON.parse(readFileSync(new URL('../../../tests/engine/shared-cases.json', import.meta.url), 'utf8'));

test('the page answers the shared scene table', () => {
  const expected = expectedAll(table);
  const answers = answerAll(shared, table);
  assert.equal(answers.length, expected.length);
  answers.forEach((answer, index) => assert.deepEqual(answer, expected[index], answer.name));
});
