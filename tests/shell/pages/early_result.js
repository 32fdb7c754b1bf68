// Function body: how the initialization script's call settled.
return await window.__earlyCall;
