// The destinations a Blueprint can be turned into a guide for, and the versions of one
// Blueprint and destination. A destination key is "self_shoot" or a platform key.

import { parseStoredTime } from '../library/stored-time.js';

const NAMES = {
  self_shoot: 'Record Myself', heygen: 'HeyGen', capcut: 'CapCut', arcads: 'Arcads.ai', synthesia: 'Synthesia', invideo: 'InVideo AI',
};

// Only these two can be created; the others are shown as coming soon.
export const CREATABLE_DESTINATIONS = ['self_shoot', 'capcut'];

export function destinationName(key) {
  return Object.prototype.hasOwnProperty.call(NAMES, key) ? NAMES[key] : String(key ?? '');
}

export function destinationFields(key) {
  return key === 'self_shoot'
    ? { guideType: 'self_shoot', platformKey: null }
    : { guideType: 'ai_platform', platformKey: key };
}

// The destination key of a guide type and platform key.
export function destinationKey(guideType, platformKey) {
  return guideType === 'self_shoot' ? 'self_shoot' : platformKey;
}

function sameDestination(guide, blueprintId, guideType, platformKey) {
  return Boolean(guide) && guide.blueprint_id === blueprintId && guide.guide_type === guideType
    && (guide.platform_key ?? null) === (platformKey ?? null);
}

// Newest first; an unreadable time counts as 0. The first is the latest version.
export function guideVersions(guides, blueprintId, key) {
  const { guideType, platformKey } = destinationFields(key);
  return (Array.isArray(guides) ? guides : [])
    .filter((guide) => sameDestination(guide, blueprintId, guideType, platformKey))
    .sort((a, b) => parseStoredTime(b.created_at) - parseStoredTime(a.created_at));
}

// The number a versions row shows: the stored one, else the guide's place among its
// Blueprint and destination, oldest first, at least 1.
export function versionNumberOf(guide, guides) {
  if (guide && guide.version_number !== null && guide.version_number !== undefined) return guide.version_number;
  const oldestFirst = (Array.isArray(guides) ? guides : [])
    .filter((item) => sameDestination(item, guide.blueprint_id, guide.guide_type, guide.platform_key))
    .sort((a, b) => parseStoredTime(a.created_at) - parseStoredTime(b.created_at));
  return Math.max(1, oldestFirst.indexOf(guide) + 1);
}
