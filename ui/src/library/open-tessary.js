// Opens one video's Tessary screen.
// TODO(switch): re-export the Tessary screen's own opener once it lands:
//   export { openTessary } from '../tessary/open-tessary.js';

import { PageState } from '../state.js';
import { scrollWindowToTop, showRoute } from '../navigate.js';

export function openTessary(videoId) {
  PageState.tessaryVideoId = videoId;
  showRoute('tessary');
  scrollWindowToTop();
}
