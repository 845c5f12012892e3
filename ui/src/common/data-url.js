// The bytes of a Base64 data URL as the native side answers it: "data:", the media type with
// any parameters, ";base64," and the bytes. A recording's type keeps its parameters, and they
// may hold commas ("video/webm;codecs=vp8,opus"); the Base64 alphabet has no ";", so the last
// ";base64," is the one that ends the type.

const MEDIA_TYPE = /^[a-z0-9!#$&^_.+-]+\/[a-z0-9!#$&^_.+-]+(?:;[^;]*)*$/i;
const BASE64 = /^[A-Za-z0-9+/=]*$/;
const MARKER = ';base64,';
// Whole groups of four characters per piece, so each piece decodes on its own and no single
// string of the decoded bytes has to hold a whole recording.
const PIECE = 65536;

function decodePieces(base64) {
  const pieces = [];
  try {
    for (let start = 0; start < base64.length; start += PIECE) {
      const binary = atob(base64.slice(start, start + PIECE));
      const bytes = new Uint8Array(binary.length);
      for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
      pieces.push(bytes);
    }
  } catch {
    return null;
  }
  return pieces;
}

// {type, pieces} of a Base64 data URL (`type` with its parameters as written), or null when
// the text is not one or its Base64 is broken.
function parseDataUrl(text) {
  if (typeof text !== 'string' || !text.startsWith('data:')) return null;
  const marker = text.lastIndexOf(MARKER);
  if (marker < 0) return null;
  const type = text.slice('data:'.length, marker);
  const base64 = text.slice(marker + MARKER.length).replace(/\s+/g, '');
  if (!MEDIA_TYPE.test(type) || !BASE64.test(base64)) return null;
  const pieces = decodePieces(base64);
  return pieces ? { type, pieces } : null;
}

/** The Blob a Base64 data URL holds, typed with its media type and parameters; null when the text is not one. */
export function dataUrlBlob(text) {
  const parsed = parseDataUrl(text);
  return parsed ? new Blob(parsed.pieces, { type: parsed.type }) : null;
}

/** The bytes a Base64 data URL holds; null when the text is not one. */
export function dataUrlBytes(text) {
  const parsed = parseDataUrl(text);
  if (!parsed) return null;
  if (parsed.pieces.length === 1) return parsed.pieces[0];
  const bytes = new Uint8Array(parsed.pieces.reduce((total, piece) => total + piece.length, 0));
  let offset = 0;
  for (const piece of parsed.pieces) {
    bytes.set(piece, offset);
    offset += piece.length;
  }
  return bytes;
}
