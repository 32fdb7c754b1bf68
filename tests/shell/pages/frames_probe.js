// Function body run in the top frame of frames.html: the two subframes' reports, and what the
// top frame sees of the same-origin frame's window.
await window.__reportsReady;
const same = document.getElementById('same').contentWindow;
return JSON.stringify(Object.assign({ sameFromTop: { desktop: typeof same.__VREL_DESKTOP__ } }, window.__reports));
