// The workspace's avatar options: which characters and modes they accept, their refusal while
// scene images are made, and CapCut's avatar help opened through the approved-link command.

import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge, reject } from './fake-bridge.js';
import { workspaceGenerations } from '../../src/common/state.js';
import { AVATAR_HELP_URL, avatarAction, avatarHelp, avatarMode } from '../../src/workspace/workspace-references-avatars.js';

function context(guide) {
  const events = [];
  return {
    events,
    ctx: {
      guide,
      record: { blueprint: { scenes: [] } },
      model: () => ({ avatars: [{ id: 'host', candidates: [{ path: '/a/0.jpg' }, { job_uuid: 'j', index: 1 }] }] }),
      save: async () => events.push('save'),
      refresh: () => events.push('refresh'),
      status: (text) => events.push(`status ${text}`),
      confirm: () => { events.push('confirm'); return false; },
    },
  };
}

const newGuide = () => ({
  production_guide_id: 'g1', references: { cast_avatars: { host: { mode: 'self', selected: { path: '/a/0.jpg' } } } }, scene_workspace: {},
});

test('an avatar mode is stored only for a character of the guide and a known mode', async () => {
  for (const [character, mode] of [['ghost', 'create'], ['host', 'generate'], ['host', '']]) {
    const { ctx, events } = context(newGuide());
    await assert.rejects(avatarMode(ctx, character, mode), { message: 'Choose a visible avatar from this guide.' }, `${character}/${mode}`);
    assert.deepEqual(events, []);
  }
  const guide = newGuide();
  const { ctx, events } = context(guide);
  await avatarMode(ctx, 'host', 'existing');
  assert.deepEqual(guide.scene_workspace.avatar_setup, { host: { mode: 'existing' } });
  assert.equal(guide.references.cast_avatars.host.mode, 'kelvaro_avatar', 'a selected image makes the character a Kelvaro avatar');
  assert.deepEqual(events, ['save']);
  delete guide.references.cast_avatars.host.selected;
  await avatarMode(ctx, 'host', 'create');
  assert.equal(guide.references.cast_avatars.host.mode, 'platform_avatar');
});

test('avatar changes are refused for unknown characters and while scene images are made', async (t) => {
  t.after(() => workspaceGenerations.clear());
  const { ctx, events } = context(newGuide());
  await assert.rejects(avatarAction(ctx, 'pick', 'ghost', 0), { message: 'This guide has no selected visible avatar.' });
  workspaceGenerations.set('g1', { placeholder: true });
  for (const action of ['upload', 'existing', 'pick', 'generate']) {
    await assert.rejects(avatarAction(ctx, action, 'host', 0), { message: 'Scene reference images are being prepared. Wait before changing avatar identity.' }, action);
  }
  workspaceGenerations.clear();
  await assert.rejects(avatarAction(ctx, 'pick', 'host', 1), { message: 'Choose an available avatar image.' });
  const bridge = installFakeBridge({});
  await avatarAction(ctx, 'generate', 'host');
  assert.deepEqual([events, bridge.calls], [['confirm'], []], 'declining the generation asks nothing of the service');
});

test('avatar help opens CapCut’s page through the approved-link command; a refusal shows in the status', async () => {
  const bridge = installFakeBridge({ open_external_url: null });
  const { ctx, events } = context(newGuide());
  await avatarHelp(ctx);
  assert.deepEqual(bridge.calls, [{ cmd: 'open_external_url', args: { url: 'https://www.capcut.com/resource/how-to-create-an-avatar' } }]);
  assert.equal(AVATAR_HELP_URL, 'https://www.capcut.com/resource/how-to-create-an-avatar');
  installFakeBridge({ open_external_url: reject('This link is not allowed.') });
  await avatarHelp(ctx);
  assert.deepEqual(events, ['status This link is not allowed.']);
});
