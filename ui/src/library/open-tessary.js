// Opens one video's Tessary screen.
// TODO(switch): re-export the Tessary screen's own opener once it lands:
//   export { openTessary } from '../tessary/open-tessary.js';

import { PageState } from '../state.js';
import { scrollToTop, showRoute } from '../navigation.js';

export function openTessary(videoId) {
  PageState.tessaryVideoId = videoId;
  showRoute('tessary');
  scrollToTop();
}
