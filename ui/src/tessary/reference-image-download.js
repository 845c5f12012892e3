// Saving a stored reference image as a JPEG file where the user chooses. Reports through
// alerts and never fails its caller.

import { saveFileDialog } from '../api/native.js';
import { errorMessage } from '../common/error-text.js';
import { saveReferenceImageCopy } from '../api/guides.js';

// "Scene 3 Reference" gives Scene_3_Reference.jpg.
export function referenceImageFileName(label) {
  const text = label === null || label === undefined || label === '' ? 'reference' : String(label);
  return `${text.replace(/[^A-Za-z0-9_-]/g, '_')}.jpg`;
}

export function proposedJpegName(suggested) {
  const name = String(suggested || 'reference.jpg').replace(/\.(jpg|jfif|jpeg|png|webp)$/i, '');
  return `${name || 'reference'}.jpg`;
}

export async function downloadReferenceImage(path, suggestedName, win = globalThis.window) {
  try {
    const chosen = await saveFileDialog({
      defaultPath: proposedJpegName(suggestedName),
      filters: [{ name: 'JPEG image', extensions: ['jpg'] }],
    });
    if (!chosen) return;
    const targetPath = /\.jpg$/i.test(chosen) ? chosen : `${chosen}.jpg`;
    const saved = await saveReferenceImageCopy(path, targetPath);
    win.alert(`Image saved to ${saved || targetPath}`);
  } catch (error) {
    win.alert(`Could not save image: ${errorMessage(error)}`);
  }
}
