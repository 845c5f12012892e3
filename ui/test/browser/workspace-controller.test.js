// The scene workspace controller's own parts of the page on small fixtures: the CapCut
// hand-off summary, the saved-status check, and the checks before scene images are made.

import test, { before, afterEach, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, NativeDouble, signedInAccount, waitFor } from './harness.js';
import { loadModules } from './modules.js';

let harness;
before(async () => { harness = await startHarness(); });
afterEach(() => harness.endTest());
after(async () => { await harness.close(); });

const MODULES = [
  'src/workspace/handoff-summary.js',
  'src/workspace/finish-job-actions.js',
  'src/workspace/workspace-references-generate.js',
  'src/scene/shared-scene.js',
];

async function openFixture(handlers = {}) {
  const native = new NativeDouble({
    restore_session: { authenticated: false },
    save_local_production_guide: null,
    list_local_production_guides: [],
    ...handlers,
  });
  const session = await harness.open({ native });
  await session.page.waitForSelector('#login-email');
  await loadModules(session.page, MODULES);
  return session;
}

// A stand-in for the mounted page: its scope with the finish actions, strip and details.
const PAGE = `<div class="sw-shell" id="scope">
  <button data-sw-timeline-scene="1">1</button><button data-sw-timeline-scene="2">2</button><button data-sw-timeline-scene="3">3</button>
  <div data-sw-detail="1"></div><div data-sw-detail="2"></div><div data-sw-detail="3"></div>
  <div data-sw-finish-actions><button id="capcut-send">Send</button></div>
  <div data-sw-status></div>
</div>`;

test('the hand-off summary counts the scene visuals, names each scene and leads back to it', async () => {
  const { page, context, pageErrors } = await openFixture();
  try {
    const summary = await page.evaluate((markup) => {
      document.getElementById('app').innerHTML = markup;
      const scope = document.getElementById('scope');
      window.__log = [];
      for (const strip of scope.querySelectorAll('[data-sw-timeline-scene]')) {
        strip.addEventListener('click', () => window.__log.push(`strip ${strip.getAttribute('data-sw-timeline-scene')}`));
      }
      for (const detail of scope.querySelectorAll('[data-sw-detail]')) {
        detail.scrollIntoView = () => window.__log.push(`scroll ${detail.getAttribute('data-sw-detail')}`);
      }
      const handle = {
        scope,
        slot: (name) => scope.querySelector(`[data-sw-${name}]`),
        panel: (name) => window.__log.push(`panel ${name}`),
      };
      const model = {
        inputs: { assets: {} },
        scenes: [
          { number: 1, title: 'Hook <b>now</b>', role: 'creator', asset: { asset_uuid: 'v1', has_video: true } },
          { number: 2, title: 'Product', role: 'graphic', reference: { path: '/r2.jpg' } },
          { number: 3, title: 'Close', role: 'broll', actual: { placeholder: 'PLACEHOLDER 3' } },
        ],
      };
      window.__kv.insertHandoffSummary(handle, model, {});
      const first = document.querySelector('.sw-handoff-summary');
      const result = {
        before: first.nextElementSibling?.hasAttribute('data-sw-finish-actions'),
        heading: first.querySelector('h3').textContent,
        line: first.querySelector('p').textContent,
        rows: [...first.querySelectorAll('.sw-handoff-row')].map((row) => [row.querySelector('.sw-handoff-scene').textContent, row.querySelector('.sw-handoff-state').textContent]),
        bold: first.querySelectorAll('b').length,
        included: first.querySelector('details summary').textContent,
      };
      // With a narration assigned, the recordings go with the project.
      const blueprint = { scenes: [{ scene_number: 1, start_seconds: 0, end_seconds: 4 }], audio_timeline: [{ segment_id: 'p1', speaker_id: 'narrator', text: 'Hello there.', start_seconds: 0, end_seconds: 4 }] };
      window.__kv.replaceFullSpeech(model.inputs, 'narrator', { asset_uuid: 'a1', has_audio: true });
      first.remove();
      window.__kv.insertHandoffSummary(handle, model, blueprint);
      result.withSpeech = document.querySelector('.sw-handoff-summary p').textContent;
      return result;
    }, PAGE);
    assert.deepEqual(summary, {
      before: true,
      heading: 'Your video is ready to send',
      line: '2 of 3 scene visuals added. No recordings added yet.',
      rows: [['Scene 1 · Hook <b>now</b>', 'Visual added'], ['Scene 2 · Product', 'Reference image included'], ['Scene 3 · Close', 'Finish this scene in CapCut']],
      bold: 0,
      included: 'What is included?',
      withSpeech: '2 of 3 scene visuals added. Your recordings are included.',
    });
    await page.click('[data-sw-handoff-edit="2"]');
    assert.deepEqual(await page.evaluate(() => window.__log), ['panel timeline', 'strip 2', 'scroll 2']);
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});

test('an unsettled job offers the saved-status check, which records the answer or reports the failure', async () => {
  let answer = { job: { job_uuid: 'j1', status: 'completed' } };
  const { page, context, native } = await openFixture({
    capcut_prep_status: () => {
      if (typeof answer === 'string') throw answer;
      return answer;
    },
  });
  try {
    const offered = await page.evaluate((markup) => {
      document.getElementById('app').innerHTML = markup;
      const actions = document.querySelector('[data-sw-finish-actions]');
      window.__events = [];
      const context = (guide) => ({
        guide,
        refresh: () => window.__events.push('refresh'),
        status: (text) => window.__events.push(`status ${text}`),
      });
      const offers = {};
      for (const status of ['processing', 'prepared', 'settlement_pending', 'refund_pending', 'completed', 'failed', 'queued']) {
        const guide = { production_guide_id: `g-${status}`, platform_key: 'capcut', capcut: { job: { job_uuid: 'j1', status } } };
        const button = window.__kv.addStatusCheck(actions, context(guide));
        offers[status] = Boolean(button);
        button?.remove();
      }
      window.__guide = { production_guide_id: 'g1', platform_key: 'self_shoot', local_media_job: { job_uuid: 'j1', status: 'settlement_pending' } };
      window.__kv.addStatusCheck(actions, context(window.__guide)).id = 'check';
      return offers;
    }, PAGE);
    assert.deepEqual(offered, {
      processing: true, prepared: true, settlement_pending: true, refund_pending: true, completed: false, failed: false, queued: false,
    });
    assert.equal(await page.textContent('#check'), 'Check saved preparation status');

    answer = 'Could not reach Kelvaro.';
    await page.click('#check');
    await page.waitForFunction(() => window.__events.length > 0);
    assert.deepEqual(await page.evaluate(() => [window.__events, document.getElementById('check').disabled]),
      [['status Could not reach Kelvaro.'], false], 'a failure keeps the job and allows another check');
    assert.deepEqual(native.callsOf('save_local_production_guide'), []);

    answer = { job: { job_uuid: 'j1', status: 'completed' } };
    await page.evaluate(() => { window.__events = []; });
    await page.click('#check');
    await page.waitForFunction(() => window.__events.includes('refresh'));
    assert.deepEqual(await page.evaluate(() => [window.__events, window.__guide.local_media_job]), [['refresh'], { job_uuid: 'j1', status: 'completed' }]);
    assert.deepEqual(native.callsOf('save_local_production_guide').map((call) => call.guide.local_media_job), [{ job_uuid: 'j1', status: 'completed' }]);
    assert.deepEqual(native.callsOf('capcut_prep_status'), [{ jobUuid: 'j1' }, { jobUuid: 'j1' }]);
  } finally {
    await context.close();
  }
});

// Scene 1 needs an authentic product photo and the product has none; scene 2 needs none.
const RECORD = {
  blueprint_id: 'b1', job_uuid: 'bj1', product_service_id: 5,
  blueprint: {
    scenes: [
      { scene_number: 1, start_seconds: 0, end_seconds: 3, image_strategy: { method: 'generate', product_photo_required: true } },
      { scene_number: 2, start_seconds: 3, end_seconds: 6, image_strategy: { method: 'generate', product_photo_required: false } },
    ],
  },
};

async function generate(page, numbers, options) {
  return page.evaluate(async ({ record, numbers: wanted, options: extra }) => {
    window.__repaints = 0;
    window.__statuses = [];
    const guide = window.__guide ?? (window.__guide = {
      production_guide_id: 'g1', platform_key: 'capcut', references: {}, scene_workspace: { version: 1 },
    });
    const ctx = {
      guide, record, kind: 'capcut', doc: document,
      model: () => ({ scenes: [{ number: 1, title: 'Bottle', productRequired: true }, { number: 2, title: '<img src=x onerror="window.__hit=1">' }] }),
      repaint: () => { window.__repaints += 1; }, shown: () => true, refresh: () => {},
      save: () => window.__kv.saveProductionGuide?.(guide) ?? Promise.resolve(),
      status: (text) => window.__statuses.push(text), importExisting: async () => null, queuePreparation: () => {}, resume: () => {},
    };
    window.__result = window.__kv.generateReferences(ctx, wanted, false, extra);
    return null;
  }, { record: RECORD, numbers, options });
}

test('scene images wait for their product image, and a declined estimate charges nothing', async () => {
  const { page, context, native } = await openFixture({
    desktop_products: { products_services: [{ id: 5, name: 'Brew', images: [] }] },
    product_image_recommendations_current: { result: null, pending_job: null },
    quote_video_plan: { ok: true, covered: true, required_credits: 4, balance_credits: 240, shortfall_credits: 0 },
  });
  try {
    await generate(page, [1], { automatic: true });
    assert.equal(await page.evaluate(() => window.__result), false);
    const automatic = await page.evaluate(() => window.__guide.scene_workspace.reference_generation);
    assert.deepEqual(automatic, {
      checking: false, running: false, numbers: [1], states: {}, phase: '',
      message: 'Scene 1: select or upload the required product image, then retry.',
    });
    assert.equal(await page.$('.sw-choice-overlay'), null, 'the automatic run only writes the message');

    await generate(page, [1, 99], {});
    await page.waitForSelector('.sw-choice-overlay');
    assert.deepEqual(await page.$$eval('.sw-choice-dialog h2, .sw-choice-body p, .sw-choice-actions button', (nodes) => nodes.map((node) => node.textContent)), [
      'Scene images need your help', 'Add the required images before generating these scenes.',
      'Scene 1: select or upload the required product image, then retry.', 'Back to scenes',
    ]);
    await page.click('.sw-choice-actions button');
    assert.equal(await page.evaluate(() => window.__result), false);
    assert.deepEqual(native.callsOf('quote_video_plan'), [], 'nothing is priced while every scene waits');
    assert.equal(await page.evaluate(() => window.__guide.references.scene_errors[1]), 'Scene 1: select or upload the required product image, then retry.');

    await generate(page, [1, 2], {});
    await page.waitForSelector('.sw-choice-overlay');
    const body = await page.$$eval('.sw-choice-body > *', (nodes) => nodes.map((node) => node.textContent));
    assert.deepEqual(body, [
      '1 ready scenes · 4 credits estimated',
      'If you use your own API key, provider charges apply.',
      'Existing images will be kept. These missing images will be generated together:',
      'Scene 2 · <img src=x onerror="window.__hit=1">',
      'You can keep working while images are generated.',
      '1 scenes will wait:',
      'Scene 1: select or upload the required product image, then retry.',
    ]);
    assert.equal(await page.evaluate(() => window.__hit), undefined, 'scene titles are text, not markup');
    assert.deepEqual(await page.$$eval('.sw-choice-actions button', (nodes) => nodes.map((node) => node.textContent)), ['Generate All Ready Images', 'Later']);
    await page.click('text=Later');
    await waitFor(() => page.evaluate(() => window.__guide.scene_workspace.reference_decision === 'declined'), 'the declined decision');
    assert.equal(await page.evaluate(() => window.__result), false);
    assert.deepEqual(native.callsOf('quote_video_plan')[0], {
      durationSeconds: 0, platformKey: 'capcut', presenter: 'platform_avatar', masterVisual: false, sceneReferences: true,
      sceneCount: 1, includeAnalysis: false, includeBlueprint: false, reuseAvatar: true, includeGuide: false, avatarOptionCount: 0,
    });
    assert.equal(native.commands().filter((cmd) => cmd.startsWith('reference_image')).length, 0);
  } finally {
    await context.close();
  }
});

const shootGuide = (id, blueprintId, created) => ({
  production_guide_id: id, blueprint_id: blueprintId, blueprint_title: 'Mug launch', name: `Guide ${id}`, product_service_name: 'Mug',
  product_service_url: 'https://shop.example.com/mug', guide_type: 'self_shoot', platform_key: null, created_at: created,
  job_uuid: `job-${id}`, guide: {}, references: {},
});
const shootBlueprint = (id, passageScene) => ({
  blueprint_id: id, created_at: '2026-11-30T10:00:00Z', product_service_id: 7, product_service_name: 'Mug', job_uuid: `bj-${id}`,
  blueprint: {
    title: 'Mug launch',
    scenes: [
      { scene_number: 1, scene_type: 'Hook', start_seconds: 0, end_seconds: 3, spoken_text: 'Meet the mug.' },
      { scene_number: 2, scene_type: 'Demo', start_seconds: 3, end_seconds: 6, spoken_text: 'Pour and enjoy.' },
    ],
    audio_timeline: [{ segment_id: 'p1', speaker_id: 'host', text: 'Meet the mug. Pour and enjoy.', start_seconds: 0, end_seconds: 6, scene_number: passageScene }],
  },
});

test('a Record Myself guide opens under the scene workspace; one whose speech cannot be placed stays in view with the reason', async () => {
  // The list shows the newest guide first.
  const guides = [shootGuide('g-ok', 'b-ok', '2026-12-02T10:00:00Z'), shootGuide('g-bad', 'b-bad', '2026-12-01T10:00:00Z')];
  const native = new NativeDouble(signedInAccount({
    list_local_blueprints: [shootBlueprint('b-ok', ''), shootBlueprint('b-bad', 99)],
    list_local_production_guides: () => guides,
    save_local_production_guide: ({ guide }) => {
      guides.splice(guides.findIndex((item) => item.production_guide_id === guide.production_guide_id), 1, guide);
      return { ok: true };
    },
    desktop_products: { products_services: [] },
    local_image_data_url: 'data:image/png;base64,iVBORw0KGgo=',
  }));
  const { page, context, pageErrors } = await harness.open({ native });
  try {
    await page.waitForSelector('.app-shell');
    await page.click('.sidebar [data-route="production_guides"]');
    await page.click('[data-guide-open="0"]');
    await page.waitForSelector('.shoot-guide-v2 .sw-shell');
    const layout = await page.evaluate(() => {
      const root = document.querySelector('.shoot-guide-v2');
      const ids = (selector) => [...root.querySelectorAll(`${selector} > *`)].map((element) => element.id || element.className);
      return {
        kept: root.querySelector(':scope > .sw-legacy').classList.contains('hidden'),
        header: ids('[data-sw-header]'),
        status: ids('[data-sw-status]'),
        finish: ids('[data-sw-finish-actions]'),
        download: root.querySelector('[data-sw-export]').textContent,
        title: root.querySelector('.sw-header h1').textContent,
      };
    });
    assert.deepEqual(layout, {
      kept: true,
      header: ['guide-rename', 'guide-full-blueprint', 'guide-list-back'],
      status: ['guide-action-status'],
      finish: ['sw-export', 'guide-download-pdf'],
      download: 'Download guide & assets',
      title: 'Guide g-ok',
    });

    await page.click('[data-sw-header] #guide-list-back');
    await page.click('[data-guide-open="1"]');
    await page.waitForSelector('.shoot-guide-v2 #guide-action-status:not(.hidden)');
    assert.equal(await page.textContent('#guide-action-status'), 'A speech passage has no linked visual scene. Review the guide before preparation.');
    assert.equal(await page.$('.sw-shell'), null);
    assert.equal(await page.isVisible('[data-shoot-tab="0"]'), true, 'the guide itself stays usable');
    assert.deepEqual(pageErrors, []);
  } finally {
    await context.close();
  }
});
