// A library thumbnail as a picture of the size the row shows. The thumbnail file is the video's
// first evidence frame, several hundred pixels wide, megabytes once decoded. Kept whole, one
// scroll through a large library decodes thousands of them: each scroll step stalls, and the
// page's memory grows past the point where the engine releases memory at every check, a long
// frame each time. Scaled once as it arrives, each is a few kilobytes.

import { dataUrlBlob } from '../common/data-url.js';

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

// The picture of `dataUrl` scaled to cover the largest frame at `ratio`, as a JPEG Blob; null
// when it is already that small or cannot be decoded here.
async function scaledPicture(dataUrl, ratio) {
  const blob = dataUrlBlob(dataUrl);
  if (!blob) return null;
  let bitmap;
  try {
    bitmap = await createImageBitmap(blob);
  } catch {
    return null;
  }
  try {
    const size = coverSize(bitmap, THUMBNAIL_BOX, ratio);
    if (size.width >= bitmap.width) return null;
    const canvas = globalThis.document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext('2d');
    context.imageSmoothingQuality = 'high';
    context.drawImage(bitmap, 0, 0, size.width, size.height);
    return await encode(canvas);
  } finally {
    bitmap.close();
  }
}

// Shows `picture` in `image` through an object URL, released once the image has loaded or
// failed (the image keeps its picture); both listeners go then. Kept out of the async function:
// written there, the listeners held its whole scope, the thumbnail's data URL included, and a
// 2,000-row library kept some 400 MB more in the page with each render.
function showPicture(image, picture) {
  const address = URL.createObjectURL(picture);
  const release = () => {
    URL.revokeObjectURL(address);
    image.removeEventListener('load', release);
    image.removeEventListener('error', release);
  };
  image.addEventListener('load', release);
  image.addEventListener('error', release);
  image.src = address;
}

// Shows the thumbnail `dataUrl` in `image`, scaled to the row's size. A picture that is already
// small or cannot be scaled shows from the data URL, as before.
export async function showThumbnail(image, dataUrl, ratio = globalThis.devicePixelRatio || 1) {
  const scaled = await scaledPicture(dataUrl, ratio);
  if (!scaled) image.src = dataUrl;
  // A later render replaced this row meanwhile: its own loader fills the new image.
  else if (image.isConnected) showPicture(image, scaled);
}
