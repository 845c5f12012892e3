// How long a passage should take to say and when each word of it falls: the reading plan of
// a take, the word timing the teleprompter follows and the word it is on at a given time.
// Words without a planned time are read at 2.2 words per second.

const WORDS_PER_SECOND = 2.2;
const FALLBACK_CUE = 'Continue the scene’s visual action.';

/** A value that is present and reads as a finite number (null and the empty text are not). */
export function usableNumber(value) {
  return value !== undefined && value !== null && value !== '' && Number.isFinite(Number(value));
}

export function scriptWords(text) {
  return String(text ?? '').trim().split(/\s+/).filter(Boolean);
}

const list = (value) => (Array.isArray(value) ? value : []);
const nonBlank = (value) => typeof value === 'string' && value.trim() !== '';

function lastSceneOf(passages, blueprint) {
  const numbers = new Set();
  for (const passage of passages) {
    const scenes = list(passage?.scenes).length > 0 ? passage.scenes : list(passage?.units).map((unit) => unit?.scene_number);
    for (const n of scenes) if (usableNumber(n)) numbers.add(Number(n));
  }
  let last = null;
  for (const scene of list(blueprint?.scenes)) {
    if (!scene || !usableNumber(scene.scene_number) || !numbers.has(Number(scene.scene_number))) continue;
    if (!usableNumber(scene.end_seconds)) continue;
    if (!last || Number(scene.end_seconds) > Number(last.end_seconds)) last = scene;
  }
  return last;
}

function speechEnd(passages) {
  let end = null;
  for (const passage of passages) {
    for (const unit of list(passage?.units)) {
      if (!usableNumber(unit?.planned_start) || !usableNumber(unit?.planned_duration)) continue;
      const value = Number(unit.planned_start) + Number(unit.planned_duration);
      if (end === null || value > end) end = value;
    }
  }
  return end;
}

export function readingPlan(passages, blueprint) {
  const items = list(passages).filter(Boolean);
  const readingSections = items.map((passage) => ({
    text: passage.text,
    targetSeconds: usableNumber(passage.duration) && Number(passage.duration) > 0
      ? Number(passage.duration)
      : Math.max(1, scriptWords(passage.text).length / WORDS_PER_SECOND),
  }));
  const last = lastSceneOf(items, blueprint);
  const end = speechEnd(items);
  const hold = last && end !== null ? Math.max(0, Number(last.end_seconds) - end) : 0;
  const actions = list(last?.subject_actions);
  const finalAction = actions.at(-1);
  let visualHoldCue = FALLBACK_CUE;
  if (nonBlank(finalAction)) visualHoldCue = finalAction;
  else if (nonBlank(last?.visual_direction)) visualHoldCue = last.visual_direction;
  return {
    targetSeconds: readingSections.reduce((sum, section) => sum + section.targetSeconds, 0),
    readingSections,
    visualHoldSeconds: hold >= 0.5 ? hold : 0,
    visualHoldCue,
  };
}

/** How long a word takes to say, in relative units: digits by their count, words by their
 * vowel groups (a silent final "e" left out). */
export function speechWeight(word) {
  const bare = String(word ?? '').replace(/[^A-Za-z0-9]/g, '');
  if (/^[0-9]/.test(bare)) return Math.max(1, 0.7 * bare.length);
  const runs = bare.toLowerCase().replace(/e$/, '').match(/[aeiouy]+/g)?.length ?? 0;
  return 0.65 + 0.55 * Math.max(1, runs);
}

const CLOSERS = '["\'”’»)\\]}]*';
const FULL_STOP = new RegExp(`[.!?]${CLOSERS}$`);
const SOFT_STOP = new RegExp(`[,;:—–]${CLOSERS}$`);

export function pauseWeight(word) {
  if (FULL_STOP.test(word)) return 1.1;
  if (SOFT_STOP.test(word)) return 0.55;
  return 0;
}

function timeWords(words, duration) {
  const weights = words.map((word) => [speechWeight(word), pauseWeight(word)]);
  const total = weights.reduce((sum, [speech, pause]) => sum + speech + pause, 0);
  let cursor = 0;
  return words.map((word, index) => {
    const [speech, pause] = weights[index];
    const start = cursor;
    const end = start + (speech / total) * duration;
    cursor = end + (pause / total) * duration;
    return { word, start, end, holdEnd: index === words.length - 1 ? duration : cursor };
  });
}

const positive = (value) => typeof value === 'number' && Number.isFinite(value) && value > 0;

export function timeScriptWords(script, target, sections) {
  const words = scriptWords(script);
  const duration = positive(target) ? target : Math.max(1, words.length / WORDS_PER_SECOND);
  if (words.length === 0) return { words: [], duration };
  const parts = list(sections);
  const sectioned = parts.length > 0
    && parts.every((section) => positive(section?.targetSeconds))
    && parts.flatMap((section) => scriptWords(section.text)).join(' ') === words.join(' ');
  if (!sectioned) return { words: timeWords(words, duration), duration };
  const sum = parts.reduce((total, section) => total + section.targetSeconds, 0);
  const timed = [];
  let offset = 0;
  for (const section of parts) {
    const sectionWords = scriptWords(section.text);
    const length = (section.targetSeconds * duration) / sum;
    if (sectionWords.length > 0) {
      for (const word of timeWords(sectionWords, length)) {
        timed.push({ word: word.word, start: word.start + offset, end: word.end + offset, holdEnd: word.holdEnd + offset });
      }
    }
    offset += length;
  }
  return { words: timed, duration: offset };
}

/** The index of the word being said at `t` seconds; -1 once the speech is over. */
export function currentWordIndex(timing, t) {
  const words = list(timing?.words);
  if (words.length === 0 || t >= timing.duration) return -1;
  let low = 0;
  let high = words.length - 1;
  let found = 0;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (words[mid].start <= t) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return found;
}
