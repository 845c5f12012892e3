// Reading back what a button wrote: the entries of a ZIP (unpacked by python3's zipfile) and
// the text of a PDF (by pdftotext), so window tests check a written file's content.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// The PDF's text with its runs of white space made single spaces: tables and page breaks wrap
// a line anywhere.
export function pdfText(path) {
  return execFileSync('pdftotext', ['-enc', 'UTF-8', path, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
}

// The ZIP's entry names in their order, with readers of one entry's bytes, text and PDF text.
export function readZip(path) {
  const folder = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'kelvaro-zip-'));
  const names = JSON.parse(execFileSync('python3', ['-c',
    'import json, sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nz.extractall(sys.argv[2])\nprint(json.dumps(z.namelist()))',
    path, folder], { encoding: 'utf8' }));
  const file = (name) => {
    assert.ok(names.includes(name), `${name} is not in ${path}:\n${names.join('\n')}`);
    return join(folder, name);
  };
  return {
    names,
    bytes: (name) => readFileSync(file(name)),
    text: (name) => readFileSync(file(name), 'utf8'),
    pdf: (name) => pdfText(file(name)),
  };
}

// Each phrase is in the text, its white space compared as single spaces.
export function assertHasPhrases(text, phrases, what = 'the text') {
  const flat = text.replace(/\s+/g, ' ');
  const missing = phrases.map((phrase) => String(phrase).replace(/\s+/g, ' ').trim()).filter((phrase) => !flat.includes(phrase));
  assert.deepEqual(missing, [], `${what} lacks these phrases; it reads: ${flat.slice(0, 4000)}`);
}
