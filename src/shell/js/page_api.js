// window.__VREL_DESKTOP__: the page-facing side of the desktop command channel.
// Injected into the top frame's page world only, before any page script runs. It holds no
// authority of its own: it turns calls into DOM events carrying text, which the isolated bridge
// picks up; the desktop decides who is calling from the web view and its committed document,
// never from anything written here. It refuses early what could never be carried, so that such a
// call settles at once; the bridge and the window refuse the same again for requests that do not
// come from here.
// VREL_CHANNEL_LIMITS_JSON is replaced with the window's request limit and its refusal text before
// the script is handed to the web view.
(() => {
    'use strict';
    if (window.top !== window)
        return;

    const REQUEST_EVENT = 'vrel-desktop-request';
    const REPLY_EVENT = 'vrel-desktop-reply';
    const DELIVERY_EVENT = 'vrel-desktop-event';
    // The bridge's world may be set up after this one: each side announces itself, and requests
    // wait here until the bridge has said it listens.
    const HELLO_EVENT = 'vrel-desktop-hello';
    const READY_EVENT = 'vrel-desktop-ready';
    const LIMITS = VREL_CHANNEL_LIMITS_JSON;

    // Taken now, so that page scripts that replace these later cannot disturb the channel.
    const target = document;
    const dispatch = EventTarget.prototype.dispatchEvent;
    const listen = EventTarget.prototype.addEventListener;
    const stringify = JSON.stringify;
    const parse = JSON.parse;
    const StringType = String;
    const indexOf = String.prototype.indexOf;
    const slice = String.prototype.slice;
    const CustomEventType = CustomEvent;
    const PromiseType = Promise;
    const MapType = Map;

    const pending = new MapType();
    const handlers = new MapType();
    let lastRequestId = 0;
    let bridgeReady = false;
    const unsent = [];

    const send = (text) => dispatch.call(target, new CustomEventType(REQUEST_EVENT, { detail: text }));

    listen.call(target, READY_EVENT, () => {
        if (bridgeReady)
            return;
        bridgeReady = true;
        for (let i = 0; i < unsent.length; i += 1)
            send(unsent[i]);
        unsent.length = 0;
    });

    const detailOf = (event) => (typeof event.detail === 'string' ? event.detail : null);

    listen.call(target, REPLY_EVENT, (event) => {
        const text = detailOf(event);
        if (text === null)
            return;
        let reply;
        try {
            reply = parse(text);
        } catch {
            return;
        }
        const waiting = pending.get(reply.id);
        if (waiting === undefined)
            return;
        pending.delete(reply.id);
        if (reply.ok === true)
            waiting.resolve(reply.value === undefined ? null : reply.value);
        else
            waiting.reject(typeof reply.error === 'string' ? reply.error : String(reply.error));
    });

    // A delivery's detail: the event name, a line feed, the payload's JSON text.
    listen.call(target, DELIVERY_EVENT, (event) => {
        const text = detailOf(event);
        if (text === null)
            return;
        const end = indexOf.call(text, '\n');
        if (end < 0)
            return;
        const name = slice.call(text, 0, end);
        let payload;
        try {
            payload = parse(slice.call(text, end + 1));
        } catch {
            return;
        }
        for (const [, entry] of handlers) {
            if (entry.event !== name)
                continue;
            try {
                entry.handler(payload);
            } catch (error) {
                setTimeout(() => { throw error; });
            }
        }
    });

    const invoke = (command, args) => new PromiseType((resolve, reject) => {
        let name;
        let text;
        try {
            name = StringType(command);
            text = stringify(args === undefined ? {} : args);
        } catch (error) {
            // No JSON text for these arguments (a cycle, a BigInt, more depth than the stack
            // takes): the engine's own words.
            reject(StringType(error));
            return;
        }
        // A function or a symbol has no JSON text at all: no arguments.
        if (typeof text !== 'string')
            text = '{}';
        // Weighed here, where its size is first known: more UTF-16 code units than the window's
        // limit are more bytes too.
        if (text.length + name.length > LIMITS.maxRequestBytes) {
            reject(LIMITS.requestTooLargeText);
            return;
        }
        lastRequestId += 1;
        pending.set(lastRequestId, { resolve, reject });
        // The bridge's form: the id, a line feed, the arguments' JSON text (JSON.stringify writes
        // no line feed), a line feed, and the name, which is the whole rest.
        const request = lastRequestId + '\n' + text + '\n' + name;
        if (bridgeReady)
            send(request);
        else
            unsent[unsent.length] = request;
    });

    const listenTo = (event, handler) => {
        if (typeof handler !== 'function')
            return PromiseType.reject('The event handler must be a function');
        const name = String(event);
        return invoke('plugin:event|listen', { event: name }).then((eventId) => {
            handlers.set(eventId, { event: name, handler });
            return () => {
                handlers.delete(eventId);
                return invoke('plugin:event|unlisten', { event: name, eventId });
            };
        });
    };

    dispatch.call(target, new CustomEventType(HELLO_EVENT));

    Object.defineProperty(window, '__VREL_DESKTOP__', {
        value: Object.freeze({ invoke, listen: listenTo }),
        enumerable: false,
        configurable: false,
        writable: false,
    });
})();
