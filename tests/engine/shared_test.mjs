// The shared scene fixture table under Deno, through the engine's own modules: the same table
// the page's tests run in node and in the real window.
import { assertEquals } from './assert.mjs';
import { answerAll, expectedAll } from './shared-cases.mjs';
import * as sceneInputs from '../../src/capcut/engine/scene-inputs.mjs';
import * as planning from '../../src/capcut/engine/capcut-planning.mjs';

const table = JSON.parse(await Deno.readTextFile(new URL('./shared-cases.json', import.meta.url)));

Deno.test('the engine answers the shared scene table', () => {
  const expected = expectedAll(table);
  const answers = answerAll({ ...sceneInputs, ...planning }, table);
  assertEquals(answers.length, expected.length, 'runs');
  answers.forEach((answer, index) => assertEquals(answer, expected[index], answer.name));
});
