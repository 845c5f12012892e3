import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, waitFor } from './harness.js';
import { loadModules } from './modules.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const MODULES = ['src/common/ask-choice.js', 'src/common/media-modal.js', 'src/common/action-error.js'];

async function openBlank() {
  const opened = await harness.open({ native: new NativeDouble({ restore_session: { authenticated: false } }) });
  await opened.page.waitForSelector('#login-email');
  await loadModules(opened.page, MODULES);
  await opened.page.evaluate(() => {
    const opener = document.createElement('button');
    opener.id = 'opener';
    opener.textContent = 'Open';
    document.body.appendChild(opener);
    opener.focus();
  });
  return opened;
}

test('the choice dialog focuses its first choice, wraps Tab, and gives the focus back', async () => {
  const { page, context } = await openBlank();
  try {
    await page.evaluate(() => {
      window.__answer = window.__kv.askChoice({
        title: '<img src=x onerror=alert(1)>',
        body: '<p>Pick one</p>',
        choices: [{ value: 'a', label: 'First', primary: true }, { value: 'b', label: 'Second' }],
      });
    });
    const dialog = page.locator('.sw-choice-overlay section[role="dialog"][aria-modal="true"]');
    await dialog.waitFor();
    assert.equal(await page.locator('.sw-choice-overlay img').count(), 0, 'the title is text');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'First');
    assert.match(await page.locator('.sw-choice-overlay .btn-primary').textContent(), /First/);
    const labelledBy = await dialog.getAttribute('aria-labelledby');
    assert.equal(await page.locator(`#${labelledBy}`).textContent(), '<img src=x onerror=alert(1)>');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Second');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Close');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Second');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => window.__answer), null);
    assert.equal(await page.locator('.sw-choice-overlay').count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'opener');

    // A choice answers its value; the backdrop answers null; each dialog answers once.
    await page.evaluate(() => {
      window.__answer = window.__kv.askChoice({ title: 'T', choices: [{ value: 'keep', label: 'Keep' }] });
    });
    await page.click('.sw-choice-overlay [data-choice-index="0"]');
    assert.equal(await page.evaluate(() => window.__answer), 'keep');
    await page.evaluate(() => {
      window.__answer = window.__kv.askChoice({ title: 'T', body: '<video></video>', choices: [{ value: 'x', label: 'X' }] });
    });
    await page.mouse.click(5, 5);
    assert.equal(await page.evaluate(() => window.__answer), null);
    assert.equal(await page.locator('.sw-choice-overlay').count(), 0);
  } finally {
    await context.close();
  }
});

test('the media dialog shell moves its primary button to the footer as Save and shows errors on top', async () => {
  const { page, context } = await openBlank();
  try {
    await page.evaluate(() => {
      window.__dialog = window.__kv.openMediaModal('Upload <b>images</b>', '<p>Body</p><button type="button" class="btn btn-primary">Continue</button>');
    });
    const dialog = page.locator('.production-prep-overlay .production-prep-modal.kv-media-modal[role="dialog"]');
    await dialog.waitFor();
    assert.equal(await dialog.locator('h2').textContent(), 'Upload <b>images</b>');
    assert.equal(await dialog.locator('.kv-modal-buttons .btn-primary').textContent(), 'Save');
    assert.equal(await dialog.locator('.prep-body .btn-primary').count(), 0);

    await page.evaluate(() => window.__kv.showModalError(window.__dialog, 'Error: KV credits <script>x</script>'));
    const status = dialog.locator('.prep-body > .kv-modal-status:first-child');
    assert.equal(await status.getAttribute('role'), 'alert');
    assert.match(await status.locator('strong').textContent(), /^⚠ Credits need attention$/);
    assert.equal(await status.locator('details pre').textContent(), 'KV credits <script>x</script>');
    assert.equal(await status.locator('details').getAttribute('open'), null, 'details start collapsed');
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('kv-action-error')), true);

    await dialog.locator('.prep-close[aria-label="Close"]').click();
    assert.equal(await page.locator('.production-prep-overlay').count(), 0);

    const notice = await page.evaluate(() => {
      window.__kv.showMediaActivity('One');
      const element = window.__kv.showMediaActivity('<i>Two</i>');
      return { count: document.querySelectorAll('#kv-media-activity').length, text: element.querySelector('[data-kv-activity-text]').textContent, live: element.getAttribute('aria-live'), role: element.getAttribute('role') };
    });
    assert.deepEqual(notice, { count: 1, text: '<i>Two</i>', live: 'polite', role: 'status' });
  } finally {
    await context.close();
  }
});

test('the account picker lists matching pages, stores the chosen options and selects one', async () => {
  const saves = [];
  const native = new NativeDouble({
    restore_session: { authenticated: false },
    account_reference_images: ({ offset }) => (offset === 0
      ? { items: [{ reference_type: 'environment', created_at: 'T1', job_uuid: 'j<1>' }, { reference_type: 'scene', created_at: 'T2', job_uuid: 'j2' }], next_offset: 20 }
      : { items: [{ reference_type: 'avatar_candidates', created_at: 'T3', job_uuid: 'j3' }], next_offset: null }),
    reference_image_job_result: { result: { images: [{ b64_json: 'AAA', index: 4 }, { b64_json: 'BBB' }] } },
    save_production_guide_reference_image: ({ filename }) => `/store/${filename}`,
    local_image_data_url: 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAAABJRU5ErkJggg==',
    save_local_production_guide: ({ guide }) => { saves.push(guide); return { ok: true }; },
    list_local_production_guides: [],
  });
  const opened = await harness.open({ native });
  const { page, context } = opened;
  try {
    await page.waitForSelector('#login-email');
    await loadModules(page, ['src/blueprints/account-reference-picker.js']);
    await page.evaluate(() => {
      window.__guide = { production_guide_id: 'g1', references: {} };
      window.__reopened = 0;
      window.__kv.openAccountReferencePicker(window.__guide, {}, 'master', null, { openImagePreparation: () => { window.__reopened += 1; } });
    });
    await page.waitForSelector('.guide-account-item');
    assert.equal(await page.textContent('#account-ref-title'), 'Reuse Account Visual');
    assert.deepEqual(await page.$$eval('.guide-account-item p', (items) => items.map((item) => item.textContent)), ['T1 · j<1>']);
    await page.click('#account-ref-more');
    await waitFor(() => page.isHidden('#account-ref-more'), 'last page');
    assert.equal(await page.locator('.guide-account-item').count(), 1, 'avatar options are not visual options');
    await page.click('[data-account-review]');
    await page.waitForSelector('[data-account-use="1"]');
    assert.deepEqual(native.callsOf('save_production_guide_reference_image').map((args) => args.filename), ['master_reuse_j<1>_0.jpg', 'master_reuse_j<1>_1.jpg']);
    await waitFor(() => page.evaluate(() => document.querySelector('.guide-account-option img').src.startsWith('data:image/png')), 'pictures filled');
    await page.click('[data-account-use="0"]');
    await waitFor(() => page.evaluate(() => window.__reopened === 1), 'preparation reopened');
    assert.deepEqual(saves.at(-1).references, { master_visual: { job_uuid: 'j<1>', index: 4, path: '/store/master_reuse_j<1>_0.jpg' }, master_choice: 'reuse' });
    assert.equal(await page.locator('.production-prep-overlay').count(), 0);
  } finally {
    await context.close();
  }
});
