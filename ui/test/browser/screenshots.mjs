// Screens of the page at the window's sizes, for a person to look at (not a test): the sign-in
// card and its code step, the shell at home and in settings and help at the layout's breakpoint
// sizes, and the required-update notice. Run through scripts/screenshots; the files go to
// KV_SCREENSHOT_DIR or a folder in the temp folder, which it prints.
import { join } from 'node:path';
import { startHarness, NativeDouble, signedInAccount, screenshotDir } from './harness.js';
import { nearestFrame, tessaryVideo } from './tessary-fixture.js';

const shots = screenshotDir();
const harness = await startHarness();

async function shot(page, name) {
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: join(shots, `${name}.png`) });
}

async function shell(viewport, route) {
  const session = await harness.open({ native: new NativeDouble(signedInAccount()), viewport });
  await session.page.waitForSelector('.app-shell');
  if (route) await session.page.click(`.sidebar [data-route="${route}"]`);
  return session;
}

try {
  const signedOut = new NativeDouble({ restore_session: { authenticated: false }, send_login_code: {} });
  for (const viewport of [{ width: 1280, height: 820 }, { width: 900, height: 650 }]) {
    const size = `${viewport.width}x${viewport.height}`;
    const { page, context } = await harness.open({ native: signedOut, viewport });
    await page.waitForSelector('#login-email');
    await shot(page, `sign-in-${size}`);
    await page.click('#auth-create-tab');
    await page.fill('#login-email', 'ana@example.com');
    await page.click('#send-code');
    await page.waitForSelector('#login-step-code:not(.hidden)');
    await shot(page, `sign-in-code-${size}`);
    await context.close();
  }
  for (const [viewport, route] of [
    [{ width: 1280, height: 820 }, null], [{ width: 1280, height: 820 }, 'help'],
    [{ width: 1280, height: 820 }, 'settings'], [{ width: 1060, height: 820 }, 'settings'],
    [{ width: 1040, height: 820 }, 'settings'], [{ width: 900, height: 650 }, 'settings'],
  ]) {
    const { page, context } = await shell(viewport, route);
    await shot(page, `${route ?? 'home'}-${viewport.width}x${viewport.height}`);
    await context.close();
  }
  // The Tessary screen just inside its layout's breakpoints: the top, then the scene list and the
  // evidence sections opened.
  const video = tessaryVideo();
  for (const width of [1280, 1250, 1200, 1100, 1050, 780, 760, 620, 600]) {
    const native = new NativeDouble(signedInAccount({
      list_local_videos: [video],
      nearest_frame_data_url: ({ timeSeconds }) => nearestFrame(video, timeSeconds),
    }));
    const { page, context } = await harness.open({ native, viewport: { width, height: 820 } });
    await page.waitForSelector('.app-shell');
    await page.evaluate(() => {
      const button = document.createElement('button');
      button.setAttribute('data-work-tessary', 'vid-1');
      document.getElementById('page').appendChild(button);
      button.click();
    });
    await page.waitForFunction(() => [...document.querySelectorAll('img[data-frame-time]')].every((img) => img.src));
    await shot(page, `tessary-${width}x820`);
    await page.click('[data-expand-all]');
    for (const section of ['shots', 'hook', 'structure', 'visual', 'works']) {
      await page.$eval(`#tessary-${section}`, (element) => element.scrollIntoView({ block: 'start' }));
      await shot(page, `tessary-${section}-${width}x820`);
    }
    await context.close();
  }
  const update = await harness.open({
    native: new NativeDouble(signedInAccount({
      desktop_update_policy: {
        ok: true, installed_version: '0.2.3',
        policy: { current_version: '0.3.0', minimum_supported_version: '0.3.0', force_update: true, recommended_update: false },
        current_release: { version: '0.3.0', download_url: 'https://kelvaro.ai/download' },
      },
    })),
  });
  await update.page.waitForSelector('.kv-update-backdrop');
  await shot(update.page, 'update-required-1280x820');
  await update.context.close();
} finally {
  await harness.close();
}
console.log(shots);
