// The guide views' downloads in the real window, shared by the export suites: a signed-in
// window whose save dialogs answer what the test chose, scene pictures stored by the program,
// and the workspace's "Download guide & assets" pressed and read back.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BIN, openWindow, pageInvokeValue, signIn } from './harness.js';
import { readZip } from './exported-files.js';

// A work folder and the window's dialog answer in it; `answerWith` sets the next answer.
export function downloadFolder(name) {
  const work = mkdtempSync(join(process.env.TMPDIR || tmpdir(), `${name}-`));
  const answer = join(work, 'dialog.json');
  return { work, answer, answerWith: (value) => writeFileSync(answer, JSON.stringify(value)) };
}

// A stored Blueprint record of `body`, as the Blueprint setup saves one.
export const localBlueprint = (id, body) => ({
  blueprint_id: id, created_at: '2026-12-10T08:00:00Z', source_type: 'single_tessary', source_video_ids: [], source_video_names: [],
  comparison_id: null, product_service_id: null, product_service_mode: 'none', product_service_name: 'None', format_id: null,
  format_name: 'Tessary recommended', job_uuid: `job-${id}`, references: null, blueprint: body,
});

// The window, signed in (a sign-in of an earlier window of the same test file is kept).
export async function openSignedIn(double, answer) {
  const window = await openWindow({ double, dialogAnswer: answer });
  const { session } = window;
  await session.waitFor("document.querySelector('#login-email') || document.querySelector('.app-shell aside.sidebar')", { what: 'sign-in or the app' });
  if (await session.execute("return Boolean(document.querySelector('#login-email'));")) await signIn(session);
  await session.waitForRendered('.app-shell aside.sidebar');
  return window;
}

// A JPEG of one colour, stored as the guide's scene picture by the program; answers its path.
export async function storedPicture(session, work, guideId, scene, colour) {
  const file = join(work, `${guideId}-${scene}.jpg`);
  execFileSync(join(BIN, 'ffmpeg'), ['-v', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${colour}:s=180x320:d=1`, '-frames:v', '1', file]);
  return pageInvokeValue(session, 'save_production_guide_reference_image', {
    productionGuideId: guideId, filename: `scene_0${scene}_1.jpg`, b64: readFileSync(file).toString('base64'),
  });
}

// Opens the guide of that name from the Production Guides list; waits for `rendered`.
export async function openGuide(session, name, rendered) {
  await session.click('.sidebar [data-route="production_guides"]');
  await session.waitForRendered('.production-guide-list-card [data-guide-open]');
  const open = await session.execute(`return [...document.querySelectorAll('.production-guide-list-card')]
    .find((card) => card.textContent.includes(${JSON.stringify(name)})).querySelector('[data-guide-open]');`);
  await session.click(open);
  await session.waitForRendered(rendered, { timeoutMs: 60000 });
}

// The workspace's finish tab, where the downloads are.
export async function showFinish(session) {
  await session.click('.sw-tabs [data-sw-panel="finish"]');
  await session.waitForRendered('.sw-finish-actions [data-sw-export]');
}

// "Download guide & assets": saved where the dialog says, reported beside the button and in the
// workspace's status line; answers the package read back.
export async function downloadPackage(session, answerWith, target) {
  answerWith(target);
  await session.execute("document.querySelector('[data-sw-export]').scrollIntoView({ block: 'center' });");
  await session.click('[data-sw-export]');
  const saved = `Guide and media saved: ${target}`;
  await session.waitFor(`document.querySelector('.sw-export-status')?.textContent !== ''
    && !document.querySelector('[data-sw-export]').disabled`, { what: 'the package reported', timeoutMs: 120000 });
  assert.equal(await session.text('.sw-export-status'), saved);
  assert.equal(await session.execute("return document.querySelector('[data-sw-status]')?.textContent;"), saved);
  return readZip(target);
}
