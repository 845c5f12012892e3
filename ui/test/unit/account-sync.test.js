import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge, reject, captureConsole, memoryStorage } from './fake-bridge.js';
import { PageState, resetPageState } from '../../src/common/state.js';
import {
  syncVideoInbox, reportInboxStatus, newInboxCount, markSignupSourceAnalyzed, planSourceSuggestion,
} from '../../src/library/video-inbox.js';
import { importWebTessarys } from '../../src/web-tessarys.js';
import { syncCloudBlueprints } from '../../src/cloud-blueprints.js';
import { videosToResume } from '../../src/startup.js';

function fresh(t) {
  resetPageState();
  globalThis.localStorage = memoryStorage();
  PageState.bootstrap = { account: { id: 7, email: 'Ana@Example.com' }, credits: { balance: 12 } };
  return captureConsole(t);
}

const statusCalls = (fake) => fake.calls.filter((call) => call.cmd === 'desktop_video_inbox_status').map((call) => call.args);

test('inbox items matching an analysed video exactly are reported analyzed and leave the inbox', async (t) => {
  const log = fresh(t);
  PageState.videos = [
    { video_id: 'v1', status: 'tessary_ready', source_url: 'https://tiktok.com/v/1', tessary: { tessary_uuid: 'T1' } },
    { video_id: 'v2', status: 'tessary_ready', source_url: 'https://tiktok.com/v/2', tessary_uuid: 'T2' },
    { video_id: 'v3', status: 'ready', source_url: 'https://tiktok.com/v/3' },
  ];
  const fake = installFakeBridge({
    desktop_video_inbox: {
      items: [
        { inbox_uuid: 'i1', status: 'pending', source_url: 'https://tiktok.com/v/1' },
        { inbox_uuid: 'i2', status: 'claimed', source_url: 'https://tiktok.com/v/2/' },
        { inbox_uuid: 'i3', status: 'downloaded', source_url: 'https://tiktok.com/v/3' },
        { inbox_uuid: 'i4', status: 'archived', source_url: 'https://tiktok.com/v/4' },
        { inbox_uuid: 'i5', status: 'failed', source_url: 'https://tiktok.com/v/2' },
      ],
    },
    desktop_video_inbox_status: (args) => { if (args.inboxUuid === 'i5') throw 'Service unavailable'; return { ok: true }; },
  });
  await syncVideoInbox();
  assert.deepEqual(statusCalls(fake), [
    { inboxUuid: 'i1', status: 'analyzed', tessaryUuid: 'T1', errorCode: null },
    { inboxUuid: 'i5', status: 'analyzed', tessaryUuid: 'T2', errorCode: null },
  ]);
  assert.deepEqual(PageState.videoInbox.map((item) => item.inbox_uuid), ['i2', 'i3', 'i5'], 'a trailing slash is not a match');
  assert.equal(newInboxCount(), 3);
  assert.ok(log.some((line) => line.startsWith('Video Inbox reconciliation skipped')));
});

test('an inbox answer without a list, or a failing inbox, leaves an empty inbox', async (t) => {
  const log = fresh(t);
  PageState.planSignupUrl = 'https://kept.example/v';
  installFakeBridge({ desktop_video_inbox: { items: 'nope', initial_source_url: '' } });
  await syncVideoInbox();
  assert.deepEqual(PageState.videoInbox, []);
  assert.equal(PageState.planSignupUrl, null);
  assert.equal(newInboxCount(), 0);

  PageState.videoInbox = [{ inbox_uuid: 'old', status: 'pending' }];
  PageState.planSignupUrl = 'https://kept.example/v';
  installFakeBridge({ desktop_video_inbox: reject('No desktop session is stored. Sign in again.') });
  await syncVideoInbox();
  assert.deepEqual(PageState.videoInbox, []);
  assert.equal(PageState.planSignupUrl, 'https://kept.example/v', 'sign-up fields keep their values');
  assert.ok(log.includes('Video Inbox sync skipped No desktop session is stored. Sign in again.'));
});

test('the sign-up source is marked once analysed and is then no longer proposed', async (t) => {
  fresh(t);
  const signup = 'https://www.tiktok.com/@me/video/9?utm_source=web';
  const fake = installFakeBridge({
    desktop_video_inbox: {
      items: [
        { inbox_uuid: 'i1', status: 'pending', source_url: 'https://tiktok.com/@me/video/9' },
        { inbox_uuid: 'i2', status: 'pending', source_url: 'https://tiktok.com/@me/video/10' },
      ],
      initial_source_url: signup,
      initial_source_id: '42',
      initial_source_analyzed: false,
    },
    desktop_video_inbox_status: { ok: true },
  });
  await syncVideoInbox();
  assert.equal(planSourceSuggestion(), signup, 'not analysed yet: the sign-up video is proposed');
  assert.deepEqual(statusCalls(fake), []);

  const analysed = { video_id: 'v9', status: 'tessary_ready', source_url: 'https://tiktok.com/@me/video/9/' };
  PageState.planSourceUrl = 'https://tiktok.com/@me/video/9';
  await markSignupSourceAnalyzed(analysed);
  assert.equal(globalThis.localStorage.getItem('kv_signup_analyzed_v1:ana@example.com:https://tiktok.com/@me/video/9'), 'complete');
  assert.equal('planSourceUrl' in PageState, false);
  assert.deepEqual(statusCalls(fake), [{ inboxUuid: 'signup-42', status: 'analyzed', tessaryUuid: null, errorCode: null }]);
  assert.equal(PageState.planSignupAnalyzed, true);
  // The service still lists the sign-up video in the inbox; the next open item is proposed.
  assert.equal(planSourceSuggestion(), 'https://tiktok.com/@me/video/10');
  PageState.planSourceUrl = '';
  assert.equal(planSourceSuggestion(), '', 'a chosen empty source wins');
});

test('a failed sign-up completion report is retried at the next call', async (t) => {
  const log = fresh(t);
  PageState.planSignupUrl = 'https://x.example/s';
  PageState.planSignupSourceId = '5';
  PageState.planSignupAnalyzed = false;
  PageState.videos = [{ video_id: 'v', status: 'tessary_ready', source_url: 'https://x.example/s' }];
  let attempts = 0;
  installFakeBridge({ desktop_video_inbox_status: () => { attempts += 1; if (attempts === 1) throw 'offline'; return {}; } });
  await markSignupSourceAnalyzed();
  assert.equal(PageState.planSignupAnalyzed, false);
  assert.ok(log.includes('Signup completion sync will retry offline'));
  await markSignupSourceAnalyzed();
  assert.equal(PageState.planSignupAnalyzed, true);
  assert.equal(attempts, 2);
});

test('reporting an inbox status reloads the inbox even when the report fails', async (t) => {
  const log = fresh(t);
  const fake = installFakeBridge({
    desktop_video_inbox_status: reject('Service unavailable'),
    desktop_video_inbox: { items: [] },
  });
  await reportInboxStatus({ inbox_uuid: 'i1' }, 'failed', null, 'x'.repeat(100));
  assert.deepEqual(fake.commands(), ['desktop_video_inbox_status', 'desktop_video_inbox']);
  assert.deepEqual(fake.calls[0].args, { inboxUuid: 'i1', status: 'failed', tessaryUuid: null, errorCode: 'x'.repeat(100) });
  assert.ok(log.includes('Video Inbox status update failed Service unavailable'));
});

test('web Tessaries are imported as received and the library reloads only when one was new', async (t) => {
  const log = fresh(t);
  PageState.videos = ['before'];
  const items = [{ job_uuid: 'a', title: 'A' }, { job_uuid: 'b' }];
  let fake = installFakeBridge({
    desktop_web_tessarys: { items },
    import_web_tessary: { ok: true, imported: false, duplicate: true },
    list_local_videos: ['after'],
  });
  await importWebTessarys();
  assert.deepEqual(fake.commands(), ['desktop_web_tessarys', 'import_web_tessary', 'import_web_tessary']);
  assert.deepEqual(fake.calls[1].args, { item: items[0] });
  assert.deepEqual(PageState.videos, ['before']);

  fake = installFakeBridge({
    desktop_web_tessarys: { items },
    import_web_tessary: (args) => { if (args.item.job_uuid === 'b') throw 'Web Tessary data missing'; return { imported: true }; },
    list_local_videos: ['after'],
  });
  await importWebTessarys();
  assert.deepEqual(fake.commands(), ['desktop_web_tessarys', 'import_web_tessary', 'import_web_tessary']);
  assert.ok(log.includes('Web Tessary import skipped Web Tessary data missing'));

  fake = installFakeBridge({ desktop_web_tessarys: { items: [items[0]] }, import_web_tessary: { imported: true }, list_local_videos: ['after'] });
  await importWebTessarys();
  assert.deepEqual(PageState.videos, ['after']);
});

test('every local Blueprint is uploaded and only unknown cloud Blueprints are saved', async (t) => {
  const log = fresh(t);
  const local = [
    { blueprint_id: 'b1', name: 'One', product_service_id: 0, tessary_uuid: 'T' },
    { blueprint_uuid: 'b2', title: 'Two', product_service_id: 9 },
    { blueprint_id: '', name: 'no id' },
  ];
  const fake = installFakeBridge({
    list_local_blueprints: local,
    sync_cloud_blueprint: (args) => { if (args.blueprintUuid === 'b2') throw 'upload refused'; return {}; },
    desktop_cloud_blueprints: {
      items: [
        { blueprint_uuid: 'b1', name: 'One', blueprint: {} },
        { blueprint_uuid: 'b3', name: '', blueprint: { name: 'Inner', format_name: 'F', blueprint_id: 'stale' } },
        { blueprint_uuid: 'b4', blueprint: null },
      ],
    },
    save_local_blueprint: (args) => { if (args.blueprint.blueprint_id === 'b4') throw 'Missing field product_service_name'; return {}; },
  });
  await syncCloudBlueprints();
  const uploads = fake.calls.filter((call) => call.cmd === 'sync_cloud_blueprint').map((call) => call.args);
  assert.deepEqual(uploads, [
    { blueprintUuid: 'b1', name: 'One', blueprint: local[0], tessaryUuid: 'T', productServiceId: null },
    { blueprintUuid: 'b2', name: 'Two', blueprint: local[1], tessaryUuid: null, productServiceId: 9 },
  ]);
  const saves = fake.calls.filter((call) => call.cmd === 'save_local_blueprint').map((call) => call.args.blueprint);
  assert.deepEqual(saves, [
    { name: 'Inner', format_name: 'F', blueprint_id: 'b3', blueprint_uuid: 'b3' },
    { blueprint_id: 'b4', blueprint_uuid: 'b4', name: 'Blueprint' },
  ]);
  assert.ok(log.includes('Blueprint cloud upload failed b2 upload refused'));
  assert.ok(log.includes('Blueprint cloud import failed b4 Missing field product_service_name'));
});

test('analysis polls resume for running statuses that have a job or request id', () => {
  const videos = [
    { video_id: 'a', status: 'analyzing', analysis_job_uuid: 'j' },
    { video_id: 'b', status: 'transcribing', analysis_request_uuid: 'r' },
    { video_id: 'c', status: 'creating_job' },
    { video_id: 'd', status: 'tessary_ready', analysis_job_uuid: 'j' },
    { video_id: 'e', status: 'authorizing', analysis_request_uuid: 'r' },
    null,
  ];
  assert.deepEqual(videosToResume(videos).map((video) => video.video_id), ['a', 'b', 'e']);
  assert.deepEqual(videosToResume('not a list'), []);
});
