// Builds the page into <outdir>: index.html, assets/index-<tag>.js, assets/index-<tag>.css
// and the logo. The tags are taken from the content, so the same sources give the same
// bytes and names. Usage:
//   node build.mjs <outdir> [--icon <file.png>] [--web-host <host>]

import { build } from 'esbuild';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const LOGO_NAME = 'kv-logo-F748mXG5.png';
const LOGO_SIZE = 1254;
const ICON_SIZE = 256;

// Run through `npm run build -- <outdir>`, relative paths mean the caller's folder.
const callerDir = process.env.INIT_CWD || process.cwd();

function parseArguments(argv) {
  const options = { outdir: null, icon: null, webHost: 'kelvaro.ai' };
  for (let index = 0; index < argv.length; index += 1) {
    const argument = argv[index];
    if (argument === '--icon' || argument === '--web-host') {
      const value = argv[index + 1];
      if (!value) throw new Error(`${argument} needs a value`);
      if (argument === '--icon') options.icon = resolve(callerDir, value);
      else options.webHost = value;
      index += 1;
    } else if (!options.outdir && !argument.startsWith('--')) {
      options.outdir = resolve(callerDir, argument);
    } else {
      throw new Error(`unknown argument: ${argument}`);
    }
  }
  if (!options.outdir) throw new Error('usage: node build.mjs <outdir> [--icon <file.png>] [--web-host <host>]');
  if (!/^[a-z0-9.-]+$/.test(options.webHost)) throw new Error(`invalid web host: ${options.webHost}`);
  return options;
}

function contentTag(bytes) {
  return createHash('sha256').update(bytes).digest('hex').slice(0, 8);
}

async function bundle(entry, extra = {}) {
  const result = await build({
    entryPoints: [join(here, entry)],
    bundle: true,
    write: false,
    minify: true,
    legalComments: 'none',
    // ASCII output (other characters as escapes): one character outside Latin-1 would make
    // WebKit hold and parse the whole script as 16-bit text.
    charset: 'ascii',
    logLevel: 'silent',
    absWorkingDir: here,
    ...extra,
  });
  return Buffer.from(result.outputFiles[0].contents);
}

function rasterise(svg, size, target) {
  execFileSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-f', 'png', '-o', target, join(here, svg)]);
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const assets = join(options.outdir, 'assets');
  mkdirSync(assets, { recursive: true });
  // Earlier builds leave differently tagged bundles behind; the folder holds one of each.
  for (const name of readdirSync(assets)) {
    if (/^index-[0-9a-f]{8}\.(js|css)$/.test(name)) rmSync(join(assets, name));
  }

  const script = await bundle('src/main.js', {
    format: 'esm',
    target: 'es2022',
    define: { __KELVARO_WEB_HOST__: JSON.stringify(options.webHost) },
  });
  const style = await bundle('styles/index.css', { loader: { '.css': 'css' } });
  const scriptName = `index-${contentTag(script)}.js`;
  const styleName = `index-${contentTag(style)}.css`;
  writeFileSync(join(assets, scriptName), script);
  writeFileSync(join(assets, styleName), style);

  const page = readFileSync(join(here, 'index.html'), 'utf8')
    .replace('%SCRIPT%', `/assets/${scriptName}`)
    .replace('%STYLE%', `/assets/${styleName}`);
  writeFileSync(join(options.outdir, 'index.html'), page);

  rasterise('assets/kv-logo.svg', LOGO_SIZE, join(assets, LOGO_NAME));
  if (options.icon) {
    mkdirSync(dirname(options.icon), { recursive: true });
    rasterise('assets/icon.svg', ICON_SIZE, options.icon);
  }
}

main().catch((error) => {
  console.error(error && error.message ? error.message : error);
  process.exit(1);
});
