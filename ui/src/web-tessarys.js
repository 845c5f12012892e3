// Tessaries made on the service's web site arrive in the local library at sign-in.

import { PageState } from './state.js';
import { invoke } from './native.js';

export async function importWebTessarys(state = PageState) {
  try {
    const answer = await invoke('desktop_web_tessarys', {});
    const items = answer && Array.isArray(answer.items) ? answer.items : [];
    let imported = 0;
    for (const item of items) {
      const result = await invoke('import_web_tessary', { item });
      if (result && result.imported === true) imported += 1;
    }
    if (imported > 0) state.videos = await invoke('list_local_videos', {});
  } catch (error) {
    console.error('Web Tessary import skipped', error);
  }
}
