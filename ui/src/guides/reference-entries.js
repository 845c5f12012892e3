// The reference entries of a guide's `references` tree: every object that names an
// image by local path, production-media asset or generation job.

const isObject = (value) => value !== null && typeof value === 'object';

export function isReferenceEntry(value) {
  return isObject(value) && !Array.isArray(value) && Boolean(value.path || value.asset_uuid || value.job_uuid);
}

// Depth first, in property order; entries nested inside entries are visited too.
export function walkReferenceEntries(tree, visit) {
  if (!isObject(tree)) return;
  if (isReferenceEntry(tree)) visit(tree);
  for (const value of Object.values(tree)) {
    if (isObject(value)) walkReferenceEntries(value, visit);
  }
}

// Local paths never leave this computer: they are rebuilt from production media on read.
export function stripLocalPaths(tree) {
  walkReferenceEntries(tree, (entry) => {
    delete entry.path;
  });
  return tree;
}

const historyKey = (entry) => entry.asset_uuid || entry.path;

// Keeps a replaced reference so the user can go back to it; one history entry per image.
export function rememberPreviousReference(guide, kind, entry) {
  if (!entry || (!entry.path && !entry.asset_uuid)) return;
  if (!isObject(guide.references)) guide.references = {};
  const references = guide.references;
  if (!Array.isArray(references.history)) references.history = [];
  const key = historyKey(entry);
  if (references.history.some((item) => item && historyKey(item) === key)) return;
  references.history.push({ ...structuredClone(entry), kind });
}
