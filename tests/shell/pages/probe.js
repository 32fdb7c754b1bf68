// Runs inside a subframe: tries every way a frame could reach the desktop channel and tells
// the top frame what it found.
(() => {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const found = {
        desktop: typeof window.__VREL_DESKTOP__,
        handler: typeof (handlers && handlers.vrelDesktop),
        parentDocument: 'unreachable',
    };
    // A request event in the frame's own document: no bridge listens here.
    document.dispatchEvent(new CustomEvent('vrel-desktop-request', {
        detail: JSON.stringify({ id: 1, command: 'tabs_snapshot', args: { from: 'subframe' } }),
    }));
    try {
        parent.document.dispatchEvent(new CustomEvent('vrel-desktop-request', {
            detail: JSON.stringify({ id: 1, command: 'tabs_snapshot', args: { from: 'subframe-parent' } }),
        }));
        found.parentDocument = 'reached';
    } catch {
        found.parentDocument = 'unreachable';
    }
    parent.postMessage(JSON.stringify({ probe: location.href, found }), '*');
})();
