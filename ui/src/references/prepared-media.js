// The files of a prepared project that the guide package carries, with their places in it.
// A creator recording that several scenes share is listed once.

const CREATOR_RECORDING = /^CREATOR_RECORDING_\d+\.mp4$/i;
const list = (value) => (Array.isArray(value) ? value : []);

function layerNames(result) {
  const names = new Set();
  for (const layer of list(result?.recording_layers)) {
    const name = typeof layer === 'string' ? layer : layer?.filename;
    if (typeof name === 'string' && name) names.add(name.toLowerCase());
  }
  return names;
}

export function preparedMediaFiles(result) {
  const folder = typeof result?.media_folder === 'string' ? result.media_folder.replace(/\\/g, '/') : '';
  if (!folder) return [];
  const layers = layerNames(result);
  const listed = new Set();
  const files = [];
  for (const scene of list(result.scenes)) {
    const name = scene?.visual_filename;
    if (typeof name === 'string' && name) {
      if (layers.has(name.toLowerCase()) || CREATOR_RECORDING.test(name)) {
        if (!listed.has(name.toLowerCase())) {
          listed.add(name.toLowerCase());
          files.push({ kind: 'video', path: `${folder}/${name}`, zip_path: `creator-recordings/${name}` });
        }
      } else {
        const number = String(scene.scene_number).padStart(2, '0');
        files.push({ kind: 'video', path: `${folder}/${name}`, zip_path: `scenes/scene-${number}/${name}` });
      }
    }
    for (const audio of list(scene?.audio_files)) {
      if (typeof audio?.filename === 'string' && audio.filename) {
        files.push({ kind: 'audio', path: `${folder}/${audio.filename}`, zip_path: `audio/${audio.filename}` });
      }
    }
  }
  return files;
}
