// An initialization script that calls the desktop at once, before the document has parsed.
window.__earlyCall = window.__VREL_DESKTOP__.invoke('tabs_action', { action: 'early' }).then(
    (value) => JSON.stringify({ ok: true, value }),
    (error) => JSON.stringify({ ok: false, error }));
