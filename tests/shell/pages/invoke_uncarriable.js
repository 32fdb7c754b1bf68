// Function body run in a test page's own world with `kind`: calls the desktop with arguments that
// JSON text cannot carry ("cycle", "bigint", 100,000 levels deep: "deep") or that are over the
// channel's size limit ("oversized", 5 MiB), and answers JSON text {ok, error, type, sent}: how
// the promise settled, and how many request events left the page meanwhile.
const build = {
    cycle: () => {
        const args = { action: 'new' };
        args.self = args;
        return args;
    },
    bigint: () => ({ action: 'new', lease: 1n }),
    deep: () => {
        let args = {};
        for (let i = 0; i < 100000; i += 1)
            args = { nested: args };
        return args;
    },
    oversized: () => ({ action: 'new', pad: 'x'.repeat(5 * 1024 * 1024) }),
};
let sent = 0;
const count = () => { sent += 1; };
document.addEventListener('vrel-desktop-request', count);
const settled = await window.__VREL_DESKTOP__.invoke('tabs_action', build[kind]()).then(
    () => ({ ok: true }),
    (error) => ({ ok: false, error: typeof error === 'string' ? error : null, type: typeof error }));
document.removeEventListener('vrel-desktop-request', count);
return JSON.stringify({ ...settled, sent });
