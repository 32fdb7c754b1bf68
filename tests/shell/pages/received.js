// Function body: the payloads received so far for `event`, as JSON text.
return JSON.stringify((window.__received && window.__received[event]) || []);
