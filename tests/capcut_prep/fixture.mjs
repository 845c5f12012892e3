// Prints the engine suite's script fixture (a Blueprint and the matching word transcript) as
// JSON, so the native suites prepare exactly the script the engine's own tests use.
import { scriptFixture } from '../engine/support.mjs';

const [scenes, words, seconds] = Deno.args.map(Number);
const fixture = scriptFixture({ scenes, words, seconds, kinds: ['person', 'talking head', 'product', 'person', 'title card', 'person'] });
console.log(JSON.stringify({ blueprint: fixture.blueprint, transcript: fixture.transcript }));
