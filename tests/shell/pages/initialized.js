// Function body: what the initialization script saw of the channel, or "none" when it did not run.
return String(window.__initializedBy ?? 'none');
