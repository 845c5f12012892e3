import test from 'node:test';
import assert from 'node:assert/strict';
import { renderAvatarSetup } from '../../src/workspace/avatar-panel.js';
import { renderSpeakerAudioCard, renderSpeakerAudioPanel } from '../../src/workspace/speaker-audio-panel.js';
import { aiBlueprint, aiModel, selfShootModel } from './scene-card-fixtures.js';
import { buildSceneWorkspace } from '../../src/scene/scene-workspace.js';
import { hookLabels, visibleText, withAttr } from './markup-query.js';

const OPTIONS = [{ path: '/avatars/a.jpg' }, { path: '/avatars/b.jpg' }];
const avatarModel = (mode, avatar, extra = {}) => aiModel({
  references: avatar ? { cast_avatars: { host: { mode: 'kelvaro_avatar', ...avatar } } } : {},
  scene_workspace: { version: 1, avatar_setup: mode ? { host: { mode } } : {} },
  ...extra,
});

test('each avatar card offers what its mode and images allow', () => {
  const cases = [
    // [name, mode, avatar, pressed mode, texts, absent, option labels, upload label]
    ['no mode yet', '', null, [], ['Choose how you want to set up this avatar.'], ['Avatar appearance prompt', 'Voice (optional)'], [], null],
    ['create without options', 'create', null, ['create'], ['Generate an avatar reference here, then use that image with CapCut’s Photo to avatar tool.', 'Generate avatar image options'],
      ['Selected avatar reference'], [], null],
    ['create with options, none chosen', 'create', { candidates: OPTIONS }, ['create'], ['Generate new avatar options'], ['Selected avatar reference'],
      [['0', 'false', 'Use this avatar'], ['1', 'false', 'Use this avatar']], null],
    ['create with the second option chosen', 'create', { candidates: OPTIONS, selected: OPTIONS[1] }, ['create'], ['Selected avatar reference', 'Download image'], [],
      [['0', 'false', 'Use this avatar'], ['1', 'true', 'Selected']], null],
    ['existing without a photo', 'existing', null, ['existing'],
      ['Your existing avatar stays in CapCut. Kelvaro does not recreate it or select it for you.', 'A video is not required.', 'Use saved reference image'],
      ['Selected avatar reference', 'Generate avatar image options'], [], 'Upload reference photo'],
    ['existing with a photo', 'existing', { selected: { path: '/avatars/me.jpg' } }, ['existing'], ['Selected avatar reference', 'Download image'], [], [], 'Replace reference photo'],
  ];
  for (const [name, mode, avatar, pressed, texts, absent, options, upload] of cases) {
    const html = renderAvatarSetup(avatarModel(mode, avatar));
    assert.equal(withAttr(html, 'data-sw-avatar-card', 'host').length, 1, name);
    assert.equal(withAttr(html, 'role', 'group')[0].attrs['aria-label'], 'Host avatar source');
    const modes = withAttr(html, 'data-sw-avatar-mode');
    assert.deepEqual(modes.map((el) => [el.attrs['data-sw-avatar-mode'], el.attrs['data-character'], el.text]),
      [['create', 'host', 'Create Avatar'], ['existing', 'host', 'Use Existing Avatar']]);
    assert.deepEqual(modes.filter((el) => el.attrs['aria-pressed'] === 'true').map((el) => el.attrs['data-sw-avatar-mode']), pressed, name);
    const text = visibleText(html);
    for (const expected of texts) assert.ok(text.includes(expected), `${name}: ${expected}`);
    for (const missing of absent) assert.ok(!text.includes(missing), `${name} shows ${missing}`);
    const picks = [...html.matchAll(/data-sw-avatar-pick="host" data-option="(\d+)" aria-pressed="(\w+)"><img[^>]*alt="([^"]*)"><span>([^<]*)<\/span>/g)];
    assert.deepEqual(picks.map((match) => [match[1], match[2], match[4]]), options, name);
    picks.forEach((match, index) => assert.equal(match[3], `Avatar option ${index + 1}`));
    assert.deepEqual(hookLabels(html, 'data-sw-avatar-upload', 'host'), upload ? [upload] : [], name);
    if (text.includes('Selected avatar reference')) {
      assert.ok(html.includes('alt="Selected Host identity"'));
      assert.deepEqual(hookLabels(html, 'data-sw-avatar-download', 'host'), ['Download image']);
    }
    if (mode) {
      assert.deepEqual(withAttr(html, 'data-sw-avatar-copy', 'host').map((el) => [el.attrs['data-kind'], el.text]),
        [['appearance', 'Copy appearance prompt'], ['voice', 'Copy voice creation prompt']]);
      assert.ok(text.includes('Use the approved character description from your Blueprint.'), 'no appearance prompt in the fixture');
      assert.ok(text.includes('Voice Creation Prompt Choose one voice and keep it for this character throughout the video.'));
      assert.ok(!text.includes('This avatar has no on-camera dialogue.'), 'the host speaks on camera');
    }
    assert.deepEqual(hookLabels(html, 'data-sw-capcut-avatar-help'), ['Open CapCut’s avatar guide']);
  }
});

test('a silent avatar gets the narration note, and a guide without one still gets the CapCut help', () => {
  const silent = buildSceneWorkspace({
    production_guide_id: 'g', platform_key: 'capcut', guide: { character_prompts: { host: { avatar_prompt: 'Tall, green coat' } } },
    visual_preferences: { footage_mode: 'all_ai' }, scene_workspace: { version: 1, avatar_setup: { host: { mode: 'create' } } },
  }, { blueprint: { ...aiBlueprint.blueprint, audio_timeline: [] } }, []);
  const html = renderAvatarSetup(silent);
  assert.ok(visibleText(html).includes('This avatar has no on-camera dialogue. Keep narration separate; do not create a lip-sync performance.'));
  assert.ok(html.includes('>Tall, green coat</textarea>'));

  const none = renderAvatarSetup(aiModel({ references: { no_avatar_selected: true } }));
  const text = visibleText(none);
  assert.ok(text.startsWith('Choose Your Avatar & Voice Set up the person who appears in your AI video.'));
  assert.ok(text.includes('No avatar is needed for this guide This guide has no selected visible avatar. Set up any narration in Audio.'));
  assert.equal(withAttr(none, 'data-sw-avatar-card').length, 0);
  assert.equal([...none.matchAll(/<li>/g)].length, 5);
  assert.ok(none.includes('Look for <strong>AI avatar</strong> or <strong>AI characters</strong>.'));
  assert.deepEqual(hookLabels(none, 'data-sw-capcut-avatar-help'), ['Open CapCut’s avatar guide']);
});

test('a speaker card follows the speaker recording, its sections and the open list', () => {
  const AUDIO = { asset_uuid: 'full', filename: 'host-full.m4a', has_audio: true, duration_seconds: 3 };
  const PART = { asset_uuid: 'part', filename: 'host-part.m4a', has_audio: true, duration_seconds: 3 };
  const cases = [
    // [name, workspace, pill, upload button [label, class], section audio label, list open]
    ['nothing uploaded', {}, 'No audio uploaded', ['Upload audio', 'btn btn-primary'], 'No upload · placeholder will be used', false],
    ['a full recording', { speakers: { host: { full_asset: 'full', scenes: {} } }, assets: { full: AUDIO } },
      'host-full.m4a', ['Replace', 'btn'], 'host-full.m4a', false],
    ['a section upload, list left open', { speakers: { host: { full_asset: null, scenes: {}, sections: { 'host:section-1': { asset_uuid: 'part', section_id: 'host:section-1' } } } },
      assets: { part: PART }, ui: { open_voice_rows: ['host'] } }, 'No audio uploaded', ['Upload audio', 'btn btn-primary'], 'host-part.m4a', true],
  ];
  for (const [name, workspace, pill, upload, section, open] of cases) {
    const model = aiModel({ scene_workspace: { version: 1, ...workspace } });
    const speaker = model.speakers[0];
    const html = renderSpeakerAudioCard(speaker, model);
    assert.ok(html.startsWith('<section class="sw-voice-card sw-speaker">'));
    assert.equal(withAttr(html, 'class', 'sw-speaker-kind')[0].text, 'Creator / avatar');
    assert.equal(withAttr(html, 'class', pill === 'No audio uploaded' ? 'sw-file-pill' : 'sw-file-pill has-file')[0].text, pill, name);
    const main = withAttr(html, 'data-sw-upload-speech', 'host').filter((el) => !('data-section' in el.attrs));
    assert.deepEqual(main.map((el) => [el.text, el.attrs.class]), [upload], name);
    assert.deepEqual(hookLabels(html, 'data-sw-show-rows', 'host'), ['Upload by scene']);
    const copy = withAttr(html, 'data-sw-copy-voice', 'host')[0];
    assert.deepEqual([copy.text, copy.attrs['data-sw-voice-script']], ['Copy full script', 'Meet the bottle.']);
    assert.equal(withAttr(html, 'aria-label', 'Host audio script')[0].text, 'Meet the bottle.');
    const rows = withAttr(html, 'data-sw-rows', 'host')[0];
    assert.equal('open' in rows.attrs, open, name);
    assert.equal(withAttr(html, 'class', 'sw-section-title')[0].text, 'Section 1 · Scenes 1');
    assert.equal(withAttr(html, 'class', 'sw-section-audio')[0].text, section, name);
    assert.deepEqual(withAttr(html, 'data-section').map((el) => [el.attrs['data-sw-upload-speech'], el.attrs['data-section'], el.text]),
      [['host', 'host:section-1', 'Upload section audio']]);
  }
});

test('the audio panel offers CapCut voices only in a CapCut guide', () => {
  const capcut = visibleText(renderSpeakerAudioPanel(aiModel()));
  assert.ok(capcut.startsWith('Upload a Recording for Each Speaker Record the script yourself'));
  assert.ok(capcut.includes('Create the voice in CapCut instead Copy each speaker’s script below.'));
  assert.ok(capcut.endsWith('You can continue without uploading. Missing audio gets a placeholder.'));
  const other = renderSpeakerAudioPanel(selfShootModel());
  assert.ok(!other.includes('Create the voice in CapCut instead'));
  assert.equal([...other.matchAll(/class="sw-voice-card sw-speaker"/g)].length, 2);
});
