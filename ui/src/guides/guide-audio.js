// Whether a guide's speech is settled enough to make scene images from it: the scene
// workspace's own inputs when it is active, a finished CapCut preparation, else the audio
// step of the scene model.

import { buildSceneModel } from '../scene/scene-model.js';
import { sceneInputReadiness } from '../scene/shared-scene.js';

export function isGuideAudioReady(guide, blueprintRecord) {
  const workspace = guide?.scene_workspace;
  if (workspace && typeof workspace === 'object' && workspace.active) {
    const readiness = sceneInputReadiness(workspace, blueprintRecord?.blueprint ?? {});
    return readiness.ready && (workspace.ui?.layout_version === 2 || readiness.placeholders === 0);
  }
  if (guide?.platform_key === 'capcut' && guide?.capcut?.job?.status === 'completed') return true;
  return buildSceneModel(guide, blueprintRecord).audioReady;
}
