// JSON.parse of the same library.json, read into one string first; best of five runs.
import { readFileSync } from 'node:fs';

const text = readFileSync(process.argv[2], 'utf8');
let best = Infinity;
let count = 0;
for (let i = 0; i < 5; i++) {
  const start = process.hrtime.bigint();
  const value = JSON.parse(text);
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  count += value.length;
  if (ms < best) best = ms;
}
console.log(`parse  node JSON.parse:                        ${best.toFixed(1).padStart(8)} ms`);
console.log(`# node_ms ${best.toFixed(1)}`);
if (count === 0) process.exit(1);
