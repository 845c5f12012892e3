// Runs the workspace model table (workspace-model-cases.json): each case's guide and Blueprint
// are assembled into the workspace model, and the answer is what the views read of it: the
// updated workspace record, speakers, scene states, the next step and its card. Node and the
// window's JavaScriptCore run it and must give the same text. No platform APIs.

const copy = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));

export function answerModelCases(fns, table) {
  return table.cases.map((entry) => {
    const guide = copy(entry.guide);
    try {
      const model = fns.buildSceneWorkspace(guide, copy(entry.blueprint), copy(entry.plan ?? []));
      const step = fns.nextGuidedStep(model);
      return {
        name: entry.name,
        mode: model.mode,
        flags: [model.actual, model.hasAvatarTab, model.hasAudioTab, model.aspectRatio],
        music: copy(model.musicPlan),
        workspace: copy(guide.scene_workspace),
        speakers: model.speakers.map((speaker) => ({
          id: speaker.id,
          kind: speaker.kind,
          rows: speaker.rows.map((row) => [row.scene_number, row.text]),
          sections: speaker.sections.map((section) => [section.section_id, section.script, section.visual_scene_numbers]),
        })),
        scenes: model.scenes.map((scene) => ({
          number: scene.number,
          role: [scene.role, scene.roleLabel, scene.footage],
          thumbnail: [scene.thumbnail ?? null, scene.thumbnailAsset, scene.thumbnailTime, scene.recordingUploaded],
          recordScript: scene.recordScript,
          filming: scene.filming,
          prompt: scene.prompt,
          status: fns.sceneVisualStatus(scene, model),
          next: fns.sceneNextTask(scene, model),
          requirement: fns.sceneImageRequirement(scene, model),
          complete: fns.isSceneVisualComplete(scene, model),
        })),
        step,
        card: fns.renderNextStepCard(step),
      };
    } catch (error) {
      return { name: entry.name, error: error instanceof Error ? error.message : String(error) };
    }
  });
}
