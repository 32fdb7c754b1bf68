// Function body: stops listening to `event`.
await window.__unlisten[event]();
return 'stopped';
