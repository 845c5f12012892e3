// A stand-in for the native bridge: answers each command from a table of handlers and
// records every call. A command without a handler is refused the way the shell refuses
// an unknown name.

import { useBridge } from '../../src/api/native.js';

export function installFakeBridge(handlers = {}) {
  const calls = [];
  const bridge = {
    async invoke(cmd, args) {
      calls.push({ cmd, args: structuredClone(args) });
      if (!Object.prototype.hasOwnProperty.call(handlers, cmd)) throw `Command ${cmd} not found`;
      const handler = handlers[cmd];
      return typeof handler === 'function' ? handler(args, calls) : structuredClone(handler);
    },
    async listen(event, handler) {
      calls.push({ cmd: 'listen', args: { event } });
      handlers[`event:${event}`] = handler;
      return () => calls.push({ cmd: 'unlisten', args: { event } });
    },
  };
  useBridge(bridge);
  return { calls, handlers, commands: () => calls.map((call) => call.cmd) };
}

// The error value a command handler throws to make the call reject with that text.
export function reject(text) {
  return () => {
    throw text;
  };
}

// Console output of the code under test, captured instead of printed.
export function captureConsole(t) {
  const lines = [];
  for (const level of ['log', 'warn', 'error']) {
    t.mock.method(console, level, (...args) => lines.push(args.map(String).join(' ')));
  }
  return lines;
}

export function memoryStorage() {
  const map = new Map();
  return {
    getItem: (key) => (map.has(key) ? map.get(key) : null),
    setItem: (key, value) => map.set(key, String(value)),
    removeItem: (key) => map.delete(key),
    map,
  };
}
