import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge, reject } from './fake-bridge.js';
import {
  invoke, openFileDialog, saveFileDialog, chosenPaths, runTool, runToolChecked, listen, useBridge,
} from '../../src/api/native.js';

test('commands resolve with the answer and reject with the exact text', async () => {
  const fake = installFakeBridge({
    list_local_videos: [{ video_id: 'v1' }],
    delete_local_video: reject('Video not found'),
  });
  assert.deepEqual(await invoke('list_local_videos'), [{ video_id: 'v1' }]);
  await assert.rejects(invoke('delete_local_video', { videoId: 'x' }), (error) => error === 'Video not found');
  await assert.rejects(invoke('no_such_command', {}), (error) => error === 'Command no_such_command not found');
  assert.deepEqual(fake.calls[0], { cmd: 'list_local_videos', args: {} });
  assert.deepEqual(fake.calls[1].args, { videoId: 'x' });
});

test('a missing bridge rejects with a text instead of throwing', async () => {
  useBridge(null);
  await assert.rejects(invoke('restore_session'), (error) => typeof error === 'string' && /bridge/.test(error));
});

test('dialogs are commands with their options; any answer form is read as a list', async () => {
  const fake = installFakeBridge({ 'plugin:dialog|open': '/a.mp4', 'plugin:dialog|save': null });
  const options = { multiple: true, directory: false, filters: [{ name: 'Videos', extensions: ['mp4'] }] };
  assert.deepEqual(chosenPaths(await openFileDialog(options)), ['/a.mp4']);
  assert.equal(await saveFileDialog({ defaultPath: 'Kelvaro Script.txt', filters: [{ name: 'Text', extensions: ['txt'] }] }), null);
  assert.deepEqual(fake.calls[0], { cmd: 'plugin:dialog|open', args: { options } });
  assert.equal(fake.calls[1].args.options.defaultPath, 'Kelvaro Script.txt');
  const cases = [[null, []], [undefined, []], ['/x', ['/x']], [['/x', '/y'], ['/x', '/y']], [[], []]];
  for (const [input, expected] of cases) assert.deepEqual(chosenPaths(input), expected, JSON.stringify(input));
});

test('tool runs go out as sidecar executions and fail with stderr or the fallback', async () => {
  const results = [
    { code: 0, signal: null, stdout: '{"streams":[]}', stderr: '' },
    { code: 1, signal: null, stdout: '', stderr: '' },
    { code: 1, signal: null, stdout: '', stderr: 'clip.mp4: No such file\n' },
  ];
  const fake = installFakeBridge({ 'plugin:shell|execute': () => results.shift() });
  assert.equal(await runToolChecked('binaries/ffprobe', ['-v', 'error', 5], 'ffprobe failed'), '{"streams":[]}');
  assert.deepEqual(fake.calls[0].args, {
    program: 'binaries/ffprobe', args: ['-v', 'error', '5'], options: { sidecar: true },
  });
  await assert.rejects(runToolChecked('binaries/ffprobe', [], 'ffprobe failed'), { message: 'ffprobe failed' });
  await assert.rejects(runToolChecked('binaries/ffprobe', [], 'ffprobe failed'), { message: 'clip.mp4: No such file' });
  installFakeBridge({ 'plugin:shell|execute': reject('program not allowed') });
  await assert.rejects(runTool('binaries/ffmpeg', []), (error) => error === 'program not allowed');
});

test('event subscriptions resolve with the function that ends them', async () => {
  const fake = installFakeBridge({});
  const seen = [];
  const stop = await listen('capcut-local-progress', (event) => seen.push(event.payload.message));
  fake.handlers['event:capcut-local-progress']({ event: 'capcut-local-progress', payload: { message: 'Working' } });
  stop();
  assert.deepEqual(seen, ['Working']);
  assert.deepEqual(fake.commands(), ['listen', 'unlisten']);
});
