// A library thumbnail as a picture of the size the row shows. The thumbnail file is the video's
// first evidence frame, several hundred pixels wide, megabytes once decoded. Kept whole, one
// scroll through a large library decodes thousands of them: each scroll step stalls, and the
// page's memory grows past the point where the engine releases memory at every check, a long
// frame each time. Scaled once as it arrives, each is a few kilobytes.

import { dataUrlBlob } from '../data-url.js';

// The largest box a thumbnail fills (`.thumb` in the library's style sheet).
export const THUMBNAIL_BOX = { width: 120, height: 150 };

const QUALITY = 0.9;

// The size, in whole pixels, of a picture scaled with its proportions kept to cover `box` at
// `ratio` device pixels per CSS pixel; never larger than the picture itself.
export function coverSize(picture, box = THUMBNAIL_BOX, ratio = 1) {
  const scale = Math.min(1, Math.max((box.width * ratio) / picture.width, (box.height * ratio) / picture.height));
  return {
    width: Math.min(picture.width, Math.ceil(picture.width * scale)),
    height: Math.min(picture.height, Math.ceil(picture.height * scale)),
  };
}

function encode(canvas) {
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', QUALITY));
}

// An address for the thumbnail `dataUrl` scaled to the row's size: an object URL of a JPEG, for
// the caller to revoke once the image has loaded. The data URL itself when the picture is
// already that small or cannot be scaled here (it then shows as it did before).
export async function thumbnailPicture(dataUrl, ratio = globalThis.devicePixelRatio || 1) {
  const blob = dataUrlBlob(dataUrl);
  if (!blob || typeof createImageBitmap !== 'function') return dataUrl;
  let bitmap;
  try {
    bitmap = await createImageBitmap(blob);
  } catch {
    return dataUrl;
  }
  try {
    const size = coverSize(bitmap, THUMBNAIL_BOX, ratio);
    if (size.width >= bitmap.width) return dataUrl;
    const canvas = globalThis.document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext('2d');
    if (!context) return dataUrl;
    context.imageSmoothingQuality = 'high';
    context.drawImage(bitmap, 0, 0, size.width, size.height);
    const scaled = await encode(canvas);
    return scaled ? URL.createObjectURL(scaled) : dataUrl;
  } finally {
    bitmap.close();
  }
}
