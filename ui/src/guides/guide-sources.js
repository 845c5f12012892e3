// The sources every guide derivation reads: the guide body, the Blueprint body, the reference
// state, and the creative direction, speaker plan and overview overlaid from them.

import { blueprintOfGuide } from './guide-record.js';
import { objectOr, overlay } from './guide-values.js';

export function guideSources(guide) {
  const G = objectOr(guide && guide.guide);
  const record = blueprintOfGuide(guide);
  const B = objectOr(record && record.blueprint);
  return {
    G,
    B,
    R: objectOr(guide && guide.references),
    C: overlay(B.creative_direction, G.overall_creative_direction),
    S: overlay(B.avatar_plan, G.recommended_speaker_plan),
    O: objectOr(G.video_overview),
  };
}
