// Function body: the page sends a request event of its own, as any page may, in the form the bridge
// reads (an id, a line feed, the arguments' JSON text, a line feed, the name), with `command` and
// arguments nested `depth` levels deep or holding a string of `pad` characters; it answers the
// reply that comes back for its id, as JSON text.
const id = 4243;
const args = Number(depth) > 0 ? '['.repeat(Number(depth)) + ']'.repeat(Number(depth))
    : JSON.stringify({ pad: 'x'.repeat(Number(pad)) });
const reply = new Promise((resolve) => {
    document.addEventListener('vrel-desktop-reply', (event) => {
        const answer = JSON.parse(event.detail);
        if (answer.id === id)
            resolve(answer);
    });
});
document.dispatchEvent(new CustomEvent('vrel-desktop-request', { detail: `${id}\n${args}\n${command}` }));
return JSON.stringify(await reply);
