// The desktop's script for every document of the tab web view "tab-0": it runs at document start,
// in the top frame only and in the page's own world, after window.__VREL_DESKTOP__ exists. It
// offers the web system the desktop's protocol versions, turns the tab shortcuts and Ctrl+click on
// same-origin links into desktop commands, and reports a loaded page of the web system as ready.
// VREL_QUIVRA_ORIGIN_JSON is replaced with the web system's origin, as a JSON string literal, and
// VREL_TAB_SHORTCUTS with the shared shortcut table, before the script is handed to the web view.
// The file stays ASCII (escapes in strings).
(() => {
    'use strict';
    if (window.top !== window)
        return;

    const QUIVRA_ORIGIN = VREL_QUIVRA_ORIGIN_JSON;
    const desktop = window.__VREL_DESKTOP__;

    const constant = (name, value) => Object.defineProperty(window, name, {
        value, writable: false, enumerable: false, configurable: false,
    });

    // A version-4 UUID from the platform's random source; randomUUID exists only in secure contexts.
    const randomUuid = () => {
        const bytes = new Uint8Array(16);
        crypto.getRandomValues(bytes);
        bytes[6] = (bytes[6] & 0x0f) | 0x40;
        bytes[8] = (bytes[8] & 0x3f) | 0x80;
        const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
        return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
    };

    constant('__VREL_DESKTOP_WORKSPACE__', 2);
    constant('__VREL_QUIVRA_AUDIO_PROTOCOL__', 1);
    constant('__VREL_QUIVRA_AUDIO_DOCUMENT__', randomUuid());

    const call = (command, args) => {
        const failed = () => console.error('[Vrel Quivra] A\u00e7\u00e3o da aba indispon\u00edvel');
        try {
            Promise.resolve(desktop.invoke(command, args)).catch(failed);
        } catch {
            failed();
        }
    };

    // The shortcut table shared with the tab bar (dist-desktop/assets/shortcuts.js), put here in
    // place of the next line when the script is handed to the web view: tabShortcutAction(event).
    VREL_TAB_SHORTCUTS;

    window.addEventListener('keydown', (event) => {
        const action = tabShortcutAction(event);
        if (action === null)
            return;
        event.preventDefault();
        call('tab_shortcut', { action });
    }, true);

    document.addEventListener('DOMContentLoaded', () => {
        if (window.location.origin === QUIVRA_ORIGIN)
            call('desktop_ready', {});
    });

    window.addEventListener('click', (event) => {
        const target = event.target;
        const link = target instanceof Element ? target.closest('a[href]') : null;
        // An SVG link's href is no text: it is left alone.
        if (link === null || typeof link.href !== 'string' || !event.ctrlKey || link.hasAttribute('download'))
            return;
        let address;
        try {
            address = new URL(link.href, document.baseURI);
        } catch {
            return;
        }
        if (address.origin !== window.location.origin)
            return;
        event.preventDefault();
        event.stopImmediatePropagation();
        call('tab_open_link', { url: address.href });
    }, true);
})();
