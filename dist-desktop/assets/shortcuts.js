// The tab shortcuts: one table for the tab bar page and for the script that the desktop adds to
// every page of the tab. The bar loads this file as a classic script before its own module, which
// then calls tabShortcutAction; the build embeds the same file into the program, which puts it
// inside the tab's script (src/core/tab/js/tab_init.js), where the name stays local and the web
// system's window gets nothing. Hence: one declaration only, and ASCII only.
// The desktop's table of tab actions (src/core/tab/tab_actions.cpp) gives each action its key
// too, for the tab menu, and accepts a tab_shortcut only for an action that has one: the two
// tables agree, and the tests hold them to it.
const tabShortcutAction = (() => {
    'use strict';

    // Tried in this order; a later match replaces an earlier one. `ctrl` and `alt` say whether
    // the modifier must be held (true) or must not be (false); a missing one is not looked at.
    // `letter` matches the key in either case; `tab` matches the Tab key, also by its code:
    // WebKitGTK reports Ctrl+Shift+Tab with the key "Unidentified" (the X key is ISO_Left_Tab).
    // With Shift held, `shifted` is the action when there is one.
    const RULES = Object.freeze([
        { ctrl: true, alt: false, letter: 't', action: 'new' },
        { ctrl: true, alt: false, letter: 'w', action: 'close' },
        { ctrl: true, alt: false, tab: true, action: 'next', shifted: 'previous' },
        { ctrl: true, alt: false, letter: 'r', action: 'reload' },
        { alt: true, key: 'ArrowLeft', action: 'back' },
        { alt: true, key: 'ArrowRight', action: 'forward' },
        { key: 'F11', action: 'fullscreen' },
    ].map(Object.freeze));

    const held = (wanted, pressed) => wanted === undefined || wanted === pressed;

    const keyMatches = (rule, event) => {
        const key = typeof event.key === 'string' ? event.key : '';
        if (rule.letter !== undefined)
            return key.toLowerCase() === rule.letter;
        if (rule.tab)
            return key === 'Tab' || event.code === 'Tab';
        return key === rule.key;
    };

    // The action of a keydown event, or null.
    return (event) => {
        let action = null;
        for (const rule of RULES) {
            if (held(rule.ctrl, event.ctrlKey) && held(rule.alt, event.altKey) && keyMatches(rule, event))
                action = event.shiftKey && rule.shifted !== undefined ? rule.shifted : rule.action;
        }
        return action;
    };
})();
