// ffmpeg and ffprobe as the engine runs them: argument text, the media log,
// one retry of an empty output, and the probe of every finished clip.

import { num, asList } from './scene-inputs.mjs';
import { join, baseName, dirName, exists, fileSize, progress } from './job-files.mjs';

/** The engine's environment minus loader overrides: the runtime refuses to
 * start a named executable while such variables are set. */
function childEnvironment() {
  const env = {};
  for (const [name, value] of Object.entries(Deno.env.toObject())) {
    if (/^(LD_|DYLD_)/i.test(name)) continue;
    env[name] = value;
  }
  return env;
}

const decoder = new TextDecoder();

/** Numbers as plain decimal text in their shortest round-trip digits; ffmpeg
 * reads no exponent form, which very small or large numbers would get. */
export function argumentText(value) {
  if (typeof value !== 'number') return String(value);
  const text = String(value);
  const match = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!match) return text;
  const [, sign, lead, rest = '', exponentText] = match;
  const digits = lead + rest;
  const exponent = Number(exponentText);
  if (exponent < 0) return `${sign}0.${'0'.repeat(-exponent - 1)}${digits}`;
  return `${sign}${digits}${'0'.repeat(Math.max(0, exponent - rest.length))}`;
}

export class MediaTools {
  constructor(input, jobDir) {
    this.ffmpeg = String(input.ffmpeg ?? '');
    this.jobDir = jobDir;
    this.logPath = join(jobDir, 'media-processing.log');
    this.renders = new Map();
    this.env = childEnvironment();
    this.ffprobe = null;
    if (typeof input.ffprobe === 'string' && input.ffprobe !== '') {
      this.ffprobe = input.ffprobe;
    } else if (baseName(this.ffmpeg).startsWith('ffmpeg')) {
      const guess = join(dirName(this.ffmpeg), this.ffmpeg.endsWith('.exe') ? 'ffprobe.exe' : 'ffprobe');
      if (exists(guess)) this.ffprobe = guess;
    }
  }

  log(entry) {
    Deno.writeTextFileSync(this.logPath, `${JSON.stringify(entry)}\n`, { append: true });
  }

  run(executable, args, captureStdout) {
    try {
      const output = new Deno.Command(executable, {
        args, cwd: this.jobDir, stdin: 'null', stdout: captureStdout ? 'piped' : 'null', stderr: 'piped',
        env: this.env, clearEnv: true,
      }).outputSync();
      return {
        code: output.code, signal: output.signal ?? null, launchError: '',
        stdout: captureStdout ? decoder.decode(output.stdout) : '', stderr: decoder.decode(output.stderr),
      };
    } catch (error) {
      return { code: null, signal: null, launchError: String(error?.message ?? error), stdout: '', stderr: '' };
    }
  }

  ff(renderArgs, repeat = false) {
    const args = ['-v', 'warning', '-nostdin', '-y', ...renderArgs.map(argumentText)];
    this.log({ event: 'start', executable: this.ffmpeg, args });
    const result = this.run(this.ffmpeg, args, false);
    this.log({ event: 'exit', code: result.code, signal: result.signal, launch_error: result.launchError, stderr: result.stderr.slice(-16000) });
    if (result.launchError !== '' || result.code !== 0) {
      const exit = result.code === null ? 'unavailable' : `${result.code} (0x${(result.code >>> 0).toString(16).toUpperCase()})`;
      const signal = result.signal ? `; signal ${result.signal}` : '';
      const detail = [result.launchError, result.stderr.trim(), 'FFmpeg exited without an error message.'].find((t) => t !== '');
      throw new Error(`Local media processing failed; exit ${exit}${signal}: ${detail.slice(-2400)} Full details: ${this.logPath}`);
    }
    const output = String(renderArgs[renderArgs.length - 1]);
    this.renders.set(output, renderArgs);
    if (/\.(mp4|wav|jpg)$/i.test(output) && fileSize(output) < 128) {
      this.log({ event: 'empty_output', path: output, retried: repeat });
      if (repeat) {
        throw new Error(`Local processing produced an empty media file: ${baseName(output)}. Prepare the project again. Full details: ${this.logPath}`);
      }
      progress('Retrying an incomplete local media file…');
      this.ff(renderArgs, true);
    }
  }

  /** Returns null when the file holds the stream kind at the expected length,
   * else the reason it failed. */
  inspect(file, kind, expected) {
    const result = this.run(this.ffprobe, ['-v', 'error', '-show_format', '-show_streams', '-of', 'json', file], true);
    if (result.launchError !== '') return result.launchError;
    if (result.code !== 0) return result.stderr !== '' ? result.stderr : 'The clip could not be opened.';
    let probe;
    try {
      probe = JSON.parse(result.stdout);
    } catch {
      return 'The clip could not be opened.';
    }
    const duration = num(probe?.format?.duration);
    const streams = asList(probe?.streams);
    if (!Number.isFinite(duration) || !(duration > 0) || Math.abs(duration - expected) > 0.15 ||
      !streams.some((s) => s && s.codec_type === kind)) {
      return 'Incomplete media stream or incorrect duration.';
    }
    return null;
  }

  check(file, kind, expected) {
    const reason = this.inspect(file, kind, expected);
    if (reason === null) return;
    const render = this.renders.get(file);
    if (!render) throw new Error(`Prepared media could not be validated: ${baseName(file)}`);
    this.log({ event: 'repair_output', path: file, reason });
    this.ff(render, true);
    const again = this.inspect(file, kind, expected);
    if (again !== null) throw new Error(`Prepared media validation failed for ${baseName(file)}. Prepare the project again. ${again}`);
  }
}
