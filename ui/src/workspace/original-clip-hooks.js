// The workspace's hooks for clips of the original video's shots: background preparation of
// every scene's example, saving one as a file, opening it, and attaching or excluding it as
// a scene's motion reference.

import { saveFileDialog } from '../api/native.js';
import { createReferenceClip, openCapcutVideo, referenceClipStatus, saveOriginalReference } from '../api/capcut.js';
import { exampleRuns } from '../common/state.js';
import { originalClipFilename, prepareOriginalClip, prepareOriginalClips } from '../scene/original-clips.js';
import { isObject, objectIn } from '../guides/guide-values.js';


/** The clip services of the original-clip preparation, shared with the package export. */
export function clipServices(ctx) {
  return {
    create: (args) => createReferenceClip(args),
    validate: (path) => referenceClipStatus(path),
    save: () => ctx.save(),
    onState: (n) => {
      const scene = ctx.model().scenes.find((item) => Number(item.number) === Number(n));
      if (scene) scene.originalClip = ctx.guide.scene_workspace?.original_examples?.[n] ?? scene.originalClip;
      ctx.updateExamples();
    },
  };
}

/**
 * ctx: `guide`, `model`(), `status`(text), `save`(), `refresh`() and `updateExamples`() (the
 * mounted page's example buttons).
 */
export function originalClipHooks(ctx) {
  const { guide } = ctx;
  const id = guide.production_guide_id;
  const services = clipServices(ctx);
  const sceneOf = (n) => {
    const scene = ctx.model().scenes.find((item) => Number(item.number) === Number(n));
    if (!scene) throw new Error('Scene not found.');
    return scene;
  };
  const prepare = (scene) => prepareOriginalClip(guide, scene, services);

  async function startBackgroundExamples() {
    const running = exampleRuns.get(id);
    if (running) {
      await running.catch(() => {});
      ctx.updateExamples();
      return;
    }
    const run = prepareOriginalClips(guide, ctx.model().scenes, services);
    exampleRuns.set(id, run);
    try {
      await run;
    } finally {
      if (exampleRuns.get(id) === run) exampleRuns.delete(id);
      ctx.updateExamples();
    }
  }

  async function downloadOriginal(n) {
    const scene = sceneOf(n);
    const targetPath = await saveFileDialog({
      defaultPath: originalClipFilename(scene.number), filters: [{ name: 'MP4 video', extensions: ['mp4'] }],
    });
    if (!targetPath) return null;
    ctx.status('Checking original scene clip…');
    const clip = await prepare(scene);
    const answer = await saveOriginalReference(clip.path, targetPath);
    ctx.status(`Original scene clip saved: ${answer?.path ?? targetPath}`);
    return answer;
  }

  async function openExampleExternal(n) {
    const clip = await prepare(sceneOf(n));
    return openCapcutVideo(clip.path);
  }

  async function originalReference(action, n) {
    const scene = sceneOf(n);
    const workspace = guide.scene_workspace;
    if (action === 'remove') {
      objectIn(workspace, 'original_reference_exclusions')[scene.number] = true;
      delete objectIn(workspace, 'original_references')[scene.number];
      await ctx.save();
      ctx.refresh();
      return;
    }
    if (action === 'play') {
      const clip = await prepare(scene);
      await openCapcutVideo(clip.path);
      return;
    }
    if (!scene.originalSource) throw new Error('The original source shot is not available on this device.');
    ctx.status('Preparing an original-video reference clip locally…');
    const clip = await prepare(scene);
    delete objectIn(workspace, 'original_reference_exclusions')[scene.number];
    objectIn(workspace, 'original_references')[scene.number] = { ...clip, filename: originalClipFilename(scene.number) };
    await ctx.save();
    ctx.refresh();
  }

  return { startBackgroundExamples, downloadOriginal, openExampleExternal, originalReference };
}
