// The avatar identities of a guide's characters from the workspace: how each is made, an
// uploaded or saved image, one of the generated options, or two new options (paid). Nothing
// changes an identity while scene images are being made from it.

import { openExternalUrl } from '../api/desktop.js';
import { liveGuides, workspaceGenerations } from '../common/state.js';
import { requestPlanQuote } from '../library/plan-quote.js';
import { applyChosenReference } from '../references/chosen-reference.js';
import { normalizeGuideReferences } from '../guides/guide-references.js';
import { referenceImageJobs } from '../references/prepare-images-jobs.js';
import { generateCastAvatarOptions } from '../references/prepare-images-runs.js';
import { openProductionMediaBrowser, uploadReferenceImage } from '../references/production-media.js';
import { isObject, objectIn } from '../guides/guide-values.js';
import { errorMessage } from '../common/error-text.js';

export const AVATAR_HELP_URL = 'https://www.capcut.com/resource/how-to-create-an-avatar';
const GENERATE_QUESTION = 'Generate 2 avatar image options? Image-generation credits apply. This creates reference images; the talking avatar and voice are created in CapCut.';


const avatarOf = (ctx, character) => (ctx.model().avatars ?? []).find((avatar) => avatar.id === String(character)) ?? null;

export async function avatarMode(ctx, character, mode) {
  if (!avatarOf(ctx, character) || !['create', 'existing'].includes(mode)) throw new Error('Choose a visible avatar from this guide.');
  const { guide } = ctx;
  const id = String(character);
  const setup = objectIn(guide.scene_workspace, 'avatar_setup');
  setup[id] = { ...(isObject(setup[id]) ? setup[id] : {}), mode };
  const avatars = objectIn(objectIn(guide, 'references'), 'cast_avatars');
  const entry = isObject(avatars[id]) ? avatars[id] : (avatars[id] = { candidates: [], selected: null });
  entry.mode = entry.selected?.path ? 'kelvaro_avatar' : 'platform_avatar';
  await ctx.save();
}

/** ctx as for the reference generation, with `confirm`(text) (the web view's confirmation). */
export async function avatarAction(ctx, action, character, option) {
  const { guide, record } = ctx;
  const id = guide.production_guide_id;
  const avatar = avatarOf(ctx, character);
  if (!avatar) throw new Error('This guide has no selected visible avatar.');
  if (workspaceGenerations.has(id)) throw new Error('Scene reference images are being prepared. Wait before changing avatar identity.');
  normalizeGuideReferences(guide, record);
  const characterId = avatar.id;
  if (action === 'upload') {
    if (await uploadReferenceImage(guide, record, 'avatar', characterId)) ctx.refresh();
    return;
  }
  if (action === 'existing') {
    const chosen = await openProductionMediaBrowser(guide, record, 'avatar', characterId, null, null, true);
    if (chosen) ctx.refresh();
    return;
  }
  if (action === 'pick') {
    const candidate = avatar.candidates[Number(option)];
    if (!candidate?.path) throw new Error('Choose an available avatar image.');
    await applyChosenReference(guide, record, 'avatar', candidate, characterId, null);
    ctx.refresh();
    return;
  }
  if (action !== 'generate' || !ctx.confirm(GENERATE_QUESTION)) return;
  await requestPlanQuote(0, 'capcut', { presenter: 'kelvaro_avatar', master: false, scenes: false }, {
    sceneCount: 0, includeAnalysis: false, includeBlueprint: false, includeGuide: false, avatarOptionCount: 2, reuseAvatar: false,
  });
  const workspace = guide.scene_workspace;
  workspace.avatar_generation = { running: true, character_id: characterId };
  await ctx.save();
  ctx.status('Generating avatar image options…');
  const run = generateCastAvatarOptions(guide, record, characterId, null, referenceImageJobs);
  workspaceGenerations.set(id, run);
  liveGuides.set(id, guide);
  try {
    await run;
  } finally {
    workspace.avatar_generation = { ...workspace.avatar_generation, running: false };
    try {
      await ctx.save();
    } finally {
      if (workspaceGenerations.get(id) === run) workspaceGenerations.delete(id);
      if (liveGuides.get(id) === guide) liveGuides.delete(id);
      ctx.refresh();
    }
  }
}

export async function avatarHelp(ctx) {
  try {
    await openExternalUrl(AVATAR_HELP_URL);
  } catch (error) {
    ctx.status(errorMessage(error));
  }
}
