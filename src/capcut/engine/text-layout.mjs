// Text on screen: line wrapping, two-line pages, caption cards and the
// headline and callout cards planned for a scene. Lengths count code points.
// Pure module: no platform APIs, nothing runs at import.

import { num, speechTokens, asList } from './scene-inputs.mjs';

const chars = (text) => [...text];

export function wrapText(text, limit = 32) {
  const lines = [];
  for (const raw of String(text ?? '').split('\n')) {
    const wordsOfLine = raw.trim().split(/\s+/u).filter(Boolean);
    let current = [];
    for (let word of wordsOfLine.map(chars)) {
      while (word.length > limit) {
        if (current.length) {
          lines.push(current.join(''));
          current = [];
        }
        lines.push(word.slice(0, limit).join(''));
        word = word.slice(limit);
      }
      if (current.length + (current.length ? 1 : 0) + word.length > limit) {
        if (current.length) lines.push(current.join(''));
        current = [...word];
      } else {
        if (current.length) current.push(' ');
        current.push(...word);
      }
    }
    if (current.length) lines.push(current.join(''));
  }
  return lines;
}

export function textPages(text, limit = 32) {
  const lines = wrapText(text, limit);
  const pages = [];
  for (let i = 0; i < lines.length; i += 2) pages.push(lines.slice(i, i + 2).join('\n'));
  return pages;
}

const ARTICLES = new Set(['a', 'an', 'the']);
const contentTokens = (text) => speechTokens(text).filter((t) => !ARTICLES.has(t));

export function repeatsDialogue(text, speech) {
  const candidate = contentTokens(text);
  const n = candidate.length;
  if (n === 0) return true;
  const allowed = Math.max(n + 3, Math.ceil(1.8 * n));
  for (const spoken of Array.isArray(speech) ? speech : []) {
    const source = contentTokens(spoken);
    for (let p = 0; p + n <= source.length; p += 1) {
      let k = 0;
      while (k < n && source[p + k] === candidate[k]) k += 1;
      if (k === n) return true;
    }
    if (n < 4) continue;
    for (let p = 0; p < source.length; p += 1) {
      if (source[p] !== candidate[0]) continue;
      let position = p;
      let k = 1;
      for (; k < n; k += 1) {
        let next = position + 1;
        while (next < source.length && source[next] !== candidate[k]) next += 1;
        if (next >= source.length) break;
        position = next;
      }
      if (k === n && position - p + 1 <= allowed) return true;
    }
  }
  return false;
}

export function captionGroups(words) {
  const groups = [];
  let group = [];
  for (const word of Array.isArray(words) ? words : []) {
    if (group.length) {
      const trial = [...group, word];
      const text = trial.map((w) => String(w.word ?? '')).join(' ');
      if (textPages(text, 30).length > 1 || trial.length > 7) {
        groups.push(group);
        group = [word];
        continue;
      }
    }
    group.push(word);
  }
  if (group.length) groups.push(group);
  return groups;
}

const RANGE_IN_TEXT = /(\d+(?:\.\d+)?)\s*[–—-]\s*(\d+(?:\.\d+)?)/;

/** The scene-relative timing of an overlay, scaled to the prepared length. */
export function interval(overlay, scene, duration) {
  let start;
  let end;
  if (typeof overlay?.start_seconds === 'number' && typeof overlay?.end_seconds === 'number') {
    start = overlay.start_seconds;
    end = overlay.end_seconds;
  } else {
    const match = RANGE_IN_TEXT.exec(String(overlay?.instructions ?? ''));
    if (!match) return null;
    start = Number(match[1]);
    end = Number(match[2]);
  }
  let origin = num(scene?.start_seconds);
  if (!Number.isFinite(origin)) origin = 0;
  const planEnd = num(scene?.end_seconds);
  const span = planEnd - origin;
  if (!(span > 0 && end > start)) return null;
  if (origin > 0 && start >= origin - 0.05 && end <= planEnd + 0.05) {
    start -= origin;
    end -= origin;
  }
  const clamp = (t) => Math.min(duration, Math.max(0, t));
  start = clamp((start * duration) / span);
  end = clamp((end * duration) / span);
  return end > start ? { start, end } : null;
}

function valueLines(value) {
  const flat = (v) => (typeof v === 'string' ? [v] : Array.isArray(v) ? [v.flatMap(flat).join('\n')] : []);
  const text = flat(value).join('\n');
  return text.split(/\n+/).map((line) => line.trim()).filter((line) => line !== '');
}

const INDEPENDENT = ['disclosure', 'disclaimer', 'legal', 'sponsor', 'paid partnership'];
const SPOKEN_CAPTIONS = /dialogue captions?|speech captions?|subtitles?|phrase[- ]level|(?:sync|following|follow|match).{0,45}(?:spoken|speech|dialogue)/i;

export function plannedTextEvents(scene, entry, duration, blueprint = {}) {
  const D = duration;
  const linked = asList(scene?.audio_segment_ids).map(String);
  const segments = asList(blueprint?.audio_timeline)
    .filter((s) => s && (linked.length === 0 || linked.includes(String(s.segment_id))));
  const speech = [scene?.spoken_text, scene?.narration_text, scene?.caption_text, ...segments.map((s) => s.text)]
    .filter((t) => typeof t === 'string' && t !== '');

  const candidates = [];
  const seen = new Set();
  const add = (value, timing, independent) => {
    for (const line of valueLines(value)) {
      const key = speechTokens(line).join(' ');
      if (key === 'ai generated illustrative visual') continue;
      if (!independent && repeatsDialogue(line, speech)) continue;
      if (seen.has(key)) continue;
      seen.add(key);
      candidates.push({ text: line, timing });
    }
  };

  for (const overlay of asList(scene?.editing_overlays)) {
    if (!overlay || String(overlay.kind ?? '').trim().toLowerCase() !== 'text') continue;
    const about = [overlay.role, overlay.purpose, overlay.instructions]
      .filter((v) => v !== undefined && v !== null).join(' ').toLowerCase();
    const independent = INDEPENDENT.some((word) => about.includes(word));
    if (!independent && SPOKEN_CAPTIONS.test(String(overlay.instructions ?? ''))) continue;
    add(overlay.content, interval(overlay, scene, D), independent);
  }
  const onScreen = entry?.on_screen_text !== undefined && entry?.on_screen_text !== null ? entry.on_screen_text : scene?.on_screen_text;
  add(onScreen, null, false);

  const timed = candidates.filter((c) => c.timing).sort((a, b) => a.timing.start - b.timing.start);
  const untimed = candidates.filter((c) => !c.timing);
  const cards = [];
  timed.forEach((candidate, k) => {
    const start = candidate.timing.start;
    const end = Math.min(candidate.timing.end, k + 1 < timed.length ? timed[k + 1].timing.start : D);
    if (!(end > start)) return;
    const pages = textPages(candidate.text, 32);
    const share = (end - start) / pages.length;
    pages.forEach((text, p) => cards.push({ text, start: start + p * share, duration: share }));
  });

  const gaps = [];
  let cursor = 0;
  for (const card of [...cards].sort((a, b) => a.start - b.start)) {
    if (card.start > cursor) gaps.push([cursor, card.start]);
    cursor = Math.max(cursor, card.start + card.duration);
  }
  if (cursor < D) gaps.push([cursor, D]);

  const pages = untimed.flatMap((c) => textPages(c.text, 32));
  const free = gaps.reduce((sum, [a, b]) => sum + (b - a), 0);
  let next = 0;
  gaps.forEach(([a, b], g) => {
    const remaining = pages.length - next;
    if (remaining <= 0) return;
    const take = g === gaps.length - 1
      ? remaining
      : Math.min(remaining, Math.max(0, Math.floor((pages.length * (b - a)) / Math.max(0.001, free) + 0.5)));
    if (take === 0) return;
    const share = (b - a) / take;
    for (let p = 0; p < take; p += 1) cards.push({ text: pages[next + p], start: a + p * share, duration: share });
    next += take;
  });
  if (next < pages.length) {
    const all = candidates.flatMap((c) => textPages(c.text, 32));
    const count = Math.max(1, all.length);
    return all.map((text, i) => ({ text, start: (i * D) / count, duration: D / count }));
  }
  return cards.map((card, order) => ({ card, order }))
    .sort((a, b) => (a.card.start - b.card.start) || (a.order - b.order))
    .map((x) => x.card);
}
