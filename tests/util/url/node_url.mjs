// Prints what Node's URL (the reference implementation on this machine) makes of each case in
// the JSON file named by the first argument: [{input, base?}, ...] -> [{href, ...} | {failure}].
import { readFileSync } from 'node:fs';

const cases = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const results = cases.map(({ input, base }) => {
  try {
    const url = base === undefined ? new URL(input) : new URL(input, base);
    const { href, protocol, username, password, host, hostname, port, pathname, search, hash } = url;
    return { href, protocol, username, password, host, hostname, port, pathname, search, hash };
  } catch {
    return { failure: true };
  }
});
process.stdout.write(JSON.stringify(results));
