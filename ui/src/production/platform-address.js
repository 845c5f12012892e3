// The web address a guide's "Open" button opens: the guide body's own, else the platform's
// web app on a host the native link opener approves.

const PLATFORM_ADDRESSES = {
  heygen: 'https://app.heygen.com/',
  capcut: 'https://www.capcut.com/tools/ai-video-generator',
  arcads: 'https://app.arcads.ai/',
  synthesia: 'https://app.synthesia.io/',
  invideo: 'https://ai.invideo.io/',
};

export function guidePlatformAddress(guide) {
  const body = guide && guide.guide && typeof guide.guide === 'object' ? guide.guide : {};
  const own = typeof body.platform_url === 'string' ? body.platform_url.trim() : '';
  if (own !== '') return own;
  const key = guide && guide.platform_key;
  return Object.prototype.hasOwnProperty.call(PLATFORM_ADDRESSES, key) ? PLATFORM_ADDRESSES[key] : '';
}
