// Function body run in a test page's own world with `command` and `args` (JSON text): calls the
// desktop and answers JSON text {ok, value} or {ok, error} describing how the promise settled.
const settle = (promise) => promise.then(
    (value) => JSON.stringify({ ok: true, value }),
    (error) => JSON.stringify({ ok: false, error, type: typeof error }));
if (typeof window.__VREL_DESKTOP__ !== 'object')
    return JSON.stringify({ ok: false, error: 'no __VREL_DESKTOP__', type: 'missing' });
return await settle(window.__VREL_DESKTOP__.invoke(command, JSON.parse(args)));
