// Function body: a page that fakes its way in. It sends a hand-made request in the bridge's form
// (its id, a line feed, the arguments' JSON text, a line feed, the name) whose arguments claim
// another label, origin and URL, and reports the answer and whether the page world sees the handler.
const claimed = { label: 'quivra', origin: 'vrel://localhost', url: 'vrel://localhost/index.html' };
const answer = new Promise((resolve) => {
    document.addEventListener('vrel-desktop-reply', (event) => {
        const reply = JSON.parse(event.detail);
        if (reply.id === 4242)
            resolve(reply);
    });
});
const handlers = window.webkit && window.webkit.messageHandlers;
const pageHandler = typeof (handlers && handlers.vrelDesktop);
document.dispatchEvent(new CustomEvent('vrel-desktop-request', { detail: `4242\n${JSON.stringify(claimed)}\n${command}` }));
return JSON.stringify({ reply: await answer, pageHandler });
