// The isolated half of the desktop command channel. It runs in a script world of its own,
// in the top frame only; the page cannot see its globals nor the message handler it uses.
// Requests arrive as DOM events whose detail is text (never an object shared across worlds):
// the request's id, a line feed, the arguments' JSON text (which holds no line feed), a line feed
// and the command name, which is the whole rest. Answers go back as DOM events whose detail is
// JSON text, tagged with the request's id. Any page script may send such events, so the bridge
// parses nothing of the page's: it reads the id, weighs the rest and hands it to the window, which
// decides. Every request that carries an id is answered.
// VREL_CHANNEL_LIMITS_JSON is replaced with the window's request limit and its refusal text before
// the script is handed to the web view.
(() => {
    'use strict';
    const REQUEST_EVENT = 'vrel-desktop-request';
    const REPLY_EVENT = 'vrel-desktop-reply';
    const HELLO_EVENT = 'vrel-desktop-hello';
    const READY_EVENT = 'vrel-desktop-ready';
    const LIMITS = VREL_CHANNEL_LIMITS_JSON;
    // The page side numbers its requests from 1: a safe integer, 16 digits at most.
    const MAX_ID_DIGITS = 16;
    const handler = window.webkit.messageHandlers.vrelDesktop;

    const answer = (id, envelope) => {
        const reply = { id, ok: envelope.ok === true };
        if (reply.ok)
            reply.value = envelope.value;
        else
            reply.error = typeof envelope.error === 'string' ? envelope.error : String(envelope.error);
        document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: JSON.stringify(reply) }));
    };

    const refuse = (id, error) => answer(id, { ok: false, error });
    const describe = (error) => String(error && error.message ? error.message : error);

    // The id and the line feed that ends it, read from the first characters alone, whatever
    // follows them; undefined without an id.
    const idOf = (detail) => {
        const end = detail.slice(0, MAX_ID_DIGITS + 1).indexOf('\n');
        const digits = detail.slice(0, Math.max(end, 0));
        if (!/^[0-9]+$/.test(digits))
            return undefined;
        const id = Number(digits);
        return Number.isSafeInteger(id) ? { id, end } : undefined;
    };

    document.addEventListener(REQUEST_EVENT, (event) => {
        if (typeof event.detail !== 'string')
            return;
        const request = idOf(event.detail);
        if (request === undefined)
            return; // nobody to answer
        const { id } = request;
        // The window's own form: the arguments' JSON text, a line feed, the name.
        const message = event.detail.slice(request.end + 1);
        // Weighed before it is posted, which would copy it to the window: more UTF-16 code units
        // than the limit are more bytes too. The line feed does not count.
        if (message.length > LIMITS.maxRequestBytes + 1)
            return refuse(id, LIMITS.requestTooLargeText);
        // The window reads the string as UTF-8, and the engine's conversion would end it at a
        // lone surrogate ("read_session\uD800" would arrive as "read_session"): each is carried
        // as U+FFFD, so the window receives the whole name, and such a name names no command.
        let reply;
        try {
            reply = handler.postMessage(message.isWellFormed() ? message : message.toWellFormed());
        } catch (error) {
            return refuse(id, describe(error));
        }
        reply.then(
            (text) => {
                try {
                    answer(id, JSON.parse(text));
                } catch {
                    refuse(id, 'Invalid answer from the desktop');
                }
            },
            (error) => refuse(id, describe(error)));
    });

    // Whichever world starts first, the page side learns that requests can go now.
    const announce = () => document.dispatchEvent(new CustomEvent(READY_EVENT));
    document.addEventListener(HELLO_EVENT, announce);
    announce();
})();
