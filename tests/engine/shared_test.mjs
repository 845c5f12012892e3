// The shared scene fixture table under Deno, through the engine's own modules: the same table
// the page's tests run in node and in the real window.
import { assertEquals } from './assert.mjs';
import { answerAll, answerWorkspaceCases, expectedAll, expectedWorkspaceCases } from './shared-cases.mjs';
import * as sceneInputs from '../../src/capcut/engine/scene-inputs.mjs';
import * as planning from '../../src/capcut/engine/capcut-planning.mjs';

const read = async (name) => JSON.parse(await Deno.readTextFile(new URL(`./${name}`, import.meta.url)));
const table = await read('shared-cases.json');
const workspaceTable = await read('workspace-cases.json');

Deno.test('the engine answers the shared scene table', () => {
  const expected = expectedAll(table);
  const answers = answerAll({ ...sceneInputs, ...planning }, table);
  assertEquals(answers.length, expected.length, 'runs');
  answers.forEach((answer, index) => assertEquals(answer, expected[index], answer.name));
});

Deno.test('the engine answers the shared workspace table', () => {
  const expected = expectedWorkspaceCases(workspaceTable);
  const answers = answerWorkspaceCases(sceneInputs, workspaceTable);
  assertEquals(answers.length, expected.length, 'runs');
  answers.forEach((answer, index) => assertEquals(answer, expected[index], answer.name));
});
