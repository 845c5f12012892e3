// The HeyGen guides' running preparations, keyed by production_guide_id, for the views that
// must find the work a guide has in flight.

import { onSignOut } from '../common/account-session.js';

// The guide objects whose automatic visual preparation runs in this page.
export const autoPreparingGuides = new Map();
// The create-flow HeyGen preparation controllers (one per guide).
export const guidePreparations = new Map();
onSignOut(() => {
  autoPreparingGuides.clear();
  guidePreparations.clear();
});
