// Runs the shared scene fixture table (shared-cases.json) against a set of functions and
// gives each case's answer as plain JSON, so that node, Deno and the window's JavaScriptCore
// can be held to the same expectations. No platform APIs: it runs in all three.

function substitute(value, word) {
  if (value === '$word') return word;
  if (Array.isArray(value)) return value.map((item) => substitute(item, word));
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, substitute(item, word)]));
  }
  return value;
}

function project(value, fields) {
  if (!fields) return value;
  const pick = (item) => Object.fromEntries(fields.map((field) => [field, item?.[field]]));
  return Array.isArray(value) ? value.map(pick) : pick(value);
}

/** One entry per run: a case, or a case per word of its `words`. */
export function runs(table) {
  const out = [];
  for (const entry of table.cases) {
    if (Array.isArray(entry.words)) {
      for (const word of entry.words) out.push({ ...entry, name: `${entry.name}: ${word}`, args: substitute(entry.args, word) });
    } else {
      out.push(entry);
    }
  }
  return out;
}

/** Each run's answer: {name, value} (the fields the case names) or {name, error}. */
export function answerAll(fns, table) {
  return runs(table).map((entry) => {
    try {
      const value = fns[entry.fn](...entry.args.map((arg) => JSON.parse(JSON.stringify(arg))));
      return { name: entry.name, value: JSON.parse(JSON.stringify(project(value, entry.pick))) };
    } catch (error) {
      return { name: entry.name, error: error instanceof Error ? error.message : String(error) };
    }
  });
}

/** What each run must answer, in the same form. */
export function expectedAll(table) {
  return runs(table).map((entry) => ('error' in entry
    ? { name: entry.name, error: entry.error }
    : { name: entry.name, value: entry.expected }));
}
