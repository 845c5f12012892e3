// The news that a scene's image was saved from a guide view's panels. The panels announce it
// on the guide view's root, and the scene workspace mounted over that root draws it into the
// scene's strip button and card: the two never import each other.

const SCENE_IMAGE_SAVED = 'kv-scene-image-saved';

/** Tells whoever shows `root`'s scenes that scene `number` now has `image` ({path, …}). */
export function announceSceneImage(root, number, image) {
  root.dispatchEvent(new root.ownerDocument.defaultView.CustomEvent(SCENE_IMAGE_SAVED, { detail: { number, image } }));
}

/** Calls `show`(number, image) for each image announced on `root`; answers the unsubscribe. */
export function onSceneImageSaved(root, show) {
  const listener = (event) => show(event.detail.number, event.detail.image);
  root.addEventListener(SCENE_IMAGE_SAVED, listener);
  return () => root.removeEventListener(SCENE_IMAGE_SAVED, listener);
}
