// Generating the checked scenes of a HeyGen guide by hand: confirmation, the checks that
// block a scene before anything is paid for, the generation bar, and the summary of the
// run kept as `last_generation`.

import { loadProductRecommendations } from '../products/product-suggestions.js';
import { validateSceneSources } from '../products/product-photo-rules.js';
import { applyGuideChangeInOrder, isCreateGuideFlow } from '../guides/guide-record.js';
import { blueprintScenes } from '../guides/guide-references.js';
import { showMediaActivity } from '../common/media-modal.js';
import { generateSceneReferences } from '../references/prepare-images-runs.js';
import { referenceImageJobs } from '../references/prepare-images-jobs.js';
import { productImagesForBlueprint } from '../references/product-images.js';
import { confirmSceneRegeneration } from '../references/scene-regeneration.js';
import { preparationController, quoteSceneImages } from './heygen-auto-preparation.js';
import { visibleCharacterIds } from './heygen-pass-rules.js';
import { errorMessage } from '../common/error-text.js';

const BATCH_RUNNING = 'Scene images are already being prepared. Wait for the current batch before replacing them.';
const ENDED = ['Saved', 'Failed', 'Blocked'];

const isObject = (value) => Boolean(value) && typeof value === 'object' && !Array.isArray(value);
const mapIn = (object, key) => {
  if (!isObject(object[key])) object[key] = {};
  return object[key];
};

export function generationBarText(states) {
  const values = [...states.values()].map((item) => item.status);
  const saved = values.filter((status) => status === 'Saved').length;
  const failed = values.filter((status) => status === 'Failed' || status === 'Blocked').length;
  return `Scene images: ${saved} saved · ${failed} failed or blocked · ${values.length - saved - failed} remaining · ${values.length} selected`;
}

function showBar(states, doc) {
  const text = generationBarText(states);
  const bar = doc.getElementById('kv-generation-bar');
  if (bar) {
    bar.textContent = text;
    bar.classList.remove('hidden');
  }
  showMediaActivity(text, doc);
  for (const [number, item] of states) {
    if (item.status !== 'Failed' && item.status !== 'Blocked') continue;
    const nav = doc.querySelector(`[data-kv-nav="${number}"]`);
    if (nav) {
      nav.className = 'kv-nav-scene kv-nav-error';
      nav.title = `Scene ${number}: error`;
    }
    const note = doc.querySelector(`[data-kv-generation-error="${number}"]`);
    if (note) {
      note.textContent = item.message;
      note.classList.remove('hidden');
    }
  }
}

export function generationSummary(states, startedAt, finishedAt) {
  const numbers = (status) => [...states].filter(([, item]) => item.status === status).map(([number]) => Number(number));
  return {
    started_at: startedAt,
    finished_at: finishedAt,
    requested: [...states.keys()].map(Number),
    saved: numbers('Saved'),
    failed: numbers('Failed'),
    blocked: numbers('Blocked'),
    details: [...states].filter(([, item]) => item.status === 'Failed' || item.status === 'Blocked')
      .map(([number, item]) => ({ scene_number: Number(number), status: item.status.toLowerCase(), message: item.message })),
  };
}

function avatarProblem(guide, scene) {
  const cast = mapIn(guide.references, 'cast_avatars');
  const id = visibleCharacterIds(scene).find((item) => isObject(cast[item]) && cast[item].mode === 'kelvaro_avatar'
    && !(isObject(cast[item].selected) && (cast[item].selected.path || cast[item].selected.asset_uuid)));
  return id ? `Select ${id}'s Avatar Reference Image or choose the avatar in HeyGen later.` : null;
}

export async function generateCheckedScenes(guide, record, numbers, doc = globalThis.document) {
  const controller = preparationController(guide);
  if (isCreateGuideFlow(guide) && controller && controller.tasks.has('scene_batch')) throw new Error(BATCH_RUNNING);
  const confirmed = await confirmSceneRegeneration(numbers, doc);
  if (confirmed.length === 0) return;
  const startedAt = new Date().toISOString();
  const previousChecked = (Array.isArray(guide.references.checked_scenes) ? guide.references.checked_scenes : []).map(Number);
  const states = new Map(confirmed.map((number) => [String(number), { status: 'Checking', message: '' }]));
  const set = (number, status, message = '') => {
    states.set(String(number), { status, message });
    showBar(states, doc);
  };
  showBar(states, doc);
  let failure = null;
  try {
    const images = await productImagesForBlueprint(record);
    await loadProductRecommendations(guide, record, images, true);
    const ready = [];
    for (const number of confirmed) {
      const scene = blueprintScenes(record).find((item) => Number(item.scene_number) === Number(number));
      try {
        validateSceneSources(guide, record, number, images);
        const avatar = scene ? avatarProblem(guide, scene) : null;
        if (avatar) throw new Error(avatar);
        ready.push(number);
        set(number, 'Ready');
      } catch (error) {
        set(number, 'Blocked', errorMessage(error));
      }
    }
    await applyGuideChangeInOrder(guide, (item) => {
      const references = item.references;
      for (const [number, state] of states) if (state.status === 'Blocked') mapIn(references, 'scene_errors')[number] = state.message;
      for (const number of ready) {
        const key = String(number);
        if (isObject(references.create_guide_flow) && isObject(references.create_guide_flow.failed_scenes)) delete references.create_guide_flow.failed_scenes[key];
        mapIn(references, 'scene_choices')[key] = 'generate';
        mapIn(references, 'scene_complete')[key] = false;
      }
    });
    if (ready.length > 0) {
      await quoteSceneImages(ready.length);
      try {
        await generateSceneReferences(guide, record, ready, images, (number, status, text) => set(number, status, text), referenceImageJobs);
      } catch (error) {
        failure = error;
      }
    }
    const blocked = [...states.values()].filter((item) => item.status === 'Blocked').map((item) => item.message);
    if (!failure && blocked.length > 0) failure = new Error(blocked.join('\n'));
  } catch (error) {
    failure = error;
  } finally {
    for (const [number, item] of states) {
      if (!ENDED.includes(item.status)) states.set(number, { status: 'Blocked', message: failure ? errorMessage(failure) : 'Not started.' });
    }
    showBar(states, doc);
    const summary = generationSummary(states, startedAt, new Date().toISOString());
    const keep = new Set([...previousChecked, ...summary.failed, ...summary.blocked]);
    for (const number of summary.saved) keep.delete(number);
    await applyGuideChangeInOrder(guide, (item) => {
      item.references.last_generation = summary;
      item.references.checked_scenes = [...keep].sort((a, b) => a - b);
    });
  }
  if (failure) throw failure;
}
