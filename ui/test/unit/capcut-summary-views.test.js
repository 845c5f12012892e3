import test from 'node:test';
import assert from 'node:assert/strict';
import { buildCapcutSceneSummary } from '../../src/capcut/capcut-scene-summary.js';
import { renderCapcutTimeline, renderSceneInspector } from '../../src/capcut/capcut-timeline.js';
import { renderBrollSection } from '../../src/capcut/capcut-broll-section.js';
import { renderAudioSection, summaryPassages } from '../../src/capcut/capcut-audio-section.js';
import { renderReadinessSection } from '../../src/capcut/capcut-readiness.js';

const scene = (n, start, end, extra = {}) => ({ scene_number: n, start_seconds: start, end_seconds: end, ...extra });
const blueprint = {
  scenes: [
    scene(1, 0, 6, { visual_subject_type: 'person', audio_segment_ids: ['a'] }),
    scene(2, 6, 6, { source_medium: 'product', audio_segment_ids: ['a'] }),
    scene(3, 6, 8, { scene_type: 'logo' }),
  ],
  audio_timeline: [{ segment_id: 'a', speaker_id: 'host', text: 'We begin here.', start_seconds: 0, end_seconds: 8, delivery_mode: 'energetic' }],
};
const guide = { capcut: { assets: [{ filename: 'take.mov', duration_seconds: 65.25 }], selected_scene: 2, scene_inspector_open: true } };
const summary = buildCapcutSceneSummary(guide, { blueprint });
const count = (text, part) => text.split(part).length - 1;

test('the timeline sizes scenes by duration and marks the selected one', () => {
  const html = renderCapcutTimeline(summary, 2, false);
  assert.match(html, /0:08\.0 · 3 scenes/);
  assert.match(html, /Estimated timing/);
  assert.deepEqual([...html.matchAll(/class="cc-timeline-scene ([^"]*)"[^>]*style="width:(\d+)px"/g)].map((m) => [m[1], m[2]]),
    [['is-creator', '150'], ['is-broll is-selected', '100'], ['is-graphic', '100']]);
  assert.equal(count(html, 'style="width:362px"'), 2, 'picture and speech rows span every scene plus gaps');
  assert.match(html, /aria-label="Scene 2, B-roll, generate, 0\.0 seconds"/);
  assert.deepEqual([...html.matchAll(/cc-source-tag">([^<]*)</g)].map((m) => m[1]), ['Record', 'AI', 'Build']);
  assert.match(html, /cc-duration">Time TBD</);
  assert.match(html, /id="capcut-scene-inspector" class="cc-scene-inspector hidden"/);
  assert.match(renderCapcutTimeline(summary, 99, true), /id="capcut-scene-inspector" class="cc-scene-inspector">.*SCENE 01 · 0:00\.0–0:06\.0/s);
  assert.match(html, /Show audio tracks/);
  assert.match(html, /Narration continues|We begin here\./);
  assert.equal(renderCapcutTimeline({ scenes: [] }),
    '<section class="cc-timeline"><h3>Your video</h3><p>Scene previews will appear here once your Blueprint is ready.</p></section>');
  const silent = buildCapcutSceneSummary({}, { blueprint: { scenes: [scene(1, 0, 1)] } });
  assert.doesNotMatch(renderCapcutTimeline(silent, 1, false), /Show audio tracks/);
});

test('the inspector tells each footage source what to do', () => {
  const cases = [
    [0, 'Use your recorded footage. Narration follows the assigned speaker across cuts.', 'data-cc-inspect-tab="recordings">Open Recording Details'],
    [1, 'Generate this clip in CapCut, then replace its numbered placeholder.', 'data-cc-inspect-tab="broll">Open B-roll Details'],
    [2, 'Build this graphic with authentic assets in CapCut, then replace its numbered placeholder.', 'data-cc-inspect-tab="broll">Open B-roll Details'],
  ];
  for (const [index, note, button] of cases) {
    const html = renderSceneInspector(summary.scenes[index], summary);
    assert.ok(html.includes(note), note);
    assert.ok(html.includes(button), button);
  }
  assert.match(renderSceneInspector(summary.scenes[1], summary), /Timing not specified/);
  const quiet = buildCapcutSceneSummary({}, { blueprint: { scenes: [scene(1, 0, 2, { visual_subject_type: 'logo' })] } });
  assert.match(renderSceneInspector(quiet.scenes[0], quiet), /<h3>B-roll scene<\/h3>.*No spoken dialogue in this scene\./s);
  assert.match(renderSceneInspector(summary.scenes[2], summary), /Narration continues: We begin here\./);
  const allAi = buildCapcutSceneSummary({ mode: 'all_ai' }, { blueprint });
  assert.match(renderSceneInspector({ ...allAi.scenes[0], visualRole: 'creator', generated: false }, allAi), /data-cc-inspect-tab="audio"/);
});

test('B-roll cards carry their hooks and instructions', () => {
  const html = renderBrollSection(summary, guide);
  assert.deepEqual([...html.matchAll(/id="cc-broll-(\d+)"/g)].map((m) => m[1]), ['2', '3']);
  assert.match(html, /0 of 1 references ready\. Follow each scene’s footage source below\./);
  assert.match(html, /data-capcut-next="audio">Next: Audio →/);
  assert.match(html, /<div id="cc-broll-tools"><\/div>/);
  assert.equal(count(html, '<details class="cc-broll-instructions" open>'), 1, 'the selected scene with the inspector open');
  assert.match(html, /Generation instructions ↗.*aria-label="Motion prompt">Follow the visual direction in this scene\. No separate motion prompt was provided\.<\/textarea>/s);
  assert.match(html, /data-capcut-copy-prompt="2" disabled>Copy Prompt/);
  assert.match(html, /Graphic instructions ↗/);
  assert.match(html, /<strong>Replace:<\/strong> S002_GENERATE\.mp4/);
  assert.match(html, /<strong>Duration:<\/strong> 0\.00 seconds\./);
  assert.match(html, /Optional reference not supplied/);
  const quiet = buildCapcutSceneSummary({}, { blueprint: { scenes: [scene(1, 0, 2, { scene_type: 'logo' })] } });
  const plain = renderBrollSection(quiet, {});
  assert.match(plain, /Use recorded supporting shots and build any graphic cards as directed below\./);
  assert.match(plain, /data-capcut-next="prepare">Next: Prepare &amp; Send →/);
});

test('the audio section lists passages, recordings and the planned music', () => {
  const timed = { ...summary, scenes: summary.scenes.map((s, i) => (i === 0 ? { ...s, narration_segments: [{ segment_id: 'a', start_seconds: 1, end_seconds: 5 }] } : s)) };
  assert.deepEqual(summaryPassages(timed), [{ text: 'We begin here.', speaker: 'host', delivery: 'energetic', scenes: [1, 2], start: 1, end: 5 }]);
  const html = renderAudioSection(timed, guide);
  assert.match(html, /Voice from your recordings/);
  assert.match(html, /1 speech passages · 0:08\.0 estimated/);
  assert.match(html, /take\.mov<\/span><span>1:05\.3 · Recorded voice source · Saved on this laptop/);
  assert.match(html, /data-cc-scene="1"><span class="cc-dialogue-head">01 0:01\.0–0:05\.0 · host/);
  assert.match(html, /Continues across scenes 1, 2 · energetic/);
  assert.doesNotMatch(html, /cc-narration-controls|Music &amp; sound effects/);

  const record = { mode: 'all_ai', capcut: { assets: [{}] },
    guide: { editing: { music: 'Soft', sound_effects: ['Whoosh'] }, pre_record: { audio: { notes: 'Calm' } } } };
  const untimed = buildCapcutSceneSummary(record, { blueprint: { scenes: [scene(4, 0, 2, { spoken_text: 'Alone.' })], cast: [] } });
  const narrated = renderAudioSection(untimed, record);
  assert.match(narrated, /Finished narration/);
  assert.match(narrated, /<div id="cc-narration-controls"><\/div>/);
  assert.match(narrated, /♪<\/span><span>Recording 1<\/span><span>0:00\.0 · Narration source/);
  assert.match(narrated, /Voice direction<\/h4><p>Calm/);
  assert.match(narrated, /04 0:00\.0–0:02\.0 · Narrator.*Scene 4 · Keep the prepared narration/s);
  assert.match(narrated, /<p>Soft<\/p><p>Whoosh<\/p>/);
  const voiceOnly = buildCapcutSceneSummary({}, { blueprint: { ...blueprint, cast: [{ presence_type: 'voice_only' }] } });
  assert.match(renderAudioSection(voiceOnly, {}), /Narration over footage/);
  assert.match(renderAudioSection(buildCapcutSceneSummary({ guide: { editing: { music: 'M' } } }, { blueprint: { scenes: [scene(1, 0, 1)] } }), {}),
    /No narration required.*No spoken dialogue is required\./s);
});

test('readiness counts scenes, speech and optional references', () => {
  const html = renderReadinessSection(summary, guide);
  assert.match(html, /Bring the pieces together/);
  assert.deepEqual([...html.matchAll(/<li class="cc-check( done)?"><span class="cc-mark">(.)<\/span><strong>([^<]*)<\/strong><span>([^<]*)</g)]
    .map((m) => [Boolean(m[1]), m[2], m[3], m[4]]), [
    [true, '✓', 'Script &amp; scenes', '3 scenes'],
    [false, '○', 'Speech &amp; captions', 'Ready to prepare'],
    [false, '○', 'Reference images', '0/1 supplied · optional'],
  ]);
  const done = renderReadinessSection(summary, { capcut: { job: { status: 'completed' }, images_ready: true } });
  assert.match(done, /Your edit is prepared.*Speech &amp; captions<\/strong><span>Prepared.*cc-check done"><span class="cc-mark">✓<\/span><strong>Reference images/s);
});

test('hostile values stay text in every summary view', () => {
  const hostile = ['<img src=x onerror=alert(1)>', '"\'>', '</textarea><b>x</b>'];
  for (const value of hostile) {
    const bad = {
      scenes: [scene(value, 0, 2, { source_medium: 'app', title: value, motion_prompt: value, visual_direction: value, camera_direction: value,
        visible_character_ids: [value], on_screen_text: value, editing_direction: value, audio_instructions: value, audio_segment_ids: [value] })],
      audio_timeline: [{ segment_id: value, speaker_id: value, text: value, delivery_mode: value, start_seconds: 0, end_seconds: 2 }],
      audio_direction: { music: value },
    };
    const record = { references: { scene_images: [{ scene_number: value, path: value }] },
      capcut: { assets: [{ filename: value }], selected_scene: value }, guide: { pre_record: { audio: value } } };
    const s = buildCapcutSceneSummary(record, { blueprint: bad }, { [value]: value });
    const html = [renderCapcutTimeline(s, null, true), renderBrollSection(s, record), renderAudioSection(s, record), renderReadinessSection(s, record)].join('');
    assert.doesNotMatch(html, /<img src=x|<b>x<\/b>|"'>/, value);
    assert.ok(html.includes('&lt;img src=x onerror=alert(1)&gt;') || html.includes('&quot;&#39;&gt;') || html.includes('&lt;/textarea&gt;'), value);
  }
});
