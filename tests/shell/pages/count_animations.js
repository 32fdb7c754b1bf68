// Function body: counts the animations the page starts from the first call on (Element.animate),
// and answers how many it started so far and how many tab copies stand outside the tab list.
if (!window.__animationsStarted) {
    window.__animationsStarted = { count: 0 };
    const animate = Element.prototype.animate;
    Element.prototype.animate = function (...args) {
        window.__animationsStarted.count += 1;
        return animate.apply(this, args);
    };
}
return JSON.stringify({ started: window.__animationsStarted.count, copies: document.querySelectorAll('body > .tab').length });
