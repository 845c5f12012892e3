// Re-renders the library only while it is the screen shown: work that ends after the user
// moved on leaves the other screen alone.

import { PageState } from '../common/state.js';
import { renderCurrentRoute } from '../common/navigation.js';

export function rerenderLibraryIfShown() {
  if (PageState.route === 'library') renderCurrentRoute();
}
