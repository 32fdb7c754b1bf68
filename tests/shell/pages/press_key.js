// Function body: a key press as the page's listeners see it, from `key`, the JSON text of a
// KeyboardEventInit.
document.body.dispatchEvent(new KeyboardEvent('keydown', { ...JSON.parse(key), bubbles: true, cancelable: true }));
return 'pressed';
