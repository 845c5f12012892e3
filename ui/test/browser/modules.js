// Puts page modules that no screen reaches yet into a loaded page: the modules are bundled
// into one script that exposes their exports as window.__kv, and the script is evaluated
// in the page (outside its content security policy, like the test's own probes).

import { build } from 'esbuild';
import { resolve } from 'node:path';
import { uiRoot } from './harness.js';

const cache = new Map();

export async function bundleModules(paths) {
  const key = paths.join('|');
  if (!cache.has(key)) {
    const contents = paths
      .map((path, index) => `export * as m${index} from ${JSON.stringify(resolve(uiRoot, path))};`)
      .join('\n');
    const result = await build({
      stdin: { contents, resolveDir: uiRoot, loader: 'js' },
      bundle: true,
      write: false,
      format: 'iife',
      globalName: '__kvModules',
      logLevel: 'silent',
    });
    const code = `${result.outputFiles[0].text}
window.__kv = Object.assign({}, ...Object.values(__kvModules));`;
    cache.set(key, code);
  }
  return cache.get(key);
}

export async function loadModules(page, paths) {
  await page.evaluate(await bundleModules(paths));
}
