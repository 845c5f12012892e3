// The recorder's pure helpers: the MIME type it asks for, the levels of a decoded take and the
// data-URL reader of the previews.

import test from 'node:test';
import assert from 'node:assert/strict';
import { dataUrlToBlob, measureAudioLevels, pickRecorderMimeType } from '../../src/workspace/recorder.js';

test('the recorder type is the first the platform supports, or empty', () => {
  const supporting = (types) => ({ isTypeSupported: (type) => types.includes(type) });
  const recorder = (types) => Object.assign(function Recorder() {}, supporting(types));
  const cases = [
    { video: true, types: ['video/webm', 'video/mp4'], expected: 'video/webm' },
    { video: true, types: ['video/mp4', 'audio/mp4'], expected: 'video/mp4' },
    { video: false, types: ['audio/webm;codecs=opus', 'audio/webm'], expected: 'audio/webm;codecs=opus' },
    { video: false, types: ['audio/mp4', 'video/webm'], expected: 'audio/mp4' },
    { video: false, types: ['video/mp4'], expected: '' },
  ];
  for (const { video, types, expected } of cases) assert.equal(pickRecorderMimeType(video, recorder(types)), expected, `${video} ${types}`);
  assert.equal(pickRecorderMimeType(true, undefined), '');
});

test('audio levels take the peak and RMS over every channel; a take below the threshold is silent', () => {
  const decoded = (...channels) => ({ numberOfChannels: channels.length, getChannelData: (i) => Float32Array.from(channels[i]) });
  const cases = [
    { input: decoded([0, 0.5, -0.5, 0], [0, 0, 0, -1]), peak: 1, rms: Math.sqrt(1.5 / 8), silent: false },
    { input: decoded([0.00002, -0.00001]), peak: 0.00002, rms: Math.sqrt((0.00002 ** 2 + 0.00001 ** 2) / 2), silent: true },
    { input: decoded([-0.00004]), peak: 0.00004, rms: 0.00004, silent: false },
    { input: decoded([]), peak: 0, rms: 0, silent: true },
  ];
  for (const { input, peak, rms, silent } of cases) {
    const levels = measureAudioLevels(input);
    assert.ok(Math.abs(levels.peak - peak) < 1e-7 && Math.abs(levels.rms - rms) < 1e-7, JSON.stringify(levels));
    assert.equal(levels.silent, silent, JSON.stringify(levels));
  }
});

test('data URLs of previews become typed blobs; anything else is refused with the preview text', async () => {
  const blob = dataUrlToBlob('data:video/webm;codecs=vp8,opus;base64,AAEC\n/w==');
  assert.equal(blob.type, 'video/webm;codecs=vp8,opus');
  assert.deepEqual([...new Uint8Array(await blob.arrayBuffer())], [0, 1, 2, 255]);
  assert.equal(dataUrlToBlob('data:audio/wav;base64,UklGRg==').type, 'audio/wav');
  for (const input of ['data:audio/wav,UklGRg==', 'data:;base64,UklGRg==', 'data:audio/wav;base64,', 'data:audio/wav;base64,U*lG', 'data:audio/wav;base64,UklGR', null, { data_url: 'x' }]) {
    assert.throws(() => dataUrlToBlob(input), { message: 'The converted recording preview was invalid.' }, JSON.stringify(input));
  }
});
