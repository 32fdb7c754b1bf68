// Function body: listens to `event`, keeping every payload in window.__received[event], and
// keeps the unlisten function in window.__unlisten[event].
window.__received = window.__received || {};
window.__unlisten = window.__unlisten || {};
window.__received[event] = [];
window.__unlisten[event] = await window.__VREL_DESKTOP__.listen(event, (payload) => window.__received[event].push(payload));
return 'listening';
