// A companion-tool run that never rejects: a tool that cannot be started reads as a failed
// run whose standard error is the runner's text, as callers treat both alike.

import { runTool } from '../api/native.js';

export async function runToolSettled(program, args) {
  try {
    return await runTool(program, args);
  } catch (error) {
    return { code: null, stdout: '', stderr: String(error) };
  }
}

// The run's standard output, or an error with its standard error (else `fallback`).
export async function runToolOrFail(program, args, fallback) {
  const result = await runToolSettled(program, args);
  if (result.code !== 0) throw new Error(result.stderr.trim() || fallback);
  return result;
}
