// Like invoke.js, with the command name given as JSON text (`name`), so that it can hold any
// character: a script argument cannot carry a NUL.
const settle = (promise) => promise.then(
    (value) => JSON.stringify({ ok: true, value }),
    (error) => JSON.stringify({ ok: false, error, type: typeof error }));
if (typeof window.__VREL_DESKTOP__ !== 'object')
    return JSON.stringify({ ok: false, error: 'no __VREL_DESKTOP__', type: 'missing' });
return await settle(window.__VREL_DESKTOP__.invoke(JSON.parse(name), JSON.parse(args)));
