// The api modules' reading of answers: what each function gives the views for a normal
// answer and for a missing or odd one, and the exact request it sends.

import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge } from './fake-bridge.js';
import { restoreSession } from '../../src/api/account.js';
import { listFormats, localFileReady, localImageDataUrl, nearestFrameDataUrl } from '../../src/api/desktop.js';
import { importLocalVideo, listLocalVideos, loadVideoInbox, setVideoInboxStatus } from '../../src/api/library.js';
import { exportTessaryAssets, importWebTessary, listWebTessarys } from '../../src/api/tessary.js';

const JPEG = 'data:image/jpeg;base64,/9j/';
const EMPTY_INBOX = { items: [], initialSourceUrl: null, initialSourceId: null, initialSourceAnalyzed: false };

const cases = [
  // The double's answer of a fresh account, then a signed-up source, then odd shapes.
  ['restoreSession', () => restoreSession(), 'restore_session', { authenticated: true, email: 'a@b.c' }, { authenticated: true, email: 'a@b.c' }],
  ['restoreSession', () => restoreSession(), 'restore_session', { authenticated: false }, null],
  ['restoreSession', () => restoreSession(), 'restore_session', { authenticated: 'true' }, null],
  ['restoreSession', () => restoreSession(), 'restore_session', null, null],
  ['listFormats', () => listFormats(), 'desktop_formats', { formats: [{ id: 1, name: 'Talking head' }] }, [{ id: 1, name: 'Talking head' }]],
  ['listFormats', () => listFormats(), 'desktop_formats', { formats: 'none' }, []],
  ['listFormats', () => listFormats(), 'desktop_formats', null, []],
  ['localFileReady', () => localFileReady('/v/f.jpg'), 'verify_local_file', { exists: true, size: 2048 }, true],
  ['localFileReady', () => localFileReady('/v/f.jpg'), 'verify_local_file', { exists: true, size: 0 }, false],
  ['localFileReady', () => localFileReady('/v/f.jpg'), 'verify_local_file', { exists: false, size: 0 }, false],
  ['localFileReady', () => localFileReady('/v/f.jpg'), 'verify_local_file', { exists: 'yes', size: 9 }, false],
  ['localFileReady', () => localFileReady('/v/f.jpg'), 'verify_local_file', { exists: true, size: '12' }, true],
  ['localFileReady', () => localFileReady('/v/f.jpg'), 'verify_local_file', null, false],
  ['localImageDataUrl', () => localImageDataUrl('/p.jpg'), 'local_image_data_url', JPEG, JPEG],
  ['localImageDataUrl', () => localImageDataUrl('/p.jpg'), 'local_image_data_url', { data_url: JPEG }, JPEG],
  ['localImageDataUrl', () => localImageDataUrl('/p.jpg'), 'local_image_data_url', null, undefined],
  ['nearestFrameDataUrl', () => nearestFrameDataUrl('v1', 2.5), 'nearest_frame_data_url', { data_url: JPEG, time_seconds: 2.4 }, { dataUrl: JPEG, timeSeconds: 2.4 }],
  ['nearestFrameDataUrl', () => nearestFrameDataUrl('v1', 2.5), 'nearest_frame_data_url', null, { dataUrl: undefined, timeSeconds: undefined }],
  ['listLocalVideos', () => listLocalVideos(), 'list_local_videos', [{ video_id: 'v1' }], [{ video_id: 'v1' }]],
  ['listLocalVideos', () => listLocalVideos(), 'list_local_videos', { videos: [] }, null],
  ['loadVideoInbox', () => loadVideoInbox(), 'desktop_video_inbox',
    { ok: true, items: [], initial_source_url: null, initial_source_id: null, initial_source_analyzed: false }, EMPTY_INBOX],
  ['loadVideoInbox', () => loadVideoInbox(), 'desktop_video_inbox',
    { ok: true, items: [{ inbox_uuid: 'i1' }], initial_source_url: 'https://x.test/v', initial_source_id: 42, initial_source_analyzed: true },
    { items: [{ inbox_uuid: 'i1' }], initialSourceUrl: 'https://x.test/v', initialSourceId: 42, initialSourceAnalyzed: true }],
  ['loadVideoInbox', () => loadVideoInbox(), 'desktop_video_inbox',
    { items: 'nope', initial_source_url: '', initial_source_id: 0, initial_source_analyzed: 'true' }, EMPTY_INBOX],
  ['loadVideoInbox', () => loadVideoInbox(), 'desktop_video_inbox', null, EMPTY_INBOX],
  ['listWebTessarys', () => listWebTessarys(), 'desktop_web_tessarys', { ok: true, items: [{ job_uuid: 'a' }] }, [{ job_uuid: 'a' }]],
  ['listWebTessarys', () => listWebTessarys(), 'desktop_web_tessarys', { ok: true }, []],
  ['importWebTessary', () => importWebTessary({ job_uuid: 'a' }), 'import_web_tessary', { ok: true, imported: true }, true],
  ['importWebTessary', () => importWebTessary({ job_uuid: 'a' }), 'import_web_tessary', { ok: true, imported: false, duplicate: true }, false],
  ['importWebTessary', () => importWebTessary({ job_uuid: 'a' }), 'import_web_tessary', null, false],
  ['exportTessaryAssets', () => exportTessaryAssets('v1', '/d/t.zip'), 'export_tessary_assets', { ok: true, path: '/d/t (1).zip' }, '/d/t (1).zip'],
  ['exportTessaryAssets', () => exportTessaryAssets('v1', '/d/t.zip'), 'export_tessary_assets', null, null],
];

test('each api function reads its answer into the value the views use', async () => {
  for (const [name, call, command, answer, expected] of cases) {
    installFakeBridge({ [command]: () => answer });
    assert.deepEqual(await call(), expected, `${name} of ${JSON.stringify(answer)}`);
  }
});

test('a refusal reaches the caller as the native text', async () => {
  installFakeBridge({ verify_local_file: () => { throw 'Invalid local file path.'; } });
  await assert.rejects(localFileReady('/etc/passwd'), (error) => error === 'Invalid local file path.');
});

test('requests carry the arguments in the form the native side reads', async () => {
  const fake = installFakeBridge({ import_local_video: { video_id: 'v1' }, desktop_video_inbox_status: { ok: true }, nearest_frame_data_url: null });
  await importLocalVideo('/in/a.mp4');
  await importLocalVideo('/in/b.mp4', 'https://x.test/v', 'Title');
  await setVideoInboxStatus('i1', 'failed', null, 'Too long');
  await nearestFrameDataUrl('v1', 2.5);
  assert.deepEqual(fake.calls.map(({ cmd, args }) => [cmd, JSON.stringify(args)]), [
    ['import_local_video', '{"sourcePath":"/in/a.mp4","sourceUrl":null,"sourceTitle":null}'],
    ['import_local_video', '{"sourcePath":"/in/b.mp4","sourceUrl":"https://x.test/v","sourceTitle":"Title"}'],
    ['desktop_video_inbox_status', '{"inboxUuid":"i1","status":"failed","tessaryUuid":null,"errorCode":"Too long"}'],
    ['nearest_frame_data_url', '{"videoId":"v1","timeSeconds":2.5}'],
  ]);
});
