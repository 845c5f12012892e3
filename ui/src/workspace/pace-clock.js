// The teleprompter's clock: seconds of speech at an adjustable rate, on a monotonic clock in
// milliseconds. Paused time is skipped, so the guide resumes where it stopped.

const MIN_RATE = 0.6;
const MAX_RATE = 1.4;

export function createPaceClock() {
  let running = false;
  let paused = false;
  let last = 0;
  let position = 0;
  let rate = 1;

  const advance = (now) => {
    if (running && !paused) position = Math.max(0, position + ((now - last) / 1000) * rate);
    last = now;
  };

  return {
    start(now) {
      position = 0;
      last = now;
      running = true;
      paused = false;
    },
    position(now) {
      advance(now);
      return position;
    },
    setRate(value, now) {
      advance(now);
      const next = typeof value === 'number' && !Number.isNaN(value) ? value : 1;
      rate = Math.min(MAX_RATE, Math.max(MIN_RATE, next));
    },
    pause(now) {
      advance(now);
      paused = true;
    },
    resume(now) {
      last = now;
      paused = false;
    },
    stop(now) {
      advance(now);
      running = false;
    },
    get paused() {
      return paused;
    },
    get rate() {
      return rate;
    },
  };
}
