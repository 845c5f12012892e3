// Driving Kelvaro's real window through WebKitWebDriver beside a minimal WebKitGTK app driven the
// same way, alternating, in one run. Run through bench/webdriver/run, which gives it a private
// X display, session bus, Secret Service and folders. Per try and app, one session:
//   session   new-session request to its answer
//   usable    new-session request to the sign-in card's button rendered
//   find+click   finding the e-mail field and clicking it
//   click->answer   a click on "Send login code" to the native answer shown in the page
// Figures: medians over the tries (KELVARO_BENCH_TRIES, default 20).
import { openWindow, startDouble, TEST_WINDOW } from '../../ui/test/window/harness.js';

const tries = Number(process.env.KELVARO_BENCH_TRIES || 20);
const MINIMAL = process.env.KELVARO_BENCH_MINIMAL;
const SENT = 'Code sent. Check your email.';

// In-page waits poll the DOM every 5 ms (animation frames would add the cost of painting, which
// the start-up benchmark measures on its own).
const until = (condition) => `const done = arguments[arguments.length - 1];
  const check = () => { if (${condition}) done(true); else setTimeout(check, 5); };
  check();`;
const rendered = (selector) => until(`document.querySelector(${JSON.stringify(selector)})?.getClientRects().length`);
const answerShown = until(`document.getElementById('login-status')?.getClientRects().length`
  + ` && document.getElementById('login-status').textContent.trim() === ${JSON.stringify(SENT)}`);

const apps = {
  minimal: {
    args: () => ['--automation'],
    binary: MINIMAL,
    // Nothing to go back to: the status line is emptied.
    reset: (session) => session.execute("document.getElementById('login-status').textContent = '';"),
  },
  kelvaro: {
    args: (double) => ['--automation', '--api-base', double.baseUrl],
    binary: TEST_WINDOW,
    // Back to the e-mail step, which hides the status line.
    reset: async (session) => {
      await session.click('#back-email');
      await session.waitFor("!document.getElementById('login-status').getClientRects().length");
    },
  },
};

const now = () => performance.now();
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor((list.length - 1) / 2)];

async function oneTry(app, double) {
  const started = now();
  const window = await openWindow({ args: app.args(double), binary: app.binary });
  const session = now() - started;
  try {
    await window.session.executeAsync(rendered('#send-code'));
    const usable = now() - started;
    await window.session.sendKeys('#login-email', 'me@example.com');
    let t = now();
    await window.session.click(await window.session.find('#login-email'));
    const findClick = now() - t;
    const button = await window.session.find('#send-code');
    t = now();
    await window.session.click(button);
    await window.session.executeAsync(answerShown);
    const answer = now() - t;
    await app.reset(window.session);
    return { session, usable, findClick, answer };
  } finally {
    await window.close();
  }
}

const double = await startDouble();
const samples = { minimal: [], kelvaro: [] };
try {
  for (const name of Object.keys(apps)) await oneTry(apps[name], double);  // warm the file cache
  for (let i = 0; i < tries; i += 1) {
    for (const name of Object.keys(apps)) samples[name].push(await oneTry(apps[name], double));
  }
} finally {
  await double.stop();
}

const rows = [
  ['session start', 'session', '400-650'],
  ['sign-in card usable', 'usable', '900-1400'],
  ['find + click', 'findClick', '30'],
  ['click -> native answer shown', 'answer', '90-135'],
];
console.log(`WebDriver round trips, median of ${tries} tries each, alternating (ms):`);
console.log('  what                           minimal   kelvaro   ratio  (reference, minimal app)');
for (const [label, key, reference] of rows) {
  const m = median(samples.minimal.map((s) => s[key]));
  const k = median(samples.kelvaro.map((s) => s[key]));
  const ratio = k / m;
  console.log(`  ${label.padEnd(30)} ${m.toFixed(1).padStart(7)}   ${k.toFixed(1).padStart(7)}   ${ratio.toFixed(2)}`
    + `   (${reference})  target <= 1.5: ${ratio <= 1.5 ? 'met' : 'NOT met'}`);
}
