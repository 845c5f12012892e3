// Serialised changes per Production Guide object: each change runs after the previous
// one of the same guide has been saved, so every save sees all earlier edits. Different
// guides proceed independently; a WeakMap keeps no guide alive.

export function createGuideChangeQueue(save) {
  const lastChange = new WeakMap();
  return function applyGuideChangeInOrder(guide, change) {
    const previous = lastChange.get(guide) || Promise.resolve();
    const next = previous
      .catch(() => {})
      .then(async () => {
        change(guide);
        await save(guide);
      });
    lastChange.set(guide, next);
    return next;
  };
}
