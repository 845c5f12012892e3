// Tessaries made on the service's web site arrive in the local library at sign-in.

import { PageState } from './common/state.js';
import { importWebTessary, listWebTessarys } from './api/tessary.js';
import { listLocalVideos } from './api/library.js';

export async function importWebTessarys(state = PageState) {
  try {
    const items = await listWebTessarys();
    let imported = 0;
    for (const item of items) {
      if (await importWebTessary(item)) imported += 1;
    }
    if (imported > 0) state.videos = await listLocalVideos();
  } catch (error) {
    console.error('Web Tessary import skipped', error);
  }
}
