// An inbox entry analysed from the library: its status changes in order, the map entry that ties
// the new video to it, and what a failure or an address already in the library leaves.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge, captureConsole } from './fake-bridge.js';
import { PageState, resetPageState } from '../../src/common/state.js';
import { analyzeInboxVideo } from '../../src/library/inbox-analysis.js';

const ENTRY = { inbox_uuid: 'in-1', status: 'pending', source_url: 'https://clips.example/v/1', title: 'From the web' };

function native(overrides = {}) {
  return {
    desktop_video_inbox_status: { ok: true },
    desktop_video_inbox: { items: [ENTRY] },
    bundled_deno_path: '/app/deno',
    create_download_workspace: '/acct/downloads/d1',
    'plugin:shell|execute': ({ program, args }) => {
      if (program === 'binaries/ffprobe') return { code: 0, stdout: JSON.stringify({ format: { duration: '6' } }), stderr: '' };
      if (program === 'binaries/ffmpeg') return { code: 0, stdout: '', stderr: '' };
      return args.includes('--skip-download')
        ? { code: 0, stdout: 'KV_PRE:30\t"Probe title"\n', stderr: '' }
        : { code: 0, stdout: 'KV_META:"Download title"\t"/acct/downloads/d1/source_video.mp4"\n', stderr: '' };
    },
    reset_evidence_directory: '/acct/evidence/v7',
    verify_local_file: { exists: true, size: 9 },
    quote_video_analysis: { ok: true, quote: { credits: 2 } },
    import_local_video: { video_id: 'v7', stored_path: '/acct/videos/v7.mp4', status: 'preparing', frames: [] },
    save_local_video: { ok: true },
    list_local_videos: [],
    ...overrides,
  };
}

test('an inbox entry is claimed, downloaded, prepared and handed to the analysis', async (t) => {
  captureConsole(t);
  resetPageState();
  PageState.videoInbox = [structuredClone(ENTRY)];
  const asked = [];
  globalThis.confirm = (text) => { asked.push(text); return false; };
  const bridge = installFakeBridge(native({ list_local_videos: () => [{ video_id: 'v7', display_name: 'Download title', frames: [{ time_seconds: 0.5, path: '/acct/evidence/v7/frame_01.jpg' }] }] }));
  await analyzeInboxVideo('in-1');
  const statuses = bridge.calls.filter((call) => call.cmd === 'desktop_video_inbox_status').map((call) => call.args.status);
  assert.deepEqual(statuses, ['claimed', 'downloaded']);
  assert.deepEqual(bridge.calls.find((call) => call.cmd === 'import_local_video').args,
    { sourcePath: '/acct/downloads/d1/source_video.mp4', sourceUrl: 'https://clips.example/v/1', sourceTitle: 'Download title' });
  assert.equal(PageState.busy, false);
  assert.deepEqual([...PageState.inboxAnalysisMap], [['v7', 'in-1']]);
  assert.equal(PageState.route, 'library');
  assert.equal(asked.length, 1, 'the analysis asked for its price');
  assert.match(asked[0], /^Analyze “Download title”\?/);
});

test('an inbox entry over the length limit or already imported is refused, the latter unclaimed', async (t) => {
  captureConsole(t);
  resetPageState();
  PageState.videoInbox = [structuredClone(ENTRY)];
  let bridge = installFakeBridge(native({ 'plugin:shell|execute': { code: 0, stdout: 'KV_PRE:301\tnull\n', stderr: '' } }));
  await analyzeInboxVideo('in-1');
  const failed = bridge.calls.filter((call) => call.cmd === 'desktop_video_inbox_status').at(-1).args;
  assert.deepEqual(failed, { inboxUuid: 'in-1', status: 'failed', tessaryUuid: null,
    errorCode: 'Error: This video is 301 seconds long, the maximum video size is 300 seconds. Please add a shorter l' });
  assert.ok(!bridge.commands().includes('create_download_workspace'));

  resetPageState();
  PageState.videoInbox = [structuredClone(ENTRY)];
  PageState.videos = [{ video_id: 'v1', source_url: 'https://www.clips.example/v/1/' }];
  bridge = installFakeBridge(native());
  await analyzeInboxVideo('in-1');
  assert.deepEqual(bridge.commands(), []);
  assert.equal(PageState.busy, false);
});
