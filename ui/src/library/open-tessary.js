// Opens the Tessary of one library video: the selection, the route, a render, and the
// window at the top once the new screen has been laid out.

import { PageState } from '../common/state.js';
import { showRoute, scrollToTop } from '../common/navigation.js';

export function openTessary(videoId) {
  PageState.tessaryVideoId = videoId;
  showRoute('tessary');
  scrollToTop();
}
