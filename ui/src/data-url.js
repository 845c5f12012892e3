// The bytes a Base64 data URL holds, as a Blob.

const DATA_URL = /^data:([^;,]+);base64,([A-Za-z0-9+/=\s]*)$/;
const PIECE = 65536;

function decodeToBlob(type, base64) {
  const text = base64.replace(/\s+/g, '');
  const parts = [];
  // Whole groups of four characters per piece, so each piece decodes on its own.
  const step = PIECE - (PIECE % 4);
  for (let start = 0; start < text.length; start += step) {
    const binary = atob(text.slice(start, start + step));
    const bytes = new Uint8Array(binary.length);
    for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
    parts.push(bytes);
  }
  return new Blob(parts, { type });
}

/** The Blob a Base64 data URL holds, or null when the text is not one. */
export function dataUrlBlob(text) {
  const match = DATA_URL.exec(String(text ?? ''));
  return match ? decodeToBlob(match[1], match[2]) : null;
}
