// The chain of work (Tessary → Blueprints → Production Guides) read from the local lists.

import { parseStoredTime } from './stored-time.js';

export const PLATFORM_NAMES = { capcut: 'CapCut', heygen: 'HeyGen', invideo: 'InVideo AI', arcads: 'Arcads.ai', synthesia: 'Synthesia' };

// A record's source ids (as texts, empty dropped, first of repeats kept, with their position in
// the stored list) and names.
export function recordSources(record) {
  const ids = [];
  const positions = [];
  const rawIds = record && Array.isArray(record.source_video_ids) ? record.source_video_ids : [];
  rawIds.forEach((value, position) => {
    if (value === null || value === undefined) return;
    const id = String(value);
    if (id === '' || ids.includes(id)) return;
    ids.push(id);
    positions.push(position);
  });
  const names = record && Array.isArray(record.source_video_names) ? record.source_video_names : [];
  return { ids, positions, names, count: ids.length > 0 ? ids.length : names.length };
}

function timeKey(record) {
  const ms = parseStoredTime(record && record.created_at);
  return ms || -Infinity;
}

function versionKey(record) {
  const value = Number(record && record.version_number);
  return Number.isFinite(value) ? value : 0;
}

export function sortNewestFirst(records) {
  return [...records].sort((a, b) => timeKey(b) - timeKey(a) || versionKey(b) - versionKey(a));
}

// The first record of each blueprint_id, so many guides find their Blueprints in one pass.
export function blueprintsById(blueprints) {
  const byId = new Map();
  for (const item of Array.isArray(blueprints) ? blueprints : []) {
    if (item && !byId.has(item.blueprint_id)) byId.set(item.blueprint_id, item);
  }
  return byId;
}

// The Blueprint behind a guide: the local record over the copy the guide carries. `byId` (from
// blueprintsById over the same list) replaces the search of the list.
export function resolveGuideBlueprint(guide, blueprints, byId = null) {
  const carried = guide && guide._blueprint_record && typeof guide._blueprint_record === 'object' ? guide._blueprint_record : null;
  let local;
  if (guide && guide.blueprint_id) {
    local = byId ? byId.get(guide.blueprint_id) : (blueprints || []).find((item) => item && item.blueprint_id === guide.blueprint_id);
  }
  if (!local) return carried;
  const merged = { ...(carried || {}), ...local };
  const own = recordSources(local);
  if (own.ids.length === 0 && own.names.length === 0) {
    merged.source_video_ids = carried ? carried.source_video_ids : undefined;
    merged.source_video_names = carried ? carried.source_video_names : undefined;
  }
  return merged;
}

// One guide per production_guide_id, a later duplicate replacing the earlier one in its place.
export function distinctGuides(guides) {
  const byId = new Map();
  for (const guide of Array.isArray(guides) ? guides : []) {
    if (!guide || !guide.production_guide_id) continue;
    byId.set(guide.production_guide_id, guide);
  }
  return [...byId.values()];
}

// Guides of one destination, in order of first appearance, each with its newest guide.
export function guideGroups(guides) {
  const groups = new Map();
  for (const guide of guides) {
    const key = `${guide.guide_type ?? ''}\u0000${guide.platform_key ?? ''}`;
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(guide);
  }
  return [...groups.values()].map((members) => ({ latest: sortNewestFirst(members)[0], versions: members.length }));
}

export function workPlatformLabel(guide) {
  if (guide.guide_type === 'self_shoot') return 'Record Myself';
  if (guide.platform_name) return String(guide.platform_name);
  return PLATFORM_NAMES[guide.platform_key] || 'Production Guide';
}

export function countPhrase(count, word) {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

function finishWork(rows) {
  const ordered = sortNewestFirst([...rows.values()].map((row) => ({ ...row, created_at: row.record.created_at, version_number: row.record.version_number })))
    .map((row) => ({ record: row.record, available: row.available, groups: guideGroups(row.guides) }));
  return {
    rows: ordered,
    blueprintCount: ordered.length,
    guideCount: ordered.reduce((total, row) => total + row.groups.length, 0),
  };
}

// The work made from every Tessary at once, each guide's Blueprint resolved once, so a list of
// many videos costs one pass over the Blueprints and guides. Answers videoId -> work: the
// Blueprints (with their guides) made from that Tessary, newest first, and the totals.
export function tessaryWorkIndex(blueprints, guides) {
  const list = Array.isArray(blueprints) ? blueprints : [];
  const local = new Set(list.filter((item) => item && item.blueprint_id).map((item) => item.blueprint_id));
  const byId = blueprintsById(list);
  const byVideo = new Map();
  const rowsOf = (videoId) => {
    if (!byVideo.has(videoId)) byVideo.set(videoId, new Map());
    return byVideo.get(videoId);
  };
  for (const blueprint of list) {
    if (!blueprint || !blueprint.blueprint_id) continue;
    for (const videoId of recordSources(blueprint).ids) {
      const rows = rowsOf(videoId);
      if (!rows.has(blueprint.blueprint_id)) rows.set(blueprint.blueprint_id, { record: blueprint, available: true, guides: [] });
    }
  }
  for (const guide of distinctGuides(guides)) {
    const blueprint = resolveGuideBlueprint(guide, list, byId);
    if (!blueprint || !blueprint.blueprint_id) continue;
    for (const videoId of recordSources(blueprint).ids) {
      const rows = rowsOf(videoId);
      let row = rows.get(blueprint.blueprint_id);
      if (!row) {
        row = { record: blueprint, available: local.has(guide.blueprint_id), guides: [] };
        rows.set(blueprint.blueprint_id, row);
      }
      row.guides.push(guide);
    }
  }
  const done = new Map();
  return (videoId) => {
    if (!done.has(videoId)) done.set(videoId, finishWork(byVideo.get(videoId) || new Map()));
    return done.get(videoId);
  };
}

export function tessaryWork(videoId, blueprints, guides) {
  return tessaryWorkIndex(blueprints, guides)(videoId);
}
