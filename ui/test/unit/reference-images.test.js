import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBridge, reject } from './fake-bridge.js';
import {
  downloadReferenceImage, proposedJpegName, referenceImageFileName,
} from '../../src/tessary/reference-image-download.js';

test('reference image names keep letters, digits, "_" and "-" and end in .jpg', () => {
  const cases = [['Scene 3 Reference', 'Scene_3_Reference.jpg'], ['', 'reference.jpg'], [null, 'reference.jpg'],
    ['Avatar/1:é', 'Avatar_1__.jpg'], ['a-b_c', 'a-b_c.jpg']];
  for (const [label, name] of cases) assert.equal(referenceImageFileName(label), name, String(label));
  const proposals = [['Avatar 1.PNG', 'Avatar 1.jpg'], ['shot.jpeg', 'shot.jpg'], ['x.jpg.webp', 'x.jpg.jpg'], ['', 'reference.jpg'],
    ['.jfif', 'reference.jpg'], ['photo.gif', 'photo.gif.jpg']];
  for (const [suggested, name] of proposals) assert.equal(proposedJpegName(suggested), name, suggested);
});

test('a download asks where, appends .jpg when missing and reports through alerts', async () => {
  const cases = [
    ['/home/a/shot.jpeg', { ok: true, path: '/home/a/shot.jpeg.jpg' }, '/home/a/shot.jpeg.jpg', 'Image saved to /home/a/shot.jpeg.jpg'],
    ['/home/a/shot.JPG', { ok: true }, '/home/a/shot.JPG', 'Image saved to /home/a/shot.JPG'],
    ['/home/a/x', reject('Could not decode reference image: bad'), '/home/a/x.jpg', 'Could not save image: Could not decode reference image: bad'],
    [null, null, null, null],
  ];
  for (const [chosen, answer, target, alert] of cases) {
    const alerts = [];
    const native = installFakeBridge({ 'plugin:dialog|save': chosen, download_reference_image: answer });
    await downloadReferenceImage('/store/ref.png', 'Avatar 1.PNG', { alert: (text) => alerts.push(text) });
    assert.deepEqual(native.calls[0].args, {
      options: { defaultPath: 'Avatar 1.jpg', filters: [{ name: 'JPEG image', extensions: ['jpg'] }] },
    });
    if (target === null) {
      assert.deepEqual(native.commands(), ['plugin:dialog|save']);
      assert.deepEqual(alerts, []);
      continue;
    }
    assert.deepEqual(native.calls[1], { cmd: 'download_reference_image', args: { sourcePath: '/store/ref.png', targetPath: target } });
    assert.deepEqual(alerts, [alert]);
  }
  const alerts = [];
  installFakeBridge({ 'plugin:dialog|save': reject('dialog broke') });
  await downloadReferenceImage('/p', '', { alert: (text) => alerts.push(text) });
  assert.deepEqual(alerts, ['Could not save image: dialog broke']);
});
