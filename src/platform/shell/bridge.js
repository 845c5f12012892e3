// The page's only door to the native side, injected at document start into the top frame
// of the app's own page. The per-start key lives in this closure and never reaches page code.
// Wire: postMessage({cmd, args, key}) on the "kelvaro" handler answers an envelope
// {ok: true, json} | {ok: true, parts, id} | {ok: false, error}. An answer arrives as its JSON
// text and is parsed here, so the native side never builds a JavaScript value on its main
// thread; big answers come in slices that are fetched one by one and joined here.
(() => {
  'use strict';
  const key = '__KELVARO_KEY__';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kelvaro;
  if (!handler || typeof handler.postMessage !== 'function') return;
  const post = handler.postMessage.bind(handler);
  const listeners = new Map(); // event name -> Set of handlers

  const fail = (error) => Promise.reject(typeof error === 'string' ? error : String(error));

  function parsed(text) {
    try {
      return JSON.parse(text);
    } catch {
      throw 'The command answered with text that is not JSON.';
    }
  }

  async function unwrap(envelope) {
    if (!envelope || typeof envelope !== 'object') throw 'The native side answered without a reply.';
    if (!envelope.ok) throw typeof envelope.error === 'string' ? envelope.error : String(envelope.error);
    if (typeof envelope.parts !== 'number') return parsed(envelope.json);
    const pieces = [];
    for (let index = 0; index < envelope.parts; index += 1) {
      const part = await post({ cmd: '__kelvaro_part', args: { id: envelope.id, index }, key });
      if (!part || !part.ok) throw part && typeof part.error === 'string' ? part.error : 'The answer was lost.';
      pieces.push(parsed(part.json));
    }
    return parsed(pieces.join(''));
  }

  function invoke(cmd, args) {
    if (typeof cmd !== 'string') return fail('Command name must be a string.');
    let message;
    try {
      message = { cmd, args: args === undefined ? {} : JSON.parse(JSON.stringify(args)), key };
    } catch (error) {
      return fail(String(error));
    }
    return post(message).then(unwrap, (error) => { throw typeof error === 'string' ? error : String(error && error.message || error); });
  }

  async function listen(event, fn) {
    if (typeof fn !== 'function') throw 'An event handler must be a function.';
    await invoke('plugin:event|listen', { event });
    let set = listeners.get(event);
    if (!set) { set = new Set(); listeners.set(event, set); }
    const entry = (payload) => fn({ event, payload });
    set.add(entry);
    return () => {
      set.delete(entry);
      if (set.size === 0) listeners.delete(event);
      invoke('plugin:event|unlisten', { event }).catch(() => {});
    };
  }

  // Called by the native side through evaluate_javascript with the event name and its payload.
  function deliver(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const fn of [...set]) {
      try { fn(payload); } catch (error) { setTimeout(() => { throw error; }); }
    }
  }

  const bridge = Object.freeze({ invoke, listen });
  Object.defineProperty(window, '__kelvaro', { value: bridge, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, '__kelvaroDeliver', { value: deliver, writable: false, configurable: false, enumerable: false });
})();
