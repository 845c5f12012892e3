// A stored Record Myself guide in the real window against the loopback double: the guide list,
// every step of the quick guide (each stored in the guide), the rating and the comment, with
// the requests the service saw compared exactly.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow, pageInvokeValue, pageRun, signIn, startDouble } from './harness.js';

let double;
before(async () => { double = await startDouble(); });
after(async () => { await double?.stop(); });

const GUIDE = {
  production_guide_id: 'guide-rm-1', blueprint_id: 'bp-rm-1', blueprint_title: 'Mug launch', name: 'Mug self-shoot',
  product_service_name: 'Mug', product_service_url: 'https://shop.example.com/mug', guide_type: 'self_shoot', platform_key: null,
  created_at: '2026-12-10T09:00:00Z', job_uuid: 'job-rm-1', version_number: 1,
  guide: {
    scene_flow: [
      { scene_number: 1, scene_label: 'Hook', what_to_say: 'Meet the mug.', start_seconds: 0, end_seconds: 3 },
      { scene_number: 2, scene_label: 'CTA', what_to_say: 'Get yours.', start_seconds: 3, end_seconds: 6 },
    ],
    full_script: 'Meet the mug. Get yours.',
  },
  references: {},
};

test('a stored Record Myself guide: every step, the rating and the comment reach the service exactly once each', async () => {
  const window = await openWindow({ double });
  const { session } = window;
  try {
    await signIn(session);
    await pageInvokeValue(session, 'save_local_production_guide', { guide: GUIDE });
    await double.clear();

    await session.click('.sidebar [data-route="production_guides"]');
    await session.waitForRendered('.production-guide-list-card [data-guide-open]');
    await session.click('.production-guide-list-card [data-guide-open]');
    await session.waitForRendered('.shoot-guide-v2 [data-shoot-panel="0"] [data-shoot-done]');
    for (const index of [0, 1, 2]) {
      await session.click(`[data-shoot-panel="${index}"] [data-shoot-done]`);
      await session.waitForRendered(`[data-shoot-panel="${index + 1}"] [data-shoot-done]`);
    }
    await session.click('[data-shoot-panel="3"] [data-shoot-done]');
    await session.waitForRendered('.production-feedback [data-feedback-rating="4"]');

    const stored = await pageRun(session, `return (await window.__kelvaro.invoke('list_local_production_guides', {})).find((g) => g.production_guide_id === 'guide-rm-1');`);
    assert.ok(stored.ok, stored.error);
    assert.deepEqual(stored.value.guide.shoot_progress, { prepare: 'done', record: 'done', script: 'done', finish: 'done' });
    assert.equal(stored.value.name, 'Mug self-shoot');

    await session.click('[data-feedback-rating="4"]');
    await session.waitForRendered('#production-feedback-comment.visible #production-feedback-comment-text');
    assert.equal(await session.text('#production-feedback-rating-label'), '4 stars selected');
    // Before the comment: the list's service reading and the rating, nothing else.
    const beforeComment = (await double.requests()).map((r) => [r.method, r.path, r.body ? JSON.parse(r.body) : null]);
    const [, , rate] = beforeComment[1] ?? [];
    assert.deepEqual(beforeComment.map(([method, path]) => `${method} ${path}`), ['GET /api/production-media/guides.php', 'POST /api/production-guides/feedback.php']);
    assert.deepEqual({ ...rate, app_version: typeof rate.app_version }, {
      action: 'rate', production_guide_id: 'guide-rm-1', production_guide_name: 'Mug self-shoot', rating: 4, app_version: 'string',
    });

    await session.click('#production-feedback-comment-text');
    await session.sendKeys('#production-feedback-comment-text', '  Filmed it in one go.  ');
    await session.click('#production-feedback-submit');
    await session.waitFor("!document.querySelector('.production-feedback') && document.querySelector('.sidebar [data-route=\"home\"].active')", { what: 'back on the start page' });
    const after = await double.requests();
    const comment = after[beforeComment.length];
    assert.deepEqual([comment.method, comment.path, JSON.parse(comment.body)], [
      'POST', '/api/production-guides/feedback.php', { action: 'comment', feedback_uuid: 'feedback-guide-rm-1', comment: 'Filmed it in one go.' },
    ]);
    // What follows belongs to the start page, never to the guide.
    assert.deepEqual(after.slice(beforeComment.length + 1).filter((r) => /production-(guides|media)/.test(r.path)), []);
  } finally {
    await window.close();
  }
});
