// The isolated half of the desktop command channel. It runs in a script world of its own,
// in the top frame only; the page cannot see its globals nor the message handler it uses.
// Requests arrive as DOM events whose detail is JSON text (never an object shared across
// worlds); answers go back the same way, tagged with the request's id.
(() => {
    'use strict';
    const REQUEST_EVENT = 'vrel-desktop-request';
    const REPLY_EVENT = 'vrel-desktop-reply';
    const HELLO_EVENT = 'vrel-desktop-hello';
    const READY_EVENT = 'vrel-desktop-ready';
    const handler = window.webkit.messageHandlers.vrelDesktop;

    const answer = (id, envelope) => {
        const reply = { id, ok: envelope.ok === true };
        if (reply.ok)
            reply.value = envelope.value;
        else
            reply.error = typeof envelope.error === 'string' ? envelope.error : String(envelope.error);
        document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: JSON.stringify(reply) }));
    };

    document.addEventListener(REQUEST_EVENT, (event) => {
        if (typeof event.detail !== 'string')
            return;
        let request;
        let args;
        try {
            request = JSON.parse(event.detail);
            args = JSON.stringify(request.args === undefined ? {} : request.args);
        } catch {
            return;
        }
        const id = request.id;
        if (typeof id !== 'number' || typeof request.command !== 'string' || typeof args !== 'string')
            return;
        // One string: the arguments' JSON text (which holds no line feed), a line feed, the name.
        // The window reads it as UTF-8, and the engine's conversion would end it at a lone
        // surrogate ("read_session\uD800" would arrive as "read_session"): each is carried as
        // U+FFFD, so the window receives the whole name, and such a name names no command.
        const message = args + '\n' + request.command;
        handler.postMessage(message.isWellFormed() ? message : message.toWellFormed()).then(
            (text) => {
                try {
                    answer(id, JSON.parse(text));
                } catch {
                    answer(id, { ok: false, error: 'Invalid answer from the desktop' });
                }
            },
            (error) => answer(id, { ok: false, error: String(error && error.message ? error.message : error) }));
    });

    // Whichever world starts first, the page side learns that requests can go now.
    const announce = () => document.dispatchEvent(new CustomEvent(READY_EVENT));
    document.addEventListener(HELLO_EVENT, announce);
    announce();
})();
