import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge, reject } from './fake-bridge.js';
import {
  EDITED_SHOT_DESCRIPTION, EDITED_SHOT_UNCERTAINTY, boundaryLabel, mergeRemovedScene, productionSceneList, saveShotMap,
} from '../../src/tessary/scene-list.js';
import { pickSourceFrame } from '../../src/tessary/source-frame-pick.js';

// A 10 s video cut at 3 and 6 s, one prepared frame inside each shot, a service shot map.
function tenSecondVideo() {
  return {
    video_id: 'v1',
    stored_path: '/data/videos/v1.mp4',
    duration_seconds: 10,
    shot_boundaries: [0, 3, 6],
    frames: [{ time_seconds: 1.5, path: '/ev/frame_01.jpg' }, { time_seconds: 4.5, path: '/ev/frame_02.jpg' },
      { time_seconds: 8, path: '/ev/frame_03.jpg' }],
    tessary: {
      shot_map: [
        { shot_number: 1, start_seconds: 0, end_seconds: 3, reference_time_seconds: 1.5, boundary_status: 'user_reviewed' },
        { shot_number: 2, start_seconds: 3, end_seconds: 6, reference_time_seconds: 4.5, boundary_status: 'visually_grouped_v2' },
        { shot_number: 3, start_seconds: 6, end_seconds: 10, reference_time_seconds: 8, boundary_status: 'candidate_needs_review' },
      ],
      structure: [
        { start_seconds: 0, end_seconds: 3, spoken_text: 'Hi.', description: 'Open.', scene_construction: { uncertainties: ['u1'] } },
        { start_seconds: 3, end_seconds: 6, spoken_text: ' Look. ', description: 'Show.', timed_beats: [{ beat: 'b1' }, { beat: 'b2' }] },
        { start_seconds: 6, end_seconds: 10, spoken_text: 'Buy.', description: 'Ask.', scene_construction: { uncertainties: ['u1', 'u2'] } },
      ],
      source_video_metadata: { duration_seconds: 10, width: 720 },
    },
  };
}

function nativeSide(overrides = {}) {
  return installFakeBridge({
    ensure_evidence_directory: 'C:\\data\\evidence\\v1\\',
    'plugin:shell|execute': { code: 0, stdout: '', stderr: '' },
    save_local_video: { ok: true },
    ...overrides,
  });
}

test('boundary statuses read as their labels', () => {
  const cases = [['user_reviewed', 'Saved'], ['user_edited_needs_review', 'Edited · needs review'],
    ['visually_grouped_v3', 'Grouped scene'], ['candidate_needs_review', 'Candidate'], ['other', 'Candidate'], [null, 'Candidate']];
  for (const [status, label] of cases) assert.equal(boundaryLabel(status), label, String(status));
});

test('without a shot map the shots come from the cut list and the frames inside them', () => {
  const video = {
    duration_seconds: null,
    shot_boundaries: [6, '3', 3, 12, -1, 'x'],
    frames: [{ time_seconds: 1, path: 'a' }, { time_seconds: 2, path: 'b' }, { time_seconds: 4, path: 'c' }, { time_seconds: 5, path: 'd' }],
    tessary: { shot_map: [], source_video_metadata: { duration_seconds: 10 } },
  };
  assert.deepEqual(productionSceneList(video), [
    { shot_number: 1, start_seconds: 0, end_seconds: 3, reference_time_seconds: 1, boundary_status: 'candidate_needs_review' },
    { shot_number: 2, start_seconds: 3, end_seconds: 6, reference_time_seconds: 4, boundary_status: 'candidate_needs_review' },
    { shot_number: 3, start_seconds: 6, end_seconds: 10, reference_time_seconds: 8, boundary_status: 'candidate_needs_review' },
  ]);
  assert.deepEqual(productionSceneList({ duration_seconds: 0, shot_boundaries: [0, 1] }), []);
  assert.deepEqual(productionSceneList({ duration_seconds: 5, shot_boundaries: [] }), []);
});

test('saving shot 2 as 3.2-6.0 stores the new cut list and marks the changed shots', async () => {
  const native = nativeSide();
  const video = tenSecondVideo();
  const list = [video];
  const saved = await saveShotMap(video, [3.2, 6.0]);
  assert.equal(saved, list[0], 'the record held in the list changes in place');
  assert.deepEqual(video.shot_boundaries, [0, 3.2, 6]);
  assert.deepEqual(video.tessary.source_video_metadata, { duration_seconds: 10, width: 720, shot_boundaries: [0, 3.2, 6] });
  assert.deepEqual(video.tessary.shot_map.map((shot) => shot.boundary_status),
    ['user_edited_needs_review', 'user_edited_needs_review', 'candidate_needs_review']);
  assert.deepEqual(video.tessary.evidence_frame_timestamps, [1.5, 4.5, 8]);
  assert.deepEqual(video.tessary.structure[0].description, EDITED_SHOT_DESCRIPTION(1));
  assert.deepEqual(video.tessary.structure[0].scene_construction, { uncertainties: [EDITED_SHOT_UNCERTAINTY] });
  assert.equal(video.tessary.structure[0].spoken_text, null);
  assert.equal(video.tessary.structure[2].spoken_text, 'Buy.', 'an unchanged interval keeps its entry');
  assert.equal(video.tessary.structure.length, 3);
  assert.deepEqual(native.commands(), ['ensure_evidence_directory', 'save_local_video']);
  assert.deepEqual(native.calls[1].args.video.shot_boundaries, [0, 3.2, 6]);
});

test('cut lists outside the duration or with short shots are refused before anything runs', async () => {
  const cases = [
    [[3, 3.1], 'Every shot must last at least 0.15 seconds.'],
    [[3, 3], 'Every shot must last at least 0.15 seconds.'],
    [[0.1], 'Every shot must last at least 0.15 seconds.'],
    [[9.9], 'Every shot must last at least 0.15 seconds.'],
    [[0], 'Enter cut times within the video duration.'],
    [[10], 'Enter cut times within the video duration.'],
    [['x'], 'Enter cut times within the video duration.'],
    ['3, , 12', 'Enter cut times within the video duration.'],
  ];
  for (const [cuts, message] of cases) {
    const native = nativeSide();
    const video = tenSecondVideo();
    const before = structuredClone(video);
    await assert.rejects(saveShotMap(video, cuts), { message }, JSON.stringify(cuts));
    assert.deepEqual(video, before);
    assert.deepEqual(native.calls, []);
  }
});

test('a comma-separated text of cuts is read as numbers', async () => {
  nativeSide();
  const video = tenSecondVideo();
  await saveShotMap(video, ' 6 , 3 ');
  assert.deepEqual(video.shot_boundaries, [0, 3, 6]);
  assert.deepEqual(video.tessary.shot_map.map((shot) => shot.boundary_status),
    ['user_reviewed', 'visually_grouped_v2', 'candidate_needs_review']);
});

test('a shot without a frame inside gets a review frame at its midpoint', async () => {
  const native = nativeSide();
  const video = tenSecondVideo();
  await saveShotMap(video, [3, 5, 6]);
  const runs = native.calls.filter((call) => call.cmd === 'plugin:shell|execute');
  assert.equal(runs.length, 1);
  assert.deepEqual(runs[0].args, {
    program: 'binaries/ffmpeg',
    args: ['-hide_banner', '-loglevel', 'error', '-y', '-ss', '5.5', '-i', '/data/videos/v1.mp4', '-frames:v', '1',
      '-vf', 'scale=min(768\\,iw):-2:flags=lanczos', '-q:v', '3', 'C:/data/evidence/v1/shot_review_003.jpg'],
    options: { sidecar: true },
  });
  assert.deepEqual(video.frames.map((frame) => frame.time_seconds), [1.5, 4.5, 5.5, 8]);
  assert.equal(video.tessary.shot_map[2].reference_time_seconds, 5.5);
  assert.equal(video.tessary.shot_map[2].boundary_status, 'user_edited_needs_review');
});

test('a failed frame extraction or save changes nothing', async () => {
  for (const [overrides, message] of [
    [{ 'plugin:shell|execute': { code: 1, stdout: '', stderr: 'boom' } }, 'Could not extract frame for Shot 3.'],
    [{ 'plugin:shell|execute': reject('spawn failed') }, 'Could not extract frame for Shot 3.'],
    [{ save_local_video: reject('Local library lock is unavailable.') }, null],
    [{ ensure_evidence_directory: reject('disk gone') }, null],
  ]) {
    const native = nativeSide(overrides);
    const video = tenSecondVideo();
    const before = structuredClone(video);
    await assert.rejects(saveShotMap(video, [3, 5, 6]), (error) => (message ? error.message === message : typeof error === 'string'));
    assert.deepEqual(video, before);
    if (message) assert.ok(!native.commands().includes('save_local_video'));
  }
});

test('removing the first of three scenes merges it into the second', async () => {
  nativeSide();
  const video = tenSecondVideo();
  video.tessary.shot_map[0].source_candidate_numbers = [1, 2];
  video.tessary.shot_map[1].source_candidate_numbers = [2, 3];
  await saveShotMap(video, [6], 0);
  const [merged, last] = video.tessary.shot_map;
  assert.deepEqual(merged, {
    shot_number: 1, start_seconds: 0, end_seconds: 6, reference_time_seconds: 4.5, boundary_status: 'user_reviewed',
    source_candidate_numbers: [1, 2, 3],
  });
  assert.equal(last.shot_number, 2);
  assert.deepEqual(video.shot_boundaries, [0, 6]);
  const combined = video.tessary.structure[0];
  assert.equal(combined.start_seconds, 0);
  assert.equal(combined.end_seconds, 6);
  assert.equal(combined.spoken_text, 'Hi. Look.');
  assert.equal(combined.description, 'Open. Show.');
  assert.deepEqual(combined.timed_beats, [video.tessary.structure[0].timed_beats[0], { beat: 'b1' }, { beat: 'b2' }]);
  assert.equal(combined.timed_beats[0].spoken_text, 'Hi.', 'an entry without beats is a beat itself');
  assert.deepEqual(combined.scene_construction, { uncertainties: ['u1'] });
  assert.equal(video.tessary.structure[1].spoken_text, 'Buy.');
});

test('merging renumbers shots and their scene references', () => {
  const scenes = [1, 2, 3, 4].map((n) => ({ shot_number: n, start_seconds: (n - 1) * 2, end_seconds: n * 2, reference_scene_number: n }));
  scenes[3].reference_scene_number = 3;
  scenes[0].reference_scene_number = 99;
  const { shotMap, structure } = mergeRemovedScene(scenes, [], 2);
  assert.deepEqual(shotMap.map((shot) => [shot.shot_number, shot.start_seconds, shot.end_seconds, shot.reference_scene_number]),
    [[1, 0, 2, 1], [2, 2, 6, 2], [3, 6, 8, 2]]);
  assert.deepEqual(structure, [{
    start_seconds: 2, end_seconds: 6, spoken_text: null, description: '', timed_beats: [], scene_construction: { uncertainties: [] },
  }]);
  assert.throws(() => mergeRemovedScene([scenes[0]], [], 0), { message: 'Keep at least one scene.' });
  for (const index of [-1, 4, 1.5, '1']) {
    assert.throws(() => mergeRemovedScene(scenes, [], index), { message: 'Scene removal index is invalid.' }, String(index));
  }
});

test('a source frame is chosen for a Blueprint shot by pin, shot reference or midpoint', () => {
  const frames = [{ time_seconds: 1, path: 'f1' }, { time_seconds: 4, path: 'f4' }, { time_seconds: 5, path: 'f5' },
    { time_seconds: 9, path: 'f9' }, { time_seconds: 'x', path: 'bad' }, { time_seconds: 2 }];
  const video = { video_id: 'v', duration_seconds: 10, shot_boundaries: [0, 3, 6], frames };
  const blueprint = (scenes) => ({ source_video_ids: ['other', 'v'], blueprint: { scenes } });
  const cases = [
    ['pinned time wins over the shot', blueprint([{ scene_number: 1, source_reference_time_seconds: 8.8 }]), 1, 'f9'],
    ['shot reference inside the shot', blueprint([]), 2, 'f4'],
    ['scene numbered by its source shot', blueprint([{ scene_number: 9, source_shot_number: '3', source_reference_time_seconds: 0 }]), 3, 'f1'],
    ['a shot without frames falls back to all frames', blueprint([]), 1, 'f1'],
    ['no shot: the scene start', blueprint([{ scene_number: 7, start_seconds: 4.6 }]), 7, 'f5'],
    ['no shot and no scene time', blueprint([{ scene_number: 7 }]), 7, null],
  ];
  for (const [what, record, shot, expected] of cases) assert.equal(pickSourceFrame(record, shot, [video]), expected, what);
  assert.equal(pickSourceFrame(blueprint([{ scene_number: 1, source_reference_time_seconds: 2.5 }]), 1,
    [{ ...video, frames: [{ time_seconds: 2, path: 'a' }, { time_seconds: 3, path: 'b' }] }]), 'a', 'equal distance: the first stored');
  assert.equal(pickSourceFrame({ source_video_ids: ['gone'] }, 1, [video]), null);
  assert.equal(pickSourceFrame(blueprint([]), 1, [{ ...video, frames: [{ time_seconds: 1 }] }]), null);
});
