import test from 'node:test';
import assert from 'node:assert/strict';
import {
  formatCount, formatSceneTime, humaniseKey, renderFieldTable, renderStructuredValue,
} from '../../src/tessary/value-readers.js';
import { analysisEntries, ctaNearBeat, listItemText } from '../../src/tessary/tessary-sections.js';
import { tessaryMarkup } from '../../src/tessary-view.js';
import { tessaryBaseName, tessaryJsonText } from '../../src/tessary/tessary-export.js';

test('scene times read minutes, two-digit seconds and tenths', () => {
  const cases = [
    [65.04, '1:05.0'], [59.96, '1:00.0'], [-3, '0:00.0'], [0, '0:00.0'], [3.25, '0:03.3'], [600, '10:00.0'],
    ['12.5', '0:12.5'], [null, '—'], [undefined, '—'], ['', '—'], ['soon', '—'], [Number.NaN, '—'], [true, '—'],
  ];
  for (const [input, expected] of cases) assert.equal(formatSceneTime(input), expected, String(input));
});

test('keys become labels and counts keep one decimal only when needed', () => {
  assert.equal(humaniseKey('call_to_action'), 'Call To Action');
  assert.equal(humaniseKey('music'), 'Music');
  assert.equal(formatCount(3), '3');
  assert.equal(formatCount(2.25), '2.3');
});

test('structured values render each kind with its fallback text', () => {
  const cases = [
    [null, 'Not established'], ['  ', 'Not established'], [true, 'Yes'], [false, 'No'], [[], 'None identified'],
    [3, '3'], [2.5, '2.50'], ['plain', 'plain'],
  ];
  for (const [input, text] of cases) {
    assert.equal(renderStructuredValue(input).replace(/<[^>]+>/g, ''), text, JSON.stringify(input));
  }
  const list = renderStructuredValue([
    null, 'said', { description: 'wide shot', time_seconds: 4 }, { observation: 'smiles', time_seconds: null },
    { text: 'caption' }, { tone: 'warm', tags: ['a', 'b'], empty: '' },
  ]).replace(/<[^>]+>/g, '|');
  for (const part of ['Not established', 'said', '0:04.0', 'wide shot', 'smiles', 'caption', 'Tone: warm · Tags: a, b']) {
    assert.ok(list.includes(part), `${part} in ${list}`);
  }
  assert.ok(!list.includes('Empty'));
});

test('field tables escape keys and values and list the evidence after the members', () => {
  const html = renderFieldTable({
    '<img src=x onerror=alert(1)>_key': '<b>bold</b>',
    nested: { 'a"b': "it's" },
    evidence: [{ time_seconds: 1.5, evidence_type: '<i>frame</i>', observation: '<script>x</script>' }, { text: 'heard' }],
  });
  assert.ok(!/<img|<b>|<script|<i>/.test(html), html);
  assert.ok(html.includes('&lt;img Src=x Onerror=alert(1)&gt; Key'), html);
  assert.ok(html.includes('&lt;b&gt;bold&lt;/b&gt;'));
  assert.ok(html.includes('A&quot;b') && html.includes('it&#39;s'));
  assert.ok(html.indexOf('Nested') < html.indexOf('0:01.5'), 'evidence rows come last');
  assert.ok(html.includes('<span class="evidence-type">&lt;i&gt;frame&lt;/i&gt;</span>'), html);
  assert.ok(html.includes('<span class="evidence-type">Evidence</span><span class="evidence-text">heard</span>'));
  assert.ok(!html.includes('<div class="structured-key">Evidence</div>'), 'no member row for the evidence key');
  assert.equal(renderFieldTable({}).replace(/<[^>]+>/g, ''), 'Not established');
});

test('analysis sections keep allowed, non-empty members without evidence', () => {
  assert.deepEqual(analysisEntries({ notes: 'n' }, ['visual_style']), {});
  assert.deepEqual(
    analysisEntries({ mood: 'calm', evidence: [1], music_style: null, pacing: '', vocal_energy: [], other: 'x' }, ['mood', 'pacing', 'other']),
    { mood: 'calm', other: 'x' },
  );
  assert.deepEqual(Object.keys(analysisEntries({ b: 1, a: 2 })), ['b', 'a'], 'the object\'s own order');
});

test('a CTA time is near a beat inside it (0.5 s either side) or 2.5 s from its start', () => {
  const cases = [
    [12.0, [{ start_seconds: 10, end_seconds: 11.8 }], true],
    [12.0, [{ start_seconds: 15, end_seconds: 18 }], false],
    [12.0, [{ start_seconds: 14.5, end_seconds: 18 }], true],
    [12.0, [{ start_seconds: 5, end_seconds: 11.4 }], false],
    [12.0, [{ start_seconds: 10, end_seconds: null }], false],
  ];
  for (const [time, beats, near] of cases) assert.equal(ctaNearBeat(time, beats), near, JSON.stringify(beats));
});

test('list items show what was observed, else text, description or members', () => {
  assert.equal(listItemText('plain'), 'plain');
  assert.equal(listItemText({ observation: 'o', text: 't' }), 'o');
  assert.equal(listItemText({ text: 't', description: 'd' }), 't');
  assert.equal(listItemText({ description: 'd' }), 'd');
  assert.equal(listItemText({ why_it_works: 'fast', score: 2 }), 'Why It Works: fast · Score: 2');
});

test('the screen states confidence, fallbacks and chips from the record', () => {
  const base = { video_id: 'v1', display_name: 'Clip', frames: [{ time_seconds: 1, path: '/f1' }], duration_seconds: 20, width: 720, height: 1280 };
  const rich = tessaryMarkup({ ...base, tessary: { primary_format: { format_name: 'Demo', confidence: 0.876 }, transcript_segments: [{}, {}] } });
  assert.ok(rich.includes('88% confidence'));
  for (const chip of ['0:20 duration', '720×1280', '1 source frames', '2 transcript segments']) assert.ok(rich.includes(chip), chip);
  const bare = tessaryMarkup({ ...base, frames: [], width: null, tessary: {} });
  for (const text of ['Confidence unavailable', 'Unclassified', 'No executive analysis returned.', 'No transcript was available for this analysis.',
    'Not identified in the supplied evidence.', 'None identified.', 'No rationale returned.',
    'No consistent on-camera presenter was evidenced in the supplied Tessary data.',
    'No distinct persuasion mechanisms were established from the supplied evidence.']) {
    assert.ok(bare.includes(text), text);
  }
  assert.ok(!bare.includes('source frames') && !bare.includes('×'));
  assert.ok(!bare.includes('Notable Moments'));
  const visual = tessaryMarkup({ ...base, tessary: { visual_analysis: { notes: 'only notes' } } });
  assert.ok(/id="tessary-visual"[\s\S]*No additional evidence-backed findings for this section\./.test(visual));
});

test('the CTA card shows a frame only away from the structure beats', () => {
  const frameOf = (structure) => tessaryMarkup({
    video_id: 'v', display_name: 'x', tessary: { cta_analysis: { time_seconds: 12 }, structure },
  }).includes('CTA source frame');
  assert.equal(frameOf([{ start_seconds: 10, end_seconds: 11.8 }]), false);
  assert.equal(frameOf([{ start_seconds: 15, end_seconds: 18 }]), true);
});

test('downloads are named after the video with unsafe characters made spaces', () => {
  const cases = [
    [{ display_name: 'a/b:c' }, 'a b c'],
    [{ display_name: '', original_filename: 'clip<1>?.mp4' }, 'clip 1 .mp4'],
    [{ display_name: '  "*|\\  ' }, 'Tessary'],
    [{}, 'Tessary'],
    [{ display_name: 'x'.repeat(100) }, 'x'.repeat(80)],
  ];
  for (const [video, expected] of cases) assert.equal(tessaryBaseName(video), expected, JSON.stringify(video));
});

test('the JSON export holds the Tessary, the cut list and the frame times in that order', () => {
  const text = tessaryJsonText({ tessary: { b: 1, a: [2] }, frames: [{ time_seconds: 1.5, path: 'p' }, { time_seconds: '2' }] });
  assert.deepEqual(Object.keys(JSON.parse(text)), ['tessary', 'detected_shot_boundaries', 'evidence_frame_timestamps']);
  assert.deepEqual(JSON.parse(text).detected_shot_boundaries, []);
  assert.deepEqual(JSON.parse(text).evidence_frame_timestamps, [1.5, 2]);
  assert.ok(text.startsWith('{\n  "tessary": {\n    "b": 1,'), text);
});
