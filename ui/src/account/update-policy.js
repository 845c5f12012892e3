// Whether the service offers a newer release, and whether installing it is required.

import { APPROVED_DOWNLOAD_HOSTS } from '../common/web-host.js';

const VERSION = /^(\d+)\.(\d+)\.(\d+)$/;

// 1 when a is newer, -1 when older, 0 when equal; null unless both are three dotted numbers.
export function compareVersions(a, b) {
  const left = VERSION.exec(String(a));
  const right = VERSION.exec(String(b));
  if (!left || !right) return null;
  for (let part = 1; part <= 3; part += 1) {
    const x = BigInt(left[part]);
    const y = BigInt(right[part]);
    if (x !== y) return x > y ? 1 : -1;
  }
  return 0;
}

// The notice {version, url, required} an answer of desktop_update_policy calls for, or null.
export function evaluateUpdatePolicy(answer, approvedHosts = APPROVED_DOWNLOAD_HOSTS) {
  if (!answer || typeof answer !== 'object' || answer.ok !== true) return null;
  const { policy, current_release: release } = answer;
  if (!policy || typeof policy !== 'object' || !release || typeof release !== 'object') return null;
  if (release.version !== policy.current_version) return null;
  if (compareVersions(policy.current_version, answer.installed_version) !== 1) return null;
  let url;
  try {
    url = new URL(String(release.download_url));
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' || !approvedHosts.includes(url.hostname)) return null;
  const required =
    policy.force_update === true &&
    compareVersions(answer.installed_version, policy.minimum_supported_version) === -1;
  if (!required && policy.recommended_update !== true) return null;
  return { version: release.version, url: url.href, required };
}
