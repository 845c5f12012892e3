// The scene build detail and the workspace panels laid out by the page's style sheet in a
// real page: the pieces show side by side at the window's width, hidden state stays hidden,
// and nothing spills out of its column.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble } from './harness.js';
import { loadModules } from './modules.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const MODULES = ['test/unit/scene-card-fixtures.js', 'src/workspace/build-detail.js', 'src/workspace/avatar-panel.js', 'src/workspace/speaker-audio-panel.js'];

async function openWithDetails() {
  const opened = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }) });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, MODULES);
  await opened.page.evaluate(() => {
    const kv = window.__kv;
    const self = kv.selfShootModel();
    const ai = kv.aiModel({ scene_workspace: { version: 1, avatar_setup: { host: { mode: 'create' } } } });
    const box = document.createElement('div');
    box.id = 'workspace';
    box.className = 'sw-workspace';
    box.style.cssText = 'width: 1000px; --guide-ratio: 9 / 16;';
    box.innerHTML = kv.renderBuildDetail(kv.sceneOf(self, 2), self)
      + kv.renderBuildDetail(kv.sceneOf(ai, 2), ai)
      + kv.renderAvatarSetup(ai)
      + kv.renderSpeakerAudioPanel(ai);
    document.body.replaceChildren(box);
  });
  return opened;
}

test('the build details and panels lay out inside the workspace', async () => {
  const { page, context, pageErrors } = await openWithDetails();
  try {
    const layout = await page.evaluate(() => {
      const root = document.getElementById('workspace');
      const box = (el) => el.getBoundingClientRect();
      // A closed disclosure keeps its content's boxes but skips drawing them.
      const shown = (el) => Boolean(el) && el.checkVisibility();
      const ai = root.querySelector('[data-sw-detail="2"][data-scene-role="broll"]');
      const visual = box(ai.querySelector('.sw-visual-column'));
      const script = box(ai.querySelector('.sw-script-column'));
      const preview = box(ai.querySelector('.sw-scene-preview'));
      // Wider than the workspace means something spills out sideways.
      const overflowing = [...root.querySelectorAll('*')]
        .filter((el) => shown(el) && box(el).right > box(root).right + 0.5)
        .map((el) => el.outerHTML.slice(0, 80));
      return {
        overflowing,
        columnsSideBySide: Math.abs(visual.top - script.top) < 1 && script.left >= visual.right,
        previewRatio: Math.round((preview.width / preview.height) * 100) / 100,
        hiddenState: shown(root.querySelector('.ss-state')) || shown(root.querySelector('[data-sw-detail="2"] .ss-state [data-sw-next-task]')),
        moreClosed: !shown(root.querySelector('[data-sw-shot-details="2"]')),
        textButtonLooksLikeLink: getComputedStyle(root.querySelector('.sw-text-button')).textDecorationLine,
        avatarCard: shown(root.querySelector('[data-sw-avatar-card="host"]')),
        speakerCard: shown(root.querySelector('.sw-voice-card')),
      };
    });
    assert.deepEqual(layout.overflowing, []);
    assert.equal(layout.columnsSideBySide, true);
    assert.equal(layout.previewRatio, 0.56);
    assert.equal(layout.hiddenState, false, 'the self-shoot card keeps its state block out of sight');
    assert.equal(layout.moreClosed, true);
    assert.equal(layout.textButtonLooksLikeLink, 'underline');
    assert.deepEqual([layout.avatarCard, layout.speakerCard], [true, true]);

    // Opening "More" shows the shot instructions and keeps everything inside.
    await page.locator('[data-sw-more="2"] > summary').first().click();
    await page.locator('[data-sw-more="2"] > summary').nth(1).click();
    const opened = await page.evaluate(() => {
      const root = document.getElementById('workspace');
      const right = root.getBoundingClientRect().right;
      return {
        shot: [...root.querySelectorAll('[data-sw-shot-details="2"]')].map((el) => el.checkVisibility()),
        overflowing: [...root.querySelectorAll('*')]
          .filter((el) => el.checkVisibility() && el.getBoundingClientRect().right > right + 0.5)
          .map((el) => el.outerHTML.slice(0, 80)),
      };
    });
    assert.deepEqual(opened.shot, [true, true]);
    assert.deepEqual(opened.overflowing, []);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});
