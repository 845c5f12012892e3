// The shared scene fixture table in node, through the page's own import of the engine's
// modules; the engine's Deno suite and the real window run the same table.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as shared from '../../src/scene/shared-scene.js';
import { answerAll, answerWorkspaceCases, expectedAll, expectedWorkspaceCases } from '../../../tests/engine/shared-cases.mjs';

const read = (name) => JSON.parse(readFileSync(new URL(`../../../tests/engine/${name}`, import.meta.url), 'utf8'));
const table = read('shared-cases.json');
const workspaceTable = read('workspace-cases.json');

test('the page answers the shared scene table', () => {
  const expected = expectedAll(table);
  const answers = answerAll(shared, table);
  assert.equal(answers.length, expected.length);
  answers.forEach((answer, index) => assert.deepEqual(answer, expected[index], answer.name));
});

test('the page answers the shared workspace table', () => {
  const expected = expectedWorkspaceCases(workspaceTable);
  const answers = answerWorkspaceCases(shared, workspaceTable);
  assert.equal(answers.length, expected.length);
  answers.forEach((answer, index) => assert.deepEqual(answer, expected[index], answer.name));
});

test('the media plan keeps its own key order whatever order the workspace stores', () => {
  const plan = shared.canonicalSceneInputs({
    motion_prompts: {}, unit_sources: {}, audio_config: null, music: null, allow_uncertain: true,
    recordings: {}, full_visual_asset: 'v', visuals: {}, speakers: {}, assets: {}, ui: {}, active: false, version: 1,
  });
  assert.deepEqual(Object.keys(plan), ['version', 'active', 'speakers', 'visuals', 'full_visual_asset', 'recordings',
    'allow_uncertain', 'music', 'audio_config', 'unit_sources', 'motion_prompts']);
});
