import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount } from './harness.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

async function shell(viewport, route) {
  const session = await harness.open({ native: new NativeDouble(signedInAccount()), viewport });
  await session.page.waitForSelector('.app-shell');
  if (route) await session.page.click(`.sidebar [data-route="${route}"]`);
  await session.page.evaluate(() => document.fonts.ready);
  return session;
}

const layout = (page) => page.evaluate(() => {
  const sidebar = document.querySelector('.sidebar').getBoundingClientRect();
  const content = getComputedStyle(document.querySelector('.content'));
  return { sidebar: sidebar.width, padding: content.padding, height: sidebar.height };
});

test('the sidebar and content padding follow the 1050px breakpoint', async () => {
  const cases = [
    { viewport: { width: 1280, height: 820 }, sidebar: 220, padding: '24px 28px 40px' },
    { viewport: { width: 1060, height: 820 }, sidebar: 220, padding: '24px 28px 40px' },
    { viewport: { width: 1040, height: 820 }, sidebar: 200, padding: '20px' },
    { viewport: { width: 900, height: 650 }, sidebar: 200, padding: '20px' },
  ];
  for (const { viewport, sidebar, padding } of cases) {
    const { page, context } = await shell(viewport, 'settings');
    const measured = await layout(page);
    assert.equal(measured.sidebar, sidebar, `${viewport.width}px`);
    assert.equal(measured.padding, padding, `${viewport.width}px`);
    assert.equal(measured.height, viewport.height, 'the sidebar is exactly the window height');
    await context.close();
  }
});

test('hidden wins over any display rule and status kinds only change colours', async () => {
  const { page, context } = await shell({ width: 1280, height: 820 }, 'help');
  const result = await page.evaluate(() => {
    const page = document.querySelector('#page');
    page.insertAdjacentHTML('beforeend', '<div class="grid hidden" id="g"></div><div id="s" class="status error">Text</div>');
    const s = document.querySelector('#s');
    const error = getComputedStyle(s);
    const before = { color: error.color, background: error.backgroundColor, padding: error.padding, radius: error.borderRadius };
    s.className = 'status success';
    const success = getComputedStyle(s);
    return {
      hidden: getComputedStyle(document.querySelector('#g')).display,
      before,
      after: { color: success.color, background: success.backgroundColor, padding: success.padding, radius: success.borderRadius },
    };
  });
  assert.equal(result.hidden, 'none');
  assert.deepEqual(result.before, { color: 'rgb(180, 35, 24)', background: 'rgb(254, 243, 242)', padding: '10px 12px', radius: '3px' });
  assert.deepEqual(result.after, { color: 'rgb(2, 122, 72)', background: 'rgb(236, 253, 243)', padding: '10px 12px', radius: '3px' });
  await context.close();
});
