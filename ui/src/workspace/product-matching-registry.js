// The workspace's automatic product image choice, keyed by production_guide_id.

import { onSignOut } from '../common/account-session.js';

// Running automatic product suggestion runs of the workspace.
export const productMatchRuns = new Map();
// Guides whose product image review is open; matching waits while the user reviews.
export const openProductReviews = new Set();
onSignOut(() => {
  productMatchRuns.clear();
  openProductReviews.clear();
});
