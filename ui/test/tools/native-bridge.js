// The page's bridge wired to the real native side for node suites: commands run through
// kelvaro-ipc (the program's own command table) in a private account, and companion-tool runs
// start the tools laid beside the program, as the window's runner does.

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useBridge } from '../../src/api/native.js';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const BIN = process.env.KELVARO_BIN || join(repo, 'build/test/bin');

export function run(program, args, env = process.env) {
  return new Promise((resolveRun, rejectRun) => {
    const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', rejectRun);
    child.on('close', (code) => resolveRun({ code, stdout: Buffer.concat(out).toString(), stderr: Buffer.concat(err).toString() }));
  });
}

// A signed-in account's folders under a fresh data folder; answers the environment and root.
export function privateAccount() {
  const root = mkdtempSync(join(tmpdir(), 'kv-library-tools-'));
  const data = join(root, 'data');
  const scope = 'c'.repeat(64);
  const appData = join(data, 'ai.kelvaro.desktop');
  mkdirSync(join(appData, 'accounts', scope), { recursive: true });
  writeFileSync(join(appData, 'desktop-state.json'), JSON.stringify({ email: null, device_uuid: null, local_account_scope: scope }));
  const env = { ...process.env, XDG_DATA_HOME: data, HOME: join(root, 'home') };
  mkdirSync(env.HOME, { recursive: true });
  return { root, env, account: join(appData, 'accounts', scope) };
}

export function installNativeBridge(env) {
  const calls = [];
  useBridge({
    async invoke(cmd, args) {
      calls.push({ cmd, args });
      if (cmd === 'plugin:shell|execute') {
        const result = await run(join(BIN, basename(args.program)), args.args, env);
        return { code: result.code, signal: null, stdout: result.stdout, stderr: result.stderr };
      }
      const result = await run(join(BIN, 'kelvaro-ipc'), [cmd, JSON.stringify(args ?? {})], env);
      const text = result.stdout.trim();
      if (result.code !== 0) throw text;
      return JSON.parse(text);
    },
    async listen() {
      return () => {};
    },
  });
  return calls;
}
