// The shared scene fixture table in the real window's JavaScriptCore: the page's import of the
// engine's modules, bundled as the page build bundles it, answers exactly as node does and as
// the table says.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { build } from 'esbuild';
import { openWindow, startDouble } from './harness.js';
import * as shared from '../../src/scene/shared-scene.js';
import * as workspaceModel from '../../src/scene/scene-workspace.js';
import * as sceneStates from '../../src/scene/scene-states.js';
import * as nextStep from '../../src/scene/next-step.js';
import { answerModelCases } from '../unit/workspace-model-cases.mjs';
import { answerAll, answerWorkspaceCases, expectedAll, expectedWorkspaceCases } from '../../../tests/engine/shared-cases.mjs';

const read = (name) => JSON.parse(readFileSync(new URL(`../../../tests/engine/${name}`, import.meta.url), 'utf8'));
const table = read('shared-cases.json');
const workspaceTable = read('workspace-cases.json');
const modelTable = JSON.parse(readFileSync(new URL('../unit/workspace-model-cases.json', import.meta.url), 'utf8'));

// The shared functions and the table runner as one classic script that leaves a function on
// the window; nothing of the page is touched.
async function probeScript() {
  const entry = `
    import * as shared from './src/scene/shared-scene.js';
    import * as workspaceModel from './src/scene/scene-workspace.js';
    import * as sceneStates from './src/scene/scene-states.js';
    import * as nextStep from './src/scene/next-step.js';
    import { answerAll, answerWorkspaceCases } from '../tests/engine/shared-cases.mjs';
    import { answerModelCases } from './test/unit/workspace-model-cases.mjs';
    window.__kvSharedSceneAnswers = (table) => JSON.stringify(answerAll(shared, table));
    window.__kvWorkspaceAnswers = (table) => JSON.stringify(answerWorkspaceCases(shared, table));
    window.__kvModelAnswers = (table) => JSON.stringify(answerModelCases({ ...workspaceModel, ...sceneStates, ...nextStep }, table));`;
  const result = await build({
    stdin: { contents: entry, resolveDir: new URL('../..', import.meta.url).pathname, loader: 'js' },
    bundle: true, write: false, format: 'iife', target: 'es2022', minify: true, logLevel: 'silent',
  });
  return result.outputFiles[0].text;
}

let double;
let window;
before(async () => {
  double = await startDouble();
  window = await openWindow({ double });
  await window.session.waitForRendered('#login-email');
});
after(async () => {
  await window?.close();
  await double?.stop();
});

test('the window answers the shared scene table as node does', async () => {
  const { session } = window;
  await session.execute(`${await probeScript()}; return true;`);
  const answers = JSON.parse(await session.execute('return window.__kvSharedSceneAnswers(arguments[0]);', [table]));
  const expected = expectedAll(table);
  assert.equal(answers.length, expected.length);
  answers.forEach((answer, index) => assert.deepEqual(answer, expected[index], answer.name));
  // Every field, not only the ones the table names.
  const whole = { cases: table.cases.map(({ pick, ...entry }) => entry) };
  const inWindow = JSON.parse(await session.execute('return window.__kvSharedSceneAnswers(arguments[0]);', [whole]));
  assert.deepEqual(inWindow, answerAll(shared, whole));
});

test('the window answers the shared workspace table byte for byte as node does', async () => {
  const { session } = window;
  await session.execute(`${await probeScript()}; return true;`);
  const text = await session.execute('return window.__kvWorkspaceAnswers(arguments[0]);', [workspaceTable]);
  // The same text, so key order and number forms match too, not only the values.
  assert.equal(text, JSON.stringify(answerWorkspaceCases(shared, workspaceTable)));
  const answers = JSON.parse(text);
  const expected = expectedWorkspaceCases(workspaceTable);
  assert.equal(answers.length, expected.length);
  answers.forEach((answer, index) => assert.deepEqual(answer, expected[index], answer.name));
});

test('the window assembles the workspace model byte for byte as node does', async () => {
  const { session } = window;
  await session.execute(`${await probeScript()}; return true;`);
  const text = await session.execute('return window.__kvModelAnswers(arguments[0]);', [modelTable]);
  assert.equal(text, JSON.stringify(answerModelCases({ ...workspaceModel, ...sceneStates, ...nextStep }, modelTable)));
  assert.ok(JSON.parse(text).every((answer) => !('error' in answer)));
});
