// The page's only door to the native side. The shell injects a frozen bridge
// (`window.__kelvaro`) before this script runs; every command, dialog, companion-tool
// run and event subscription of the page goes through the functions below.
// A rejection is always the native side's exact text as a plain string.

import { whileSessionLasts } from '../common/account-session.js';

let overrideBridge = null;

// Test seam: unit tests hand in a fake with the bridge's shape {invoke, listen}.
export function useBridge(bridge) {
  overrideBridge = bridge;
}

function bridge() {
  const current = overrideBridge || globalThis.__kelvaro;
  if (!current || typeof current.invoke !== 'function') {
    throw 'The Kelvaro native bridge is unavailable.';
  }
  return current;
}

function asText(error) {
  return typeof error === 'string' ? error : String(error);
}

// Calls a named command with camelCase arguments; resolves with the parsed answer.
// An answer that comes after the account signed out is dropped: the work waiting for it was
// that account's, and neither its next step nor its error handling may act for the next one.
export function invoke(cmd, args = {}) {
  return new Promise((resolve, reject) => {
    const current = bridge();
    Promise.resolve(current.invoke(cmd, args)).then(whileSessionLasts(resolve), whileSessionLasts((error) => reject(asText(error))));
  });
}

// Open dialog: null when cancelled, a path, or a list of paths when `multiple` is true.
export function openFileDialog(options) {
  return invoke('plugin:dialog|open', { options });
}

// Save dialog: the chosen full path, or null when cancelled.
export function saveFileDialog(options) {
  return invoke('plugin:dialog|save', { options });
}

// An open dialog's answer as a list: a single path is a list of one, a cancel is empty.
export function chosenPaths(answer) {
  if (answer === null || answer === undefined) return [];
  if (Array.isArray(answer)) return answer.filter((path) => typeof path === 'string');
  return typeof answer === 'string' ? [answer] : [];
}

// Runs one companion tool ("binaries/ffprobe", "binaries/ffmpeg", "binaries/yt-dlp")
// to completion; resolves with {code, stdout, stderr}. Rejects when it cannot start.
export async function runTool(program, args) {
  const result = await invoke('plugin:shell|execute', {
    program,
    args: args.map(String),
    options: { sidecar: true },
  });
  return {
    code: result ? result.code : null,
    stdout: result && typeof result.stdout === 'string' ? result.stdout : '',
    stderr: result && typeof result.stderr === 'string' ? result.stderr : '',
  };
}

// A run whose exit code is not 0 fails with its stderr, or the caller's sentence when
// stderr is empty; a successful run gives stdout.
export async function runToolChecked(program, args, fallback) {
  const result = await runTool(program, args);
  if (result.code !== 0) throw new Error(result.stderr.trim() || fallback);
  return result.stdout;
}

// Subscribes to a native event; resolves with the function that ends the subscription.
// The handler receives {event, payload}, and no longer once the account has signed out.
export function listen(event, handler) {
  return new Promise((resolve, reject) => {
    const current = bridge();
    Promise.resolve(current.listen(event, whileSessionLasts(handler))).then(resolve, (error) => reject(asText(error)));
  });
}
