// Tessaries over the bridge: the two exports and the Tessaries made on the web site.

import { listOf } from './answer-shapes.js';
import { invoke } from './native.js';

// Each export resolves with the written path as answered (falsy when the answer names none).
export async function exportTessaryAssets(videoId, targetPath) {
  const answer = await invoke('export_tessary_assets', { videoId, targetPath });
  return answer && answer.path;
}

export async function saveTessaryJsonExport(targetPath, jsonText) {
  const answer = await invoke('save_tessary_json_export', { targetPath, jsonText });
  return answer && answer.path;
}

// The web site's Tessaries waiting for this computer; empty when the answer holds no list.
export async function listWebTessarys() {
  const answer = await invoke('desktop_web_tessarys', {});
  return listOf(answer?.items);
}

// Whether the item became a new library video.
export async function importWebTessary(item) {
  const result = await invoke('import_web_tessary', { item });
  return Boolean(result && result.imported === true);
}
