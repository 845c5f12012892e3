import test from 'node:test';
import assert from 'node:assert/strict';
import { buildSceneWorkspace } from '../../src/scene/scene-workspace.js';
import { renderAssignedAudio } from '../../src/workspace/assigned-audio.js';
import { renderAvatarSetup } from '../../src/workspace/avatar-panel.js';
import { renderBrollReferencePrompt } from '../../src/workspace/broll-reference.js';
import { renderBuildDetail } from '../../src/workspace/build-detail.js';
import { renderFilmingDirections } from '../../src/workspace/filming-directions.js';
import { renderImageRequirements } from '../../src/workspace/image-requirements.js';
import { renderProductReference } from '../../src/workspace/product-reference.js';
import { renderSceneCard } from '../../src/workspace/scene-card.js';
import { renderScenePreview } from '../../src/workspace/scene-preview.js';
import { renderSelfShootCard } from '../../src/workspace/self-shoot-card.js';
import { renderSpeakerAudioCard, renderSpeakerAudioPanel } from '../../src/workspace/speaker-audio-panel.js';
import { renderVideoGenerationSteps } from '../../src/workspace/video-generation-steps.js';
import { visibleText, withAttr } from './markup-query.js';

const BAD = '"><img src=x onerror=alert(1)><script>bad()</script>\'&';

// Every text the cards print, from the Blueprint, the guide, the controller and the saved
// media, carries markup and quotes.
function hostileModel(mode, platform) {
  const guide = {
    production_guide_id: 'g', platform_key: platform, guide: { character_prompts: { [`host${BAD}`]: { avatar_prompt: BAD, voice_prompt: BAD } } },
    visual_preferences: { footage_mode: mode },
    references: { scene_images: [{ scene_number: 2, path: `/r/${BAD}.jpg` }], cast_avatars: { [`host${BAD}`]: { mode: 'kelvaro_avatar', selected: { path: `/a/${BAD}.jpg` }, candidates: [{ path: `/a/${BAD}.jpg` }] } } },
    scene_workspace: {
      version: 1,
      avatar_setup: { [`host${BAD}`]: { mode: 'create' } },
      speakers: { [`host${BAD}`]: { full_asset: 'take', scenes: {} } },
      visuals: { 1: { kind: 'upload', asset_uuid: 'take' } },
      assets: { take: { asset_uuid: 'take', filename: `${BAD}.mp4`, has_audio: true, has_video: true, duration_seconds: 9 } },
    },
  };
  const blueprint = {
    blueprint: {
      cast: [{ character_id: `host${BAD}`, presence_type: 'visible_person', role: BAD, avatar_required: true }],
      scenes: [
        { scene_number: 1, title: BAD, start_seconds: 0, end_seconds: 3, visual_subject_type: 'person', visual_direction: BAD, lighting: BAD, editing_direction: `${BAD} edit` },
        { scene_number: 2, title: BAD, start_seconds: 3, end_seconds: 6, source_medium: 'product', image_strategy: { method: 'generate' }, video_prompt: BAD },
      ],
      audio_timeline: [
        { segment_id: 's1', speaker_id: `host${BAD}`, text: `Hello ${BAD}`, start_seconds: 0, end_seconds: 6, delivery_mode: 'on camera' },
      ],
    },
  };
  const model = buildSceneWorkspace(guide, blueprint, []);
  for (const scene of model.scenes) {
    Object.assign(scene, {
      roleLabel: BAD, productRequired: true, productImageIds: [], productImageNeed: BAD, imagePrompt: BAD, projectReferenceFilename: BAD,
      original: `/f/${BAD}.jpg`, originalClip: { path: `/c/${BAD}.mp4`, filename: BAD }, originalSource: { path: BAD },
      actual: { placeholder: BAD }, thumbnail: `/t/${BAD}.jpg`, thumbnailAsset: BAD, thumbnailTime: BAD,
    });
  }
  return model;
}

test('no text from a record or a file name can add markup to any card or panel', () => {
  for (const [mode, platform] of [['record_myself', 'self_shoot'], ['all_ai', 'capcut']]) {
    const model = hostileModel(mode, platform);
    const outputs = [renderAvatarSetup(model), renderSpeakerAudioPanel(model), ...model.speakers.map((speaker) => renderSpeakerAudioCard(speaker, model))];
    for (const scene of model.scenes) {
      outputs.push(renderBuildDetail(scene, model), renderSelfShootCard(scene, model), renderSceneCard(scene, model), renderScenePreview(scene, model),
        renderFilmingDirections(scene, model), renderAssignedAudio(scene, model), renderImageRequirements(scene, model), renderProductReference(scene, model),
        renderBrollReferencePrompt(scene, model), renderVideoGenerationSteps(scene, model));
    }
    for (const html of outputs) {
      assert.ok(!/<img src=x|<script|onerror=alert\(1\)>/.test(html), `${mode}: ${html.slice(0, 200)}`);
      // Every tag closes where the renderer closed it: no quote from a value ends an attribute.
      for (const match of html.matchAll(/<[a-z][^<>]*>/gi)) {
        assert.equal((match[0].match(/"/g) ?? []).length % 2, 0, match[0]);
      }
    }
    const all = outputs.join('');
    assert.ok(visibleText(all).includes(BAD), 'the values still read as written');
    const copy = withAttr(all, 'data-sw-copy-voice')[0];
    assert.equal(copy.attrs['data-sw-copy-voice'], `host${BAD}`);
    assert.ok(copy.attrs['data-sw-voice-script'].includes(`Hello ${BAD}`));
  }
});
