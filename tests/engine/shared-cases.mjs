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

// The workspace table: a Blueprint (and a revised one) and a workspace go in, the case's steps
// run on the workspace in order, and the answer is the media plan, the units and sections,
// the last step's result and the workspace fields the case names. Arguments "$workspace",
// "$blueprint" and "$revised" stand for those inputs; {"$units": [i, ...]} for the units at
// those positions (of the Blueprint and the workspace as they are at that step). "result"
// true answers the last step's result, "each" every step's.

const UNIT_FIELDS = ['key', 'scene_number', 'section_id', 'text'];
const SECTION_FIELDS = ['section_id', 'script', 'visual_scene_numbers'];
const copy = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));

// Units inside a result are named by their keys; the archive's time only by its form.
function plain(value) {
  if (Array.isArray(value)) return value.map((item) => (item && typeof item === 'object' && 'segment_id' in item && 'key' in item ? item.key : plain(item)));
  if (value && typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, plain(item)]));
  return value;
}

function workspaceField(workspace, field) {
  const value = copy(workspace[field]);
  if (field === 'script_revision_archive' && Array.isArray(value)) {
    return value.map((entry) => ({ ...entry, at: /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z$/.test(entry.at) ? 'time' : entry.at }));
  }
  return value;
}

export function answerWorkspaceCases(fns, table) {
  return table.cases.map((entry) => {
    const input = copy({ workspace: entry.workspace ?? {}, blueprint: entry.blueprint ?? {}, revised: entry.revised ?? null });
    const { workspace, blueprint } = input;
    const current = input.revised ?? blueprint;
    const answer = { name: entry.name };
    const resolve = (arg) => {
      if (arg === '$workspace') return workspace;
      if (arg === '$blueprint') return blueprint;
      if (arg === '$revised') return input.revised;
      if (arg && typeof arg === 'object' && Array.isArray(arg.$units)) {
        const units = fns.sceneSpeechUnits(blueprint, workspace);
        return arg.$units.map((index) => units[index]);
      }
      return copy(arg);
    };
    try {
      const results = [];
      for (const step of entry.steps ?? []) results.push(fns[step.fn](...step.args.map(resolve)));
      if (entry.result === 'each') answer.result = plain(copy(results));
      else if (entry.result) answer.result = plain(copy(results.at(-1)));
    } catch (error) {
      answer.error = error instanceof Error ? error.message : String(error);
    }
    answer.plan = copy(fns.canonicalSceneInputs(workspace));
    if (entry.units) answer.units = copy(fns.sceneSpeechUnits(current, workspace)).map((unit) => Object.fromEntries(UNIT_FIELDS.map((f) => [f, unit[f]])));
    if (entry.sections) answer.sections = copy(fns.blueprintRecordingSections(current)).map((section) => Object.fromEntries(SECTION_FIELDS.map((f) => [f, section[f]])));
    for (const field of entry.fields ?? []) answer[field] = workspaceField(workspace, field);
    return answer;
  });
}

/** What each workspace case must answer, in the same form. */
export function expectedWorkspaceCases(table) {
  return table.cases.map((entry) => ({ name: entry.name, ...entry.expected }));
}
