// From ffmpeg's scene lines to the cut list and the times of the evidence frames.

export const SHOT_MARGIN = 0.15;
export const MAX_SPREAD_SAMPLES = 12;

function round3(value) {
  return Math.round(value * 1000) / 1000;
}

// Every "pts_time:" of showinfo's lines in the run's standard error, in order.
export function detectedSceneTimes(stderr) {
  return [...String(stderr ?? '').matchAll(/pts_time:([0-9.]+)/g)].map((match) => Number(match[1]));
}

// 0, then each detected time clear of both ends and more than the margin after the time
// detected just before it (kept or not).
export function cutList(detected, duration) {
  const cuts = [0];
  detected.forEach((time, index) => {
    if (!(time > SHOT_MARGIN && time < duration - SHOT_MARGIN)) return;
    if (index > 0 && !(time - detected[index - 1] > SHOT_MARGIN)) return;
    cuts.push(time);
  });
  return cuts;
}

// `maximum` times spread over a video without cuts: one per 5 s, the last short of the end.
export function spreadSampleTimes(duration, maximum) {
  const d = Math.max(0, Number(duration) || 0);
  if (d === 0) return [0];
  const n = Math.min(maximum, Math.max(1, Math.ceil(d / 5)));
  if (n === 1) return [Math.min(0.5, d * 0.2)];
  const tail = d >= 10 ? 0.75 : 0.35;
  const end = Math.max(0, d - tail);
  return Array.from({ length: n }, (_, k) => (k / (n - 1)) * end);
}

// One time per shot (its middle), or spread times for a single shot.
export function sampleTimes(cuts, duration) {
  if (cuts.length < 2) return spreadSampleTimes(duration, MAX_SPREAD_SAMPLES);
  return cuts.map((start, index) => {
    const end = index + 1 < cuts.length ? cuts[index + 1] : duration;
    return round3((start + end) / 2);
  });
}

// The times tried for one evidence frame: t, then half a second and a second and a half earlier.
export function frameCandidates(time) {
  const candidates = [time, Math.max(0, time - 0.5), Math.max(0, time - 1.5)].map(round3);
  return candidates.filter((value, index) => candidates.indexOf(value) === index);
}
