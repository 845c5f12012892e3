// Minimal assertions for the engine tests (the test machines have no network
// to fetch a standard assertion library).

function equal(a, b) {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  return ka.every((k) => Object.hasOwn(b, k) && equal(a[k], b[k]));
}

const show = (v) => {
  try {
    return JSON.stringify(v, (_, x) => (typeof x === 'number' && !Number.isFinite(x) ? String(x) : x));
  } catch {
    return String(v);
  }
};

export function assertEquals(actual, expected, message = '') {
  if (!equal(actual, expected)) {
    throw new Error(`${message ? `${message}: ` : ''}expected ${show(expected)}, got ${show(actual)}`);
  }
}

export function assert(condition, message = 'assertion failed') {
  if (!condition) throw new Error(message);
}

export function assertAlmostEquals(actual, expected, tolerance = 1e-9, message = '') {
  if (!(Math.abs(actual - expected) <= tolerance)) {
    throw new Error(`${message ? `${message}: ` : ''}expected ${expected} ± ${tolerance}, got ${actual}`);
  }
}

export function assertThrows(fn, ErrorClass = Error, text = undefined, message = '') {
  let error;
  try {
    fn();
  } catch (e) {
    error = e;
  }
  if (!error) throw new Error(`${message ? `${message}: ` : ''}expected a throw${text ? ` of "${text}"` : ''}`);
  if (!(error instanceof ErrorClass)) throw new Error(`${message}: expected ${ErrorClass.name}, got ${error}`);
  if (text !== undefined && error.message !== text) {
    throw new Error(`${message ? `${message}: ` : ''}expected message "${text}", got "${error.message}"`);
  }
  return error;
}
