// A product photo as a scene reference: the whole photo on a white 1080 × 1920 (9:16) canvas,
// scaled to fit (small photos are enlarged) and centred, as a JPEG data URL.

const PHOTO_URL = /^data:image\/(?:jpeg|png|webp);base64,/i;
const WIDTH = 1080;
const HEIGHT = 1920;

function loadImage(dataUrl) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('The selected product image could not be decoded.'));
    image.src = dataUrl;
  });
}

export async function productPhotoToReferenceJpeg(dataUrl, doc = globalThis.document) {
  if (typeof dataUrl !== 'string' || !PHOTO_URL.test(dataUrl)) throw new Error('The selected product image could not be read.');
  const image = await loadImage(dataUrl);
  const canvas = doc.createElement('canvas');
  canvas.width = WIDTH;
  canvas.height = HEIGHT;
  const context = canvas.getContext('2d');
  const width = image.naturalWidth || image.width;
  const height = image.naturalHeight || image.height;
  if (!context || !width || !height) throw new Error('The product reference could not be prepared.');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, WIDTH, HEIGHT);
  const scale = Math.min(WIDTH / width, HEIGHT / height);
  const drawnWidth = width * scale;
  const drawnHeight = height * scale;
  context.drawImage(image, (WIDTH - drawnWidth) / 2, (HEIGHT - drawnHeight) / 2, drawnWidth, drawnHeight);
  return canvas.toDataURL('image/jpeg', 0.92);
}
