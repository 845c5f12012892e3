// The saved reference image of a scene as the guide's references hold it: none when the user
// skipped the scene or its image no longer matches its inputs, else the first saved image of
// the scene that has a file.

export function savedSceneReference(references, sceneNumber) {
  const refs = references && typeof references === 'object' ? references : {};
  const key = String(sceneNumber);
  if (refs.scene_choices?.[key] === 'skip' || refs.scene_stale?.[key]) return null;
  const images = Array.isArray(refs.scene_images) ? refs.scene_images : [];
  return images.find((image) => image && image.path && Number(image.scene_number) === Number(sceneNumber)) ?? null;
}

/** The export name of a scene's reference image: S004_REFERENCE.jpg. */
export function sceneReferenceName(sceneNumber) {
  return `S${String(sceneNumber).padStart(3, '0')}_REFERENCE.jpg`;
}
