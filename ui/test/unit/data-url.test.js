import test from 'node:test';
import assert from 'node:assert/strict';
import { dataUrlBlob, dataUrlBytes } from '../../src/common/data-url.js';

const base64 = (bytes) => Buffer.from(bytes).toString('base64');

test('a Base64 data URL gives its bytes, typed with its media type and parameters', async () => {
  const large = Uint8Array.from({ length: 200003 }, (_, index) => (index * 7) % 256);
  const cases = [
    { input: 'data:video/webm;codecs=vp8,opus;base64,GkXf', type: 'video/webm;codecs=vp8,opus', bytes: [0x1a, 0x45, 0xdf] },
    { input: 'data:audio/webm;codecs=opus;base64,AAEC\n/w==', type: 'audio/webm;codecs=opus', bytes: [0, 1, 2, 255] },
    { input: 'data:audio/wav;base64,UklGRg==', type: 'audio/wav', bytes: [...Buffer.from('RIFF')] },
    { input: 'data:image/svg+xml;base64,PHN2Zy8+', type: 'image/svg+xml', bytes: [...Buffer.from('<svg/>')] },
    { input: 'data:image/jpeg;base64,', type: 'image/jpeg', bytes: [] },
    // Larger than one decoding piece, with line breaks as some encoders write them.
    { input: `data:image/png;base64,${base64(large).replace(/(.{76})/g, '$1\r\n')}`, type: 'image/png', bytes: [...large] },
  ];
  for (const { input, type, bytes } of cases) {
    const label = input.slice(0, 60);
    const blob = dataUrlBlob(input);
    assert.equal(blob.type, type, label);
    assert.deepEqual([...new Uint8Array(await blob.arrayBuffer())], bytes, label);
    assert.deepEqual([...dataUrlBytes(input)], bytes, label);
  }
});

test('text that is not a Base64 data URL, or whose Base64 is broken, gives null', () => {
  const cases = [
    'data:audio/wav,UklGRg==',
    'data:text/plain;charset=utf-8,hello%20there',
    'data:;base64,UklGRg==',
    'data:audio;base64,UklGRg==',
    'data:audio/wav;base64,U*lG',
    'data:audio/wav;base64,UklGR',
    'blob:https://app/1234',
    'https://example.com/a.png',
    '',
    null,
    undefined,
    { data_url: 'data:audio/wav;base64,UklGRg==' },
  ];
  for (const input of cases) {
    assert.equal(dataUrlBlob(input), null, JSON.stringify(input));
    assert.equal(dataUrlBytes(input), null, JSON.stringify(input));
  }
});
