// A scene's issues: its reference image error and the spoken sections the last preparation
// could not match, each listed once.

import { asObject, num } from './shared-scene.js';

const list = (value) => (Array.isArray(value) ? value : []);
const nonBlank = (value) => typeof value === 'string' && value.trim() !== '';

export function sceneIssues(scene, job, references) {
  const issues = [];
  const add = (kind, detail, speaker) => {
    const speakerId = speaker ?? null;
    if (!issues.some((issue) => issue.detail === detail && issue.speaker_id === speakerId)) {
      issues.push({ kind, detail, speaker_id: speakerId });
    }
  };
  const refs = asObject(references);
  const imageError = refs.scene_errors && typeof refs.scene_errors === 'object'
    ? refs.scene_errors[scene?.number] : scene?.referenceError;
  if (nonBlank(imageError)) add('image', imageError, null);
  const result = asObject(job?.result);
  const entries = [...list(result.warnings), ...list(result.missing), ...list(scene?.actual?.audio_warnings)];
  for (const entry of entries) {
    if (!entry || typeof entry !== 'object' || num(entry.scene_number) !== num(scene?.number)) continue;
    add('recording', nonBlank(entry.reason) ? entry.reason : 'A spoken section could not be matched.', entry.speaker_id);
  }
  return issues;
}
