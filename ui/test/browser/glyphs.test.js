// Every character the built page can show has a font among those scripts/install-deps installs,
// so a fresh Debian machine draws no empty boxes. The characters are read from the built files:
// the strings and template texts of the script (with the character references in them), the
// `content` values of the style sheet, and the page itself.

import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { buildPage, uiRoot } from './harness.js';

let outdir;
before(() => { outdir = buildPage(); });
after(() => { rmSync(outdir, { recursive: true, force: true }); });

const KEYWORDS_BEFORE_EXPRESSION = new Set(['return', 'typeof', 'case', 'do', 'else', 'in', 'of', 'new', 'delete', 'void', 'throw', 'instanceof', 'yield', 'await']);

function decodeJsEscapes(raw) {
  return raw.replace(/\\(u\{([0-9a-fA-F]+)\}|u([0-9a-fA-F]{4})|x([0-9a-fA-F]{2})|\r\n|[\s\S])/g, (match, body, braced, four, two) => {
    if (braced) return String.fromCodePoint(parseInt(braced, 16));
    if (four) return String.fromCharCode(parseInt(four, 16));
    if (two) return String.fromCharCode(parseInt(two, 16));
    const simple = { n: '\n', t: '\t', r: '\r', b: '\b', f: '\f', v: '\v', 0: '\0' };
    if (body === '\n' || body === '\r\n' || body === '\r') return '';
    return Object.prototype.hasOwnProperty.call(simple, body) ? simple[body] : body;
  });
}

// The texts of a (minified) script's string literals and template literals, skipping comments
// and regular expression literals (their character ranges are never shown).
function scriptTexts(source) {
  const texts = [];
  const templateDepths = [];
  let depth = 0;
  let previous = '';
  let i = 0;
  const readQuoted = (quote) => {
    let j = i + 1;
    while (source[j] !== quote) j += source[j] === '\\' ? 2 : 1;
    texts.push(decodeJsEscapes(source.slice(i + 1, j)));
    i = j + 1;
  };
  // From just inside a template's text to its end or to the next substitution.
  const readTemplateText = () => {
    let j = i;
    while (source[j] !== '`' && !(source[j] === '$' && source[j + 1] === '{')) j += source[j] === '\\' ? 2 : 1;
    texts.push(decodeJsEscapes(source.slice(i, j)));
    if (source[j] === '`') {
      i = j + 1;
    } else {
      templateDepths.push(depth);
      depth += 1;
      i = j + 2;
    }
  };
  while (i < source.length) {
    const c = source[i];
    if (c === '"' || c === "'") {
      readQuoted(c);
      previous = 'value';
    } else if (c === '`') {
      i += 1;
      readTemplateText();
      previous = 'value';
    } else if (c === '/' && source[i + 1] === '/') {
      i = source.indexOf('\n', i);
      if (i < 0) i = source.length;
    } else if (c === '/' && source[i + 1] === '*') {
      i = source.indexOf('*/', i + 2) + 2;
    } else if (c === '/' && (previous === '' || previous === 'punctuation' || KEYWORDS_BEFORE_EXPRESSION.has(previous))) {
      let j = i + 1;
      let inClass = false;
      while (inClass || source[j] !== '/') {
        if (source[j] === '\\') j += 1;
        else if (source[j] === '[') inClass = true;
        else if (source[j] === ']') inClass = false;
        j += 1;
      }
      i = j + 1;
      while (/[a-z]/.test(source[i])) i += 1;
      previous = 'value';
    } else if (/[A-Za-z0-9_$]/.test(c)) {
      let j = i;
      while (j < source.length && /[A-Za-z0-9_$]/.test(source[j])) j += 1;
      previous = source.slice(i, j);
      i = j;
    } else if (c === '}' && templateDepths.length > 0 && templateDepths[templateDepths.length - 1] === depth - 1) {
      templateDepths.pop();
      depth -= 1;
      i += 1;
      readTemplateText();
      previous = 'value';
    } else {
      if (c === '{') depth += 1;
      if (c === '}') depth -= 1;
      if (!/\s/.test(c)) previous = c === ')' || c === ']' || c === '}' ? 'value' : 'punctuation';
      i += 1;
    }
  }
  return texts;
}

// The values of a style sheet's `content` declarations, with CSS escapes decoded.
function styleContents(css) {
  const texts = [];
  for (const [, value] of css.matchAll(/content\s*:\s*([^;}]*)/g)) {
    for (const [, , text] of value.matchAll(/(["'])((?:\\[\s\S]|(?!\1)[^\\])*)\1/g)) {
      texts.push(text.replace(/\\([0-9a-fA-F]{1,6})\s?|\\([\s\S])/g, (match, hex, other) => (hex ? String.fromCodePoint(parseInt(hex, 16)) : other)));
    }
  }
  return texts;
}

const withReferences = (text) => text
  .replace(/&#x([0-9a-fA-F]+);/g, (match, hex) => String.fromCodePoint(parseInt(hex, 16)))
  .replace(/&#(\d+);/g, (match, decimal) => String.fromCodePoint(Number(decimal)));

// Characters that take no glyph of their own: spaces and the invisible format characters.
const invisible = (character) => /[\p{Zs}\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/u.test(character);

function shownCharacters() {
  const assets = join(outdir, 'assets');
  const texts = [readFileSync(join(outdir, 'index.html'), 'utf8')];
  for (const name of readdirSync(assets)) {
    const text = readFileSync(join(assets, name), 'latin1');
    if (name.endsWith('.js')) texts.push(...scriptTexts(text));
    if (name.endsWith('.css')) texts.push(...styleContents(text));
  }
  const found = new Set();
  for (const text of texts) {
    for (const character of withReferences(text)) {
      if (character.codePointAt(0) > 0x7e && !invisible(character)) found.add(character);
    }
  }
  return [...found].sort((a, b) => a.codePointAt(0) - b.codePointAt(0));
}

// The font files of the font packages scripts/install-deps installs.
function installedFontFiles() {
  const script = readFileSync(resolve(uiRoot, '../scripts/install-deps'), 'utf8');
  const packages = [...new Set(script.match(/\bfonts-[a-z0-9.+-]+/g))];
  assert.ok(packages.length > 0, 'scripts/install-deps names no font package');
  const files = new Set();
  for (const name of packages) {
    for (const line of execFileSync('dpkg', ['-L', name], { encoding: 'utf8' }).split('\n')) {
      if (line.startsWith('/')) files.add(line);
    }
  }
  return { packages, files };
}

test('the script reader finds strings, templates and references, and skips regular expressions', () => {
  const source = 'a=/[\\u0300-\\u036f]/g,b="x\\u2713y",c=`p${d?\'\\u00b7\':"q"}r${{e:1}.e}s`,f=g/2/h,i=\'&#9432;\'';
  const texts = scriptTexts(source);
  assert.deepEqual(texts, ['x✓y', 'p', '·', 'q', 'r', 's', '&#9432;']);
});

test('every character the page shows has a font from the installed font packages', () => {
  const characters = shownCharacters();
  assert.ok(characters.includes('·') && characters.includes('…'), `the reading found the page's texts: ${characters.join(' ')}`);
  const { packages, files } = installedFontFiles();
  const missing = [];
  for (const character of characters) {
    const hex = character.codePointAt(0).toString(16);
    const fonts = execFileSync('fc-list', [`:charset=${hex}`, 'file'], { encoding: 'utf8' })
      .split('\n').map((line) => line.replace(/:\s*$/, '')).filter((file) => files.has(file));
    if (fonts.length === 0) missing.push(`${character} (U+${hex.toUpperCase().padStart(4, '0')})`);
  }
  assert.deepEqual(missing, [], `no font of ${packages.join(', ')} has these characters`);
});
