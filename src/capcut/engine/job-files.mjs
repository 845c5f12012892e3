// The engine's own file and output helpers: paths joined with '/', pretty JSON
// files, and progress lines on standard output for the native host.

export function join(...parts) {
  return parts.filter((p) => p !== '').join('/').replace(/\/{2,}/g, '/');
}
export const baseName = (path) => path.split(/[\\/]/).pop();
export const dirName = (path) => {
  const index = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return index < 0 ? '.' : path.slice(0, index) || '/';
};

export function save(path, value) {
  Deno.mkdirSync(dirName(path), { recursive: true });
  Deno.writeTextFileSync(path, JSON.stringify(value, null, 2));
}

export function readJson(path) {
  return JSON.parse(Deno.readTextFileSync(path));
}

export function exists(path) {
  try {
    Deno.statSync(path);
    return true;
  } catch {
    return false;
  }
}

export function fileSize(path) {
  try {
    return Deno.statSync(path).size;
  } catch {
    return -1;
  }
}

export function progress(message) {
  writeAll(Deno.stdout, `${JSON.stringify({ event: 'progress', message })}\n`);
}

export function writeAll(stream, text) {
  const bytes = new TextEncoder().encode(text);
  for (let written = 0; written < bytes.length;) written += stream.writeSync(bytes.subarray(written));
}
